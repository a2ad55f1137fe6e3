/*
 * Builds triangular mel filters as one row of weights per filter, with edges spaced evenly on a
 * mel scale that is linear below 1 kHz and logarithmic above.
 */
#include "SpeechRecognizer/MelFilterBank.h"

#include <algorithm>
#include <cmath>

namespace SpeechRecognizer {

namespace {

constexpr double linearStep = 200.0 / 3.0; // Hz per mel below 1 kHz
constexpr double breakHz = 1000.0;
// 1000 / (200 / 3) = 15 mel, where both formulas meet.
constexpr double breakMel = breakHz / linearStep;
// 27 mels above the break multiply the frequency by 6.4.
const double logStep = std::log(6.4) / 27.0;

double hzToMel(double hz)
{
    return hz < breakHz ? hz / linearStep : breakMel + std::log(hz / breakHz) / logStep;
}

double melToHz(double mel)
{
    return mel < breakMel ? mel * linearStep : breakHz * std::exp(logStep * (mel - breakMel));
}

} // namespace

std::vector<float> MelFilterBank::slaney(int bins)
{
    const double sampleRate = 16000.0;
    const int fftSize = 400;
    // Filter m spans edges m to m + 2, so neighbours overlap and two extra edges are needed.
    std::vector<double> edges(static_cast<std::size_t>(bins) + 2);
    const double top = hzToMel(sampleRate / 2);
    for (std::size_t i = 0; i < edges.size(); ++i)
        edges[i] = melToHz(top * static_cast<double>(i) / static_cast<double>(bins + 1));

    std::vector<float> filters(static_cast<std::size_t>(bins) * fftBins);
    for (int m = 0; m < bins; ++m) {
        const double low = edges[m], centre = edges[m + 1], high = edges[m + 2];
        // A triangle of this height has area 1, so wide filters get lower peaks.
        const double norm = 2.0 / (high - low);
        for (int k = 0; k < fftBins; ++k) {
            const double f = k * sampleRate / fftSize;
            // The lower of the two slopes forms the triangle; outside it one is negative and the
            // weight becomes 0.
            const double weight = std::max(0.0, std::min((f - low) / (centre - low), (high - f) / (high - centre)));
            filters[static_cast<std::size_t>(m) * fftBins + k] = static_cast<float>(weight * norm);
        }
    }
    return filters;
}

} // namespace SpeechRecognizer
