#pragma once

#include <vector>

namespace SpeechRecognizer {

// Triangular mel filters on the Slaney scale with Slaney area normalisation, 0 to 8 kHz,
// for a 400-point FFT at 16 kHz: the matrix the models were trained with.
namespace MelFilterBank {

inline constexpr int fftBins = 201;

// [bins x 201], row-major.
std::vector<float> slaney(int bins);

} // namespace MelFilterBank

} // namespace SpeechRecognizer
