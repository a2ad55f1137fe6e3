#pragma once

#include "SoftwareUpdate/UpdaterScheduler.h"

#include <vector>

// Virtual time for the automatic checks: actions run when the test advances the clock.
class ManualScheduler final : public SoftwareUpdate::UpdaterScheduler {
public:
    ManualScheduler();

    QDateTime now() const override { return now_; }
    void callAfter(std::chrono::milliseconds delay, std::function<void()> action) override;

    // Moves the clock forward, running every action that falls due on the way, in order.
    void advance(std::chrono::milliseconds duration);

private:
    struct Pending {
        QDateTime due;
        std::function<void()> action;
    };

    QDateTime now_;
    std::vector<Pending> pending_;
};
