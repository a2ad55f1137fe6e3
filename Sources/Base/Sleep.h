#pragma once

#include "Base/Scheduler.h"
#include "Base/TaskContext.h"

#include <coroutine>

// co_await sleepFor(seconds): waits through the main scheduler. A cancelled task's sleep
// ends at once and the code goes on; the result says whether the full time passed.
class SleepAwaiter {
public:
    explicit SleepAwaiter(double seconds) : seconds_(seconds) {}

    bool await_ready() const noexcept { return isCurrentTaskCancelled(); }
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const noexcept { return completed_ && !isCurrentTaskCancelled(); }

private:
    double seconds_;
    bool completed_ = false;
};

inline SleepAwaiter sleepFor(double seconds)
{
    return SleepAwaiter(seconds);
}
