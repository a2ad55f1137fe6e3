/*
 * Tracks which task is current on each thread and lets a cancel wake the wait a task is suspended
 * in.
 */
#include "Base/TaskContext.h"

#include <utility>

namespace {
thread_local std::shared_ptr<TaskContext> currentContext;
}

void TaskContext::cancel()
{
    cancelled_.store(true);
    std::function<void()> waker;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but called after it, so each waker runs at most once and may
        // itself call setCancelWaker().
        waker = std::exchange(cancelWaker_, nullptr);
    }
    if (waker)
        waker();
}

void TaskContext::setCancelWaker(std::function<void()> waker)
{
    std::lock_guard lock(mutex_);
    cancelWaker_ = std::move(waker);
}

std::shared_ptr<TaskContext> TaskContext::current()
{
    return currentContext;
}

void TaskContext::resume(const std::shared_ptr<TaskContext>& context, std::coroutine_handle<> handle)
{
    // A resume can happen inside another task, which needs its own context back afterwards.
    auto previous = std::exchange(currentContext, context);
    handle.resume();
    currentContext = std::move(previous);
}

bool isCurrentTaskCancelled()
{
    return currentContext && currentContext->isCancelled();
}
