#pragma once

#include "Base/Scheduler.h"

#include <QTimeZone>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

// Scheduler in virtual time: nothing runs until the test advances the clock or drains
// the queue. Work posted from other threads (worker results) joins the queue; draining
// waits for background work that is still running.
class VirtualScheduler : public Scheduler {
public:
    explicit VirtualScheduler(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
    ~VirtualScheduler() override;

    double now() const override;
    QDateTime currentDate() const override;
    TimerId schedule(double delaySeconds, std::function<void()> work) override;
    void cancel(TimerId id) override;
    void post(std::function<void()> work) override;
    void beginBackgroundWork() override;
    void endBackgroundWork() override;

    // Runs all work that is due now, including work it schedules with no delay.
    void runUntilIdle();
    // Moves the clock forward, running every timer in order at its own time.
    void advance(double seconds);
    // Advances to each next timer until none is left (a bounded number of steps).
    void runAll(int maxSteps = 100000);
    size_t pendingTimers() const;

    // Installs itself as Scheduler::main() until it is destroyed.
    void makeMain();

private:
    struct Key {
        double time;
        TimerId id;
        auto operator<=>(const Key&) const = default;
    };
    bool runOneDue();
    void takeInbox();

    double now_ = 0;
    QDateTime start_;
    std::map<Key, std::function<void()>> timers_;
    std::map<TimerId, Key> keys_;
    TimerId nextId_ = 1;
    mutable std::mutex inboxMutex_;
    std::condition_variable inboxChanged_;
    std::deque<std::function<void()>> inbox_;
    int background_ = 0;
    bool installed_ = false;
};
