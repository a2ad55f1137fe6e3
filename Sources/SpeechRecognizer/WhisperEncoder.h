#pragma once

#include <cstddef>
#include <vector>

namespace TensorKernels {
class ThreadPool;
}

namespace SpeechRecognizer {

class LogMelSpectrogram;
class WhisperModel;

// The audio encoder. It runs on `positions` encoder positions (2 mel frames each) from
// `firstFrame` on, so a short clip needs only part of the 1500-position window; with 1500
// it is the full encoder.
namespace WhisperEncoder {

// Returns [positions x width].
std::vector<float> encode(TensorKernels::ThreadPool& pool, const WhisperModel& model, const LogMelSpectrogram& mel,
                          std::size_t firstFrame, std::size_t positions);

} // namespace WhisperEncoder

} // namespace SpeechRecognizer
