#pragma once

#include "Platform/MicrophoneAccess.h"

// The desktop grants every program the microphone; what can stand in the way is a sound
// server without a usable input. So the permission counts as granted exactly when the
// server's default source can be opened for recording, and as denied otherwise. Nothing
// asks the user: a request answers with the same test.
class PulseAudioMicrophoneAccess final : public MicrophoneAccess {
public:
    MicrophoneAuthorization authorization() override;
    void requestAccess(std::function<void(bool granted)> completion) override;
};
