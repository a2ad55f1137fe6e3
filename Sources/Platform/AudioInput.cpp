/*
 * Binds the microphone interface to PulseAudio, with a new input per call.
 */
#include "Platform/AudioInput.h"

#include "Platform/Linux/PulseAudioInput.h"

std::shared_ptr<AudioInput> AudioInput::makeDefault()
{
    return std::make_shared<PulseAudioInput>();
}
