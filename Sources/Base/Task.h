#pragma once

#include "Base/Scheduler.h"
#include "Base/TaskContext.h"
#include "Base/TaskResult.h"

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <vector>

// A main-thread task: starts on a later pass of the event loop (never inside its
// creator), runs to its end even when every handle is dropped, can be cancelled
// (sleeps end early, the code goes on) and can be awaited by any number of tasks.
template <typename T = void> class Task {
    struct State {
        TaskResult<T> result;
        bool done = false;
        std::vector<std::pair<std::shared_ptr<TaskContext>, std::coroutine_handle<>>> waiters;
        std::shared_ptr<TaskContext> context = std::make_shared<TaskContext>();
    };

public:
    struct promise_type : TaskReturn<T, promise_type> {
        std::shared_ptr<State> state = std::make_shared<State>();

        TaskResult<T>& result() { return state->result; }
        Task get_return_object() { return Task(state); }
        auto initial_suspend() noexcept
        {
            struct Start {
                std::shared_ptr<TaskContext> context;
                bool await_ready() noexcept { return false; }
                void await_suspend(std::coroutine_handle<> handle) noexcept
                {
                    Scheduler::main().post([context = context, handle] { TaskContext::resume(context, handle); });
                }
                void await_resume() noexcept {}
            };
            return Start{state->context};
        }
        std::suspend_never final_suspend() noexcept
        {
            state->done = true;
            for (auto& [context, waiter] : std::exchange(state->waiters, {})) {
                Scheduler::main().post([context = context, waiter = waiter] { TaskContext::resume(context, waiter); });
            }
            return {};
        }
        void unhandled_exception() { state->result.setError(std::current_exception()); }
    };

    Task() = default;

    // Keeps the callable (and what it captured) alive for the task's whole run.
    template <typename Fn> static Task run(Fn fn)
    {
        return [](Fn body) -> Task { co_return co_await body(); }(std::move(fn));
    }

    bool isValid() const { return state_ != nullptr; }
    bool isDone() const { return !state_ || state_->done; }
    bool isCancelled() const { return state_ && state_->context->isCancelled(); }
    void cancel() const
    {
        if (state_)
            state_->context->cancel();
    }

    // Awaits the task's end. A task that was never started counts as finished; awaiting
    // its value throws std::logic_error.
    auto operator co_await() const noexcept
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return !state || state->done; }
            void await_suspend(std::coroutine_handle<> handle)
            {
                state->waiters.emplace_back(TaskContext::current(), handle);
            }
            T await_resume() const
            {
                if constexpr (std::is_void_v<T>) {
                    if (state)
                        state->result.get();
                } else {
                    if (!state)
                        throw std::logic_error("awaited a task that was never started");
                    return state->result.get();
                }
            }
        };
        return Awaiter{state_};
    }

private:
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};
