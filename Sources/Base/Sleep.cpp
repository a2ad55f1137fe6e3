/*
 * Suspends a coroutine on a main-scheduler timer; the timer or the cancel waker resumes it.
 */
#include "Base/Sleep.h"

void SleepAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    auto context = TaskContext::current();
    Scheduler& scheduler = Scheduler::main();
    const Scheduler::TimerId timer = scheduler.schedule(seconds_, [this, context, handle] {
        completed_ = true;
        // Drops the waker first, so a later cancel cannot resume this handle again.
        if (context)
            context->setCancelWaker(nullptr);
        TaskContext::resume(context, handle);
    });
    if (context) {
        context->setCancelWaker([&scheduler, timer, context, handle] {
            scheduler.cancel(timer);
            // Posted, so the coroutine does not resume inside cancel().
            scheduler.post([context, handle] { TaskContext::resume(context, handle); });
        });
    }
}
