#include "Platform/MicrophoneAccess.h"

#include "Platform/Linux/PulseAudioMicrophoneAccess.h"

#include <atomic>

namespace {
std::atomic<MicrophoneAccess*> installed{nullptr};
}

MicrophoneAccess& MicrophoneAccess::shared()
{
    if (MicrophoneAccess* access = installed.load())
        return *access;
    static PulseAudioMicrophoneAccess system;
    return system;
}

void MicrophoneAccess::setShared(MicrophoneAccess* access)
{
    installed.store(access);
}
