/*
 * Tests microphone access by briefly opening the default source, on the caller's thread for
 * authorization() and on a pool thread for requestAccess(), whose completion runs there too.
 */
#include "Platform/Linux/PulseAudioMicrophoneAccess.h"

#include "Platform/Linux/PulseAudioInput.h"

#include <QThreadPool>

namespace {

MicrophoneAuthorization probeDefaultSource()
{
    PulseAudioInput input;
    const AudioFormat format = input.inputFormat();
    if (!format.isValid())
        return MicrophoneAuthorization::denied;
    // start() takes its rate and channels from the tap, so one is needed even though its samples
    // are ignored.
    input.installTap(1024, format, [](const AudioBuffer&) {});
    // start() returns an error text, so no value means success.
    const bool opened = !input.start();
    input.stop();
    return opened ? MicrophoneAuthorization::granted : MicrophoneAuthorization::denied;
}

} // namespace

MicrophoneAuthorization PulseAudioMicrophoneAccess::authorization()
{
    return probeDefaultSource();
}

void PulseAudioMicrophoneAccess::requestAccess(std::function<void(bool granted)> completion)
{
    QThreadPool::globalInstance()->start(
        [completion = std::move(completion)] { completion(probeDefaultSource() == MicrophoneAuthorization::granted); });
}
