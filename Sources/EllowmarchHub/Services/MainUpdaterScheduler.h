#pragma once

#include "SoftwareUpdate/UpdaterScheduler.h"

// The updater's clock and timer on the program's main scheduler, so its daily checks run in
// virtual time under test.
class MainUpdaterScheduler final : public SoftwareUpdate::UpdaterScheduler {
public:
    QDateTime now() const override;
    void callAfter(std::chrono::milliseconds delay, std::function<void()> action) override;
};
