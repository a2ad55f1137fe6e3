#pragma once

#include "Platform/Alert.h"

// Modal alerts. Main thread only. Every text is shown as plain text, never as markup, so
// text from outside (an error message, release notes) cannot format or link anything.
class Alerts {
public:
    virtual ~Alerts() = default;

    // Shows the alert until the user answers and returns the index of the button chosen.
    virtual int runModal(const Alert& alert) = 0;

    static Alerts& shared();
    static void setShared(Alerts* alerts);
};
