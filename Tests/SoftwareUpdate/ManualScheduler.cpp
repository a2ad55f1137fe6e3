/*
 * Keeps a clock that moves only through advance, which runs the actions stored by callAfter,
 * earliest first.
 */
#include "ManualScheduler.h"

#include <algorithm>

ManualScheduler::ManualScheduler() : now_(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)) {}

void ManualScheduler::callAfter(std::chrono::milliseconds delay, std::function<void()> action)
{
    pending_.push_back({now_.addMSecs(delay.count()), std::move(action)});
}

void ManualScheduler::advance(std::chrono::milliseconds duration)
{
    const QDateTime end = now_.addMSecs(duration.count());
    for (;;) {
        // Among equal due times min_element finds the first, so those actions run in the order
        // they were added.
        const auto next = std::min_element(pending_.begin(), pending_.end(),
                                           [](const Pending& a, const Pending& b) { return a.due < b.due; });
        if (next == pending_.end() || next->due > end)
            break;
        now_ = std::max(now_, next->due);
        const auto action = std::move(next->action);
        // Erased before the call, because the action may itself call callAfter and move the
        // vector's storage. What it adds still runs in this advance if due by end.
        pending_.erase(next);
        action();
    }
    now_ = end;
}
