#pragma once

#include "Platform/MicrophoneAuthorization.h"

#include <functional>

// The permission to record the microphone.
class MicrophoneAccess {
public:
    virtual ~MicrophoneAccess() = default;

    virtual MicrophoneAuthorization authorization() = 0;
    // Asks for the permission where the system asks; the answer may arrive on any thread.
    virtual void requestAccess(std::function<void(bool granted)> completion) = 0;

    static MicrophoneAccess& shared();
    static void setShared(MicrophoneAccess* access);
};
