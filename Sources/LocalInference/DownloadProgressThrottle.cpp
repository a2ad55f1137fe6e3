/*
 * Thins out a stream of download fractions and converts fractions for display.
 */
#include "LocalInference/DownloadProgressThrottle.h"

#include <algorithm>
#include <cmath>

bool DownloadProgressThrottle::shouldReport(float fraction, double now)
{
    const bool reported = lastReportedFraction >= 0;
    if (fraction < 1.0f && reported && fraction - lastReportedFraction < minimumStep
        && now - lastReportTimestamp < minimumInterval)
        return false;
    // A drop is refused even after the interval has passed: 0.40 after 0.50 is not reported, and
    // 0.50 stays the mark to beat.
    if (reported && fraction < lastReportedFraction)
        return false;
    lastReportedFraction = fraction;
    lastReportTimestamp = now;
    return true;
}

float DownloadProgressThrottle::shownFraction(double fraction)
{
    return std::isfinite(fraction) ? std::clamp(static_cast<float>(fraction), 0.0f, 1.0f) : 0.0f;
}

int DownloadProgressThrottle::percent(float fraction)
{
    return static_cast<int>(fraction * 100.0f);
}
