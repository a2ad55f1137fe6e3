/*
 * Passes the updater's clock and delayed calls on to the main scheduler, turning milliseconds into
 * fractional seconds: 1500 ms become 1.5.
 */
#include "EllowmarchHub/Services/MainUpdaterScheduler.h"

#include "Base/Scheduler.h"

QDateTime MainUpdaterScheduler::now() const
{
    return Scheduler::main().currentDate();
}

void MainUpdaterScheduler::callAfter(std::chrono::milliseconds delay, std::function<void()> action)
{
    Scheduler::main().schedule(std::chrono::duration<double>(delay).count(), std::move(action));
}
