#pragma once

#include "Platform/SystemSettingsPane.h"

// The desktop's settings program, opened on the page where the user grants a permission.
// Main thread.
class SystemSettings {
public:
    virtual ~SystemSettings() = default;

    // False when the desktop has no such page: nothing opens, and the caller tells the user.
    virtual bool open(SystemSettingsPane pane) = 0;

    static SystemSettings& shared();
    static void setShared(SystemSettings* settings);
};
