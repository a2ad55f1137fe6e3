#pragma once

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>

// The identity of one running task: its cancellation flag and the way to wake the
// sleep it is suspended in. Awaiters capture the current context when they suspend
// and make it current again when they resume, so nested coroutines see their task.
class TaskContext {
public:
    bool isCancelled() const { return cancelled_.load(); }
    void cancel();

    // Wakes whatever the task waits in (a sleep, a stream) when it is cancelled.
    void setCancelWaker(std::function<void()> waker);

    static std::shared_ptr<TaskContext> current();
    // Resumes the coroutine with this context current.
    static void resume(const std::shared_ptr<TaskContext>& context, std::coroutine_handle<> handle);

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::function<void()> cancelWaker_;
};

// True inside a task that was cancelled; false outside any task.
bool isCurrentTaskCancelled();
