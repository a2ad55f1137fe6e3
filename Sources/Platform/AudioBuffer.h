#pragma once

#include "Platform/AudioFormat.h"

#include <span>

// One block of audio as a device delivered it: frameLength frames of interleaved 32-bit
// floats in the given format. The samples belong to the caller and live only for the call.
struct AudioBuffer {
    AudioFormat format;
    quint32 frameLength = 0;
    std::span<const float> samples;
};
