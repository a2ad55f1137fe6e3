#pragma once

#include <cstddef>
#include <vector>

namespace TensorKernels {
class ThreadPool;
}

namespace SpeechRecognizer {

// The log-mel spectrogram of 16 kHz audio followed by 30 s of silence (the window the
// model always sees): 400-point periodic-Hann STFT every 160 samples with reflected
// edges, the last frame dropped, power through the mel filters, log10 floored at 1e-10,
// clamped to 8 below the maximum of the whole spectrogram and mapped by (x + 4) / 4.
class LogMelSpectrogram {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int hop = 160;
    static constexpr int windowFrames = 3000;

    // filters: [bins x 201]
    LogMelSpectrogram(TensorKernels::ThreadPool& pool, const float* samples, std::size_t count,
                      const std::vector<float>& filters, int bins);

    int bins() const { return bins_; }
    std::size_t frames() const { return frames_; } // content frames plus the 30-s window
    std::size_t contentFrames() const { return frames_ - windowFrames; }
    const float* frame(std::size_t t) const { return values_.data() + t * static_cast<std::size_t>(bins_); }
    float at(int bin, std::size_t t) const { return frame(t)[bin]; }

private:
    int bins_;
    std::size_t frames_;
    std::vector<float> values_; // [frames x bins]
};

} // namespace SpeechRecognizer
