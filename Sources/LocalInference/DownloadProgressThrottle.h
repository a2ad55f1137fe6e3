#pragma once

// Which download-progress reports the speech engine passes on: the first after a reset,
// then one that reaches 1, grows by at least a percentage point or comes half a second
// after the last one passed, but never one lower than the last one passed.
struct DownloadProgressThrottle {
    static constexpr float minimumStep = 0.01f;
    static constexpr double minimumInterval = 0.5;

    float lastReportedFraction = -1; // -1: nothing passed since the last reset
    double lastReportTimestamp = 0;  // seconds

    // Remembers the report when it passes.
    bool shouldReport(float fraction, double now);

    // A downloaded fraction as the engine reports it: within 0...1, and 0 for a value that
    // could not be computed (NaN or infinite).
    static float shownFraction(double fraction);
    // Whole percent, truncated in 32-bit float: 0.29 gives 29.
    static int percent(float fraction);
};
