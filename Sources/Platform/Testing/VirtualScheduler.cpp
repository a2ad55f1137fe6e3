/*
 * Keeps timers ordered by due time and then by id, so timers due together run in the order they
 * were scheduled. Posted work lands in a mutex-guarded inbox and becomes a timer without delay
 * when the queue is drained. The clock and the timers have no lock, so they belong to the thread
 * that drives the scheduler.
 */
#include "Platform/Testing/VirtualScheduler.h"

#include <QTimeZone>

VirtualScheduler::VirtualScheduler(QDateTime start) : start_(std::move(start)) {}

VirtualScheduler::~VirtualScheduler()
{
    if (installed_)
        Scheduler::setMain(nullptr);
}

void VirtualScheduler::makeMain()
{
    installed_ = true;
    Scheduler::setMain(this);
}

double VirtualScheduler::now() const
{
    return now_;
}

QDateTime VirtualScheduler::currentDate() const
{
    return start_.addMSecs(static_cast<qint64>(now_ * 1000.0));
}

Scheduler::TimerId VirtualScheduler::schedule(double delaySeconds, std::function<void()> work)
{
    const TimerId id = nextId_++;
    // A negative delay counts as zero: at time 5, a delay of -2 gives 5, not 3.
    const Key key{now_ + std::max(0.0, delaySeconds), id};
    timers_.emplace(key, std::move(work));
    keys_.emplace(id, key);
    return id;
}

void VirtualScheduler::cancel(TimerId id)
{
    auto found = keys_.find(id);
    if (found == keys_.end())
        return;
    // Both maps drop the timer together; keys_ is what finds its place in timers_ by id.
    timers_.erase(found->second);
    keys_.erase(found);
}

void VirtualScheduler::post(std::function<void()> work)
{
    std::lock_guard lock(inboxMutex_);
    inbox_.push_back(std::move(work));
    inboxChanged_.notify_all();
}

void VirtualScheduler::beginBackgroundWork()
{
    std::lock_guard lock(inboxMutex_);
    ++background_;
}

void VirtualScheduler::endBackgroundWork()
{
    std::lock_guard lock(inboxMutex_);
    --background_;
    inboxChanged_.notify_all();
}

void VirtualScheduler::takeInbox()
{
    std::deque<std::function<void()>> taken;
    {
        std::lock_guard lock(inboxMutex_);
        taken.swap(inbox_);
    }
    for (auto& work : taken)
        schedule(0, std::move(work));
}

bool VirtualScheduler::runOneDue()
{
    takeInbox();
    if (timers_.empty() || timers_.begin()->first.time > now_)
        return false;
    // Taken out of both maps before it runs, so the work may schedule or cancel timers, even its
    // own id.
    auto node = timers_.extract(timers_.begin());
    keys_.erase(node.key().id);
    node.mapped()();
    return true;
}

void VirtualScheduler::runUntilIdle()
{
    for (;;) {
        while (runOneDue()) {}
        std::unique_lock lock(inboxMutex_);
        if (inbox_.empty() && background_ == 0)
            return;
        // Sleeps while background work runs, so each begin needs its end. A worker must post its
        // result before it ends its background work, or draining may finish without it.
        inboxChanged_.wait(lock, [this] { return !inbox_.empty() || background_ == 0; });
    }
}

void VirtualScheduler::advance(double seconds)
{
    const double target = now_ + seconds;
    runUntilIdle();
    while (!timers_.empty() && timers_.begin()->first.time <= target) {
        // From time 10 with timers at 12 and 15, advance(4) runs the first with now() at 12, then
        // stops at 14 and leaves the other pending.
        now_ = std::max(now_, timers_.begin()->first.time);
        runUntilIdle();
    }
    now_ = target;
    runUntilIdle();
}

void VirtualScheduler::runAll(int maxSteps)
{
    runUntilIdle();
    // The bound ends the loop when a timer keeps scheduling itself again with a delay.
    for (int step = 0; step < maxSteps && !timers_.empty(); ++step) {
        now_ = std::max(now_, timers_.begin()->first.time);
        runUntilIdle();
    }
}

size_t VirtualScheduler::pendingTimers() const
{
    return timers_.size();
}
