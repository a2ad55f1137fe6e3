#pragma once

#include "Base/AsyncStream.h"
#include "Base/Locked.h"
#include "CoreAudioEngine/AudioCaptureEvent.h"
#include "CoreAudioEngine/CaptureTap.h"
#include "Platform/AudioInput.h"

#include <memory>
#include <vector>

// Records the microphone for one dictation at a time, as 16 kHz mono float samples in
// -1...1, at most 600 seconds of them. While it records it sends one level per buffer
// and reports an interruption by a change of audio device, or the maximum length.
// Lives on the main thread: its operations run one at a time there; only the tap runs on
// the input's thread. Throws AudioCaptureError.
class AudioCaptureService {
public:
    static constexpr double maximumRecordingDuration = 600.0;
    static constexpr size_t maximumSampleCount = 9'600'000;

    explicit AudioCaptureService(std::shared_ptr<AudioInput> engine);
    ~AudioCaptureService();
    AudioCaptureService(const AudioCaptureService&) = delete;
    AudioCaptureService& operator=(const AudioCaptureService&) = delete;

    bool isRecording() const { return isCurrentlyRecording_; }
    void startRecording();
    // The whole take; the level stream gets 0.
    std::vector<float> stopRecording();

    // Each stream is for one consumer and ends when the service goes.
    const AsyncStream<float>& audioLevelStream() const { return audioLevelStream_; }
    const AsyncStream<AudioCaptureEvent>& captureEventStream() const { return captureEventStream_; }

private:
    void observeConfigurationChanges();
    void handleConfigurationChange();
    void tearDownRecording();

    std::shared_ptr<AudioInput> audioEngine_;
    bool isCurrentlyRecording_ = false;
    std::shared_ptr<Locked<bool>> limitReachedLock_;
    std::shared_ptr<CaptureTap::SampleBuffer> sampleBufferLock_;
    AsyncStream<float> audioLevelStream_;
    AsyncStream<AudioCaptureEvent> captureEventStream_;
    // Held weakly by the configuration-change observer, which may outlive the service.
    std::shared_ptr<bool> lifetime_;
};
