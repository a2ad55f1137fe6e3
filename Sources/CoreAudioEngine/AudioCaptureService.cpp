/*
 * Runs one recording at a time by putting a CaptureTap on the audio input and later collecting
 * what the tap has gathered. A start checks the format, builds a converter and empties the shared
 * buffer before it installs the tap. A stop and a device change both remove the tap before they
 * touch the samples; the first returns them, the second drops them. This order keeps the samples
 * of one take out of the next.
 */
#include "CoreAudioEngine/AudioCaptureService.h"

#include "Base/Scheduler.h"
#include "CoreAudioEngine/AudioCaptureError.h"
#include "SystemIntegration/EllowmarchL10n.h"

namespace {
constexpr quint32 tapBufferFrames = 1024;
}

AudioCaptureService::AudioCaptureService(std::shared_ptr<AudioInput> engine)
    : audioEngine_(std::move(engine)),
      limitReachedLock_(std::make_shared<Locked<bool>>(false)),
      sampleBufferLock_(std::make_shared<CaptureTap::SampleBuffer>()),
      lifetime_(std::make_shared<bool>(true))
{
    observeConfigurationChanges();
}

AudioCaptureService::~AudioCaptureService()
{
    audioEngine_->setConfigurationChangeHandler(nullptr);
    if (isCurrentlyRecording_) {
        audioEngine_->removeTap();
        audioEngine_->stop();
    }
    audioLevelStream_.finish();
    captureEventStream_.finish();
}

// The input reports on its own thread; the change is handled on the main thread, in
// order with starts and stops.
void AudioCaptureService::observeConfigurationChanges()
{
    // The token is checked on the main thread, where the service also lives, so destruction cannot
    // fall between the check and the call. A change posted earlier but run after the destructor
    // finds the token expired and never touches `this`.
    audioEngine_->setConfigurationChangeHandler([this, alive = std::weak_ptr<bool>(lifetime_)] {
        Scheduler::main().post([this, alive] {
            if (alive.lock())
                handleConfigurationChange();
        });
    });
}

void AudioCaptureService::startRecording()
{
    if (isCurrentlyRecording_)
        throw AudioCaptureError(AudioCaptureError::Code::alreadyRecording);
    const AudioFormat inputFormat = audioEngine_->inputFormat();
    // The negated comparison also turns away a NaN rate, which `sampleRate <= 0` would let
    // through.
    if (!(inputFormat.sampleRate > 0) || inputFormat.channelCount == 0)
        throw AudioCaptureError(AudioCaptureError::Code::invalidInputFormat);
    std::shared_ptr<AudioConverter> converter =
        AudioConverter::make(inputFormat, AudioFormat{CaptureTap::targetSampleRate, 1});
    if (!converter)
        throw AudioCaptureError(AudioCaptureError::Code::converterCreationFailed);

    // Emptied before the tap exists, because the tap may append from the input's thread as soon as
    // it is installed.
    sampleBufferLock_->withLock([](std::vector<float>& samples) { samples.clear(); });
    limitReachedLock_->set(false);
    audioEngine_->installTap(tapBufferFrames, inputFormat,
                             CaptureTap(std::move(converter), sampleBufferLock_, limitReachedLock_, audioLevelStream_,
                                        captureEventStream_, maximumSampleCount));
    audioEngine_->prepare();
    // A returned text means failure. The tap is taken off again and isCurrentlyRecording_ is still
    // false, so the caller can simply try once more.
    if (const std::optional<QString> error = audioEngine_->start()) {
        audioEngine_->removeTap();
        throw AudioCaptureError::engineStartFailed(*error);
    }
    isCurrentlyRecording_ = true;
}

std::vector<float> AudioCaptureService::stopRecording()
{
    if (!isCurrentlyRecording_)
        throw AudioCaptureError(AudioCaptureError::Code::notRecording);
    tearDownRecording();
    limitReachedLock_->set(false);
    // The exchange moves the take out and leaves an empty buffer behind, so the lock is not held
    // for a copy of up to 9,600,000 floats.
    std::vector<float> take =
        sampleBufferLock_->withLock([](std::vector<float>& samples) { return std::exchange(samples, {}); });
    audioLevelStream_.yield(0.0f);
    return take;
}

void AudioCaptureService::handleConfigurationChange()
{
    if (!isCurrentlyRecording_) {
        audioEngine_->reset();
        return;
    }
    tearDownRecording();
    sampleBufferLock_->withLock([](std::vector<float>& samples) { samples.clear(); });
    limitReachedLock_->set(false);
    audioLevelStream_.yield(0.0f);
    captureEventStream_.yield(
        AudioCaptureEvent::interrupted(EllowmarchL10n::tr("Audio device changed", "Audiogerät gewechselt")));
}

void AudioCaptureService::tearDownRecording()
{
    audioEngine_->removeTap();
    audioEngine_->stop();
    isCurrentlyRecording_ = false;
}
