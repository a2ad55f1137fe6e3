#pragma once

// Whether the program may record the microphone.
enum class MicrophoneAuthorization {
    undetermined,
    restricted,
    denied,
    granted,
};
