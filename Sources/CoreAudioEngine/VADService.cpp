/*
 * Judges loudness frame by frame, comparing each frame's root mean square with a threshold.
 * Detection looks for a cluster of loud frames, while trimming uses shorter frames to find the
 * first and last loud one and cuts around them. Neither keeps state between calls.
 */
#include "CoreAudioEngine/VADService.h"

#include "Base/Logger.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr size_t speechFrameSize = 512;
constexpr size_t trimFrameSize = 320;

const Logger& vadLog()
{
    static const Logger logger(QStringLiteral("VADService"));
    return logger;
}

// Single-precision sum in sample order, divided by the frame's own length.
float rootMeanSquare(std::span<const float> frame)
{
    float sumOfSquares = 0;
    for (float sample : frame)
        sumOfSquares += sample * sample;
    // The frame must not be empty; both loops ensure that by running only while start is below the
    // sample count.
    return std::sqrt(sumOfSquares / float(frame.size()));
}

bool isLoud(std::span<const float> frame, float threshold)
{
    // The comparison is strict, so pure silence stays quiet even at a threshold of 0.
    return threshold < rootMeanSquare(frame);
}

std::span<const float> frameAt(std::span<const float> samples, size_t start, size_t frameSize)
{
    // The last frame may be short: 1000 samples in frames of 512 give 512 and 488.
    return samples.subspan(start, std::min(frameSize, samples.size() - start));
}

} // namespace

bool VADService::hasSpeech(std::span<const float> samples, float energyThreshold)
{
    int loudFrames = 0;
    int quietFramesInARow = 0;
    for (size_t start = 0; start < samples.size(); start += speechFrameSize) {
        if (isLoud(frameAt(samples, start, speechFrameSize), energyThreshold)) {
            quietFramesInARow = 0;
            if (++loudFrames >= 3)
                return true;
        } else if (++quietFramesInARow >= 2) {
            // A single quiet frame keeps the count, so loud, quiet, loud, quiet, loud is speech.
            // Two in a row reset it: loud, loud, quiet, quiet, loud leaves 1.
            loudFrames = 0;
        }
    }
    return false;
}

std::vector<float> VADService::trimSilence(std::vector<float> samples, int sampleRate, float energyThreshold,
                                           double paddingDuration)
{
    if (samples.empty())
        return samples;
    // A negative padding would turn the range inside out.
    const auto margin = size_t(std::max<long long>(0, static_cast<long long>(paddingDuration * double(sampleRate))));
    const std::span<const float> all(samples);
    std::optional<size_t> firstLoudStart;
    size_t lastLoudEnd = 0;
    for (size_t start = 0; start < all.size(); start += trimFrameSize) {
        const std::span<const float> frame = frameAt(all, start, trimFrameSize);
        if (!isLoud(frame, energyThreshold))
            continue;
        if (!firstLoudStart)
            firstLoudStart = start;
        lastLoudEnd = start + frame.size();
    }
    // Without a loud frame the audio comes back whole, not empty.
    if (!firstLoudStart)
        return samples;
    // Compared before subtracting because the values are unsigned. With a margin of 4000, a first
    // loud frame at 9600 keeps from 5600, and one at 3200 keeps from 0.
    const size_t keptStart = *firstLoudStart > margin ? *firstLoudStart - margin : 0;
    const size_t keptEnd = std::min(all.size(), lastLoudEnd + margin);
    vadLog().debug(QStringLiteral("VAD: Audio von %1 auf %2 Samples getrimmt."),
                   {qulonglong(all.size()), qulonglong(keptEnd - keptStart)});
    if (keptStart == 0 && keptEnd == all.size())
        return samples;
    return std::vector<float>(samples.begin() + std::ptrdiff_t(keptStart), samples.begin() + std::ptrdiff_t(keptEnd));
}
