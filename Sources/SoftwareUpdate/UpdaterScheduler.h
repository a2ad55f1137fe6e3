#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

namespace SoftwareUpdate {

// The clock and the timer of the automatic checks, so a program can run them on its own
// scheduler and tests in virtual time.
class UpdaterScheduler {
public:
    virtual ~UpdaterScheduler() = default;

    virtual QDateTime now() const = 0;
    // Runs the action once, on the updater's thread, after the delay.
    virtual void callAfter(std::chrono::milliseconds delay, std::function<void()> action) = 0;
};

} // namespace SoftwareUpdate
