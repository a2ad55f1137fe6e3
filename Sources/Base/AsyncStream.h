#pragma once

#include "Base/Scheduler.h"
#include "Base/TaskContext.h"

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

// An unbounded stream with one consumer: yield() from any thread, `co_await next()` on
// the main thread. next() gives nothing once the stream is finished and drained, or when
// the consuming task is cancelled.
template <typename T> class AsyncStream {
    struct State {
        std::mutex mutex;
        std::deque<T> items;
        bool finished = false;
        std::coroutine_handle<> waiter;
        std::shared_ptr<TaskContext> waiterContext;
        std::optional<T>* slot = nullptr;
    };

public:
    AsyncStream() : state_(std::make_shared<State>()) {}

    void yield(T item) const
    {
        std::unique_lock lock(state_->mutex);
        if (state_->finished)
            return;
        if (!state_->waiter) {
            state_->items.push_back(std::move(item));
            return;
        }
        *state_->slot = std::move(item);
        wakeLocked(*state_);
    }

    void finish() const
    {
        std::unique_lock lock(state_->mutex);
        state_->finished = true;
        if (state_->waiter)
            wakeLocked(*state_);
    }

    auto next() const
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            std::optional<T> value;
            bool await_ready()
            {
                if (isCurrentTaskCancelled())
                    return true;
                std::lock_guard lock(state->mutex);
                if (!state->items.empty()) {
                    value = std::move(state->items.front());
                    state->items.pop_front();
                    return true;
                }
                return state->finished;
            }
            // The waker is installed while the waiter is published under the lock, and the
            // flag is read after it: a cancel from another thread either finds the waker or
            // is seen here, so it always wakes the waiter.
            void await_suspend(std::coroutine_handle<> handle)
            {
                auto context = TaskContext::current();
                std::lock_guard lock(state->mutex);
                state->waiter = handle;
                state->waiterContext = context;
                state->slot = &value;
                if (!state->items.empty()) {
                    value = std::move(state->items.front());
                    state->items.pop_front();
                    wakeLocked(*state);
                    return;
                }
                if (state->finished) {
                    wakeLocked(*state);
                    return;
                }
                if (!context)
                    return;
                context->setCancelWaker([weak = std::weak_ptr<State>(state)] {
                    if (auto locked = weak.lock()) {
                        std::lock_guard lock(locked->mutex);
                        if (locked->waiter)
                            wakeLocked(*locked);
                    }
                });
                if (context->isCancelled())
                    wakeLocked(*state);
            }
            std::optional<T> await_resume() { return std::move(value); }
        };
        return Awaiter{state_, std::nullopt};
    }

private:
    static void wakeLocked(State& state)
    {
        auto handle = std::exchange(state.waiter, {});
        auto context = std::exchange(state.waiterContext, {});
        state.slot = nullptr;
        if (context)
            context->setCancelWaker(nullptr);
        Scheduler::main().post([context, handle] { TaskContext::resume(context, handle); });
    }

    std::shared_ptr<State> state_;
};
