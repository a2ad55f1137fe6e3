/*
 * Turns audio samples into normalised log-mel frames by two matrix products per batch: windowed
 * frames times the Fourier basis, then bin powers times the mel filters. The batches run on the
 * pool and write separate rows of the result, so they need no lock. The final scaling waits for
 * all of them, because it depends on the maximum over the whole spectrogram.
 */
#include "SpeechRecognizer/LogMelSpectrogram.h"

#include "TensorKernels/Gemm.h"
#include "TensorKernels/ThreadPool.h"

#include <algorithm>
#include <cmath>

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

constexpr int fftSize = 400;
// A real signal needs only bins 0 to 200; the filters must have this many columns.
constexpr int fftBins = fftSize / 2 + 1;
constexpr std::size_t framesPerTask = 256;
constexpr float silentLog = -10.0f; // log10 of the 1e-10 floor

// Rows 2k and 2k+1: the Hann-windowed cosine and negated sine of bin k, so one GEMM
// gives the real and imaginary parts of every bin of a batch of frames.
const std::vector<float>& dftBasis()
{
    static const std::vector<float> basis = [] {
        std::vector<float> b(2 * fftBins * fftSize);
        const double pi = std::acos(-1.0);
        for (int k = 0; k < fftBins; ++k) {
            for (int n = 0; n < fftSize; ++n) {
                const double window = 0.5 - 0.5 * std::cos(2 * pi * n / fftSize);
                // Whole turns are dropped in integers, which keeps the angle below 2 pi and exact:
                // k = 200 and n = 399 give 79800, remainder 200, angle pi.
                const double angle = 2 * pi * static_cast<double>((k * n) % fftSize) / fftSize;
                b[(2 * k) * fftSize + n] = static_cast<float>(window * std::cos(angle));
                b[(2 * k + 1) * fftSize + n] = static_cast<float>(-window * std::sin(angle));
            }
        }
        return b;
    }();
    return basis;
}

} // namespace

// One second of audio, 16000 samples, gives 100 + 3000 frames. values_ is sized from frames_, so
// frames_ must stay declared before it.
LogMelSpectrogram::LogMelSpectrogram(ThreadPool& pool, const float* samples, std::size_t count,
                                     const std::vector<float>& filters, int bins)
    : bins_(bins), frames_(count / hop + windowFrames), values_(frames_ * static_cast<std::size_t>(bins), silentLog)
{
    // Frames whose window lies wholly in the appended silence keep the floor.
    const std::size_t audible = std::min(frames_, (count + fftSize / 2 + hop - 1) / hop);
    const std::vector<float>& basis = dftBasis();
    const auto sample = [&](long long i) {
        // Before the start the signal is mirrored around sample 0, which is not repeated: index
        // -200 reads sample 200. Past the end it reads silence.
        const auto index = static_cast<std::size_t>(i < 0 ? -i : i);
        return index < count ? samples[index] : 0.0f;
    };
    pool.parallelFor((audible + framesPerTask - 1) / framesPerTask, [&](std::size_t task) {
        const std::size_t first = task * framesPerTask;
        const std::size_t n = std::min(framesPerTask, audible - first);
        std::vector<float> frames(n * fftSize), spectrum(n * 2 * fftBins), power(n * fftBins);
        for (std::size_t f = 0; f < n; ++f) {
            // Frames are centred on their hop, so frame 0 starts at -200, which needs signed
            // arithmetic. For 16000 samples frame 101 starts at 15960 and is the last to reach
            // any, hence 102 audible frames.
            const long long start = static_cast<long long>((first + f) * hop) - fftSize / 2;
            for (int j = 0; j < fftSize; ++j)
                frames[f * fftSize + j] = sample(start + j);
        }
        Gemm::multiply(true, static_cast<int>(n), 2 * fftBins, fftSize, 1.0f, frames.data(), fftSize, basis.data(),
                       fftSize, 0.0f, spectrum.data(), 2 * fftBins);
        for (std::size_t i = 0; i < n * fftBins; ++i)
            power[i] = spectrum[2 * i] * spectrum[2 * i] + spectrum[2 * i + 1] * spectrum[2 * i + 1];
        float* out = values_.data() + first * static_cast<std::size_t>(bins);
        Gemm::multiply(true, static_cast<int>(n), bins, fftBins, 1.0f, power.data(), fftBins, filters.data(), fftBins,
                       0.0f, out, bins);
        // The floor avoids the logarithm of zero and gives silent frames the value the untouched
        // ones already hold.
        for (std::size_t i = 0; i < n * static_cast<std::size_t>(bins); ++i)
            out[i] = std::log10(std::max(out[i], 1e-10f));
    });
    // With a maximum of -1, silence at -10 is raised to -9 and becomes -1.25, while the maximum
    // becomes 0.75.
    const float ceiling = *std::max_element(values_.begin(), values_.end());
    for (float& v : values_)
        v = (std::max(v, ceiling - 8.0f) + 4.0f) / 4.0f;
}

} // namespace SpeechRecognizer
