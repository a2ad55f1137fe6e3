/*
 * Wraps a coroutine frame in a move-only owning handle. Awaiting stores the caller's handle in the
 * promise and switches straight into the new coroutine. When that coroutine ends, its final
 * suspend point switches back to the stored caller, which then takes the result out of the
 * promise.
 */
#pragma once

#include "Base/TaskResult.h"

#include <coroutine>
#include <utility>

// An asynchronous function: starts when awaited, runs in the awaiting task and resumes
// its caller when it returns (like calling an async function, not like creating a task).
template <typename T = void> class [[nodiscard]] Async {
public:
    struct promise_type : TaskReturn<T, promise_type> {
        TaskResult<T> value;
        // Gives the final suspend point a valid handle to return even if no caller was stored.
        std::coroutine_handle<> continuation = std::noop_coroutine();

        TaskResult<T>& result() { return value; }
        Async get_return_object() { return Async(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Suspending here keeps the frame, and the result inside it, until the owning Async
        // destroys it. Returning the caller's handle, instead of calling resume(), keeps long
        // chains of awaits from deepening the stack.
        auto final_suspend() noexcept
        {
            struct Final {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept
                {
                    return self.promise().continuation;
                }
                void await_resume() noexcept {}
            };
            return Final{};
        }
        void unhandled_exception() { value.setError(std::current_exception()); }
    };

    Async(Async&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Async& operator=(Async&& other) noexcept
    {
        if (this != &other) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Async()
    {
        if (handle_)
            handle_.destroy();
    }

    // The awaiter copies the handle without owning it, so the Async must outlive the await; a
    // temporary in the co_await expression does.
    auto operator co_await() && noexcept
    {
        struct Awaiter {
            std::coroutine_handle<promise_type> handle;
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept
            {
                handle.promise().continuation = caller;
                return handle;
            }
            T await_resume() { return handle.promise().value.take(); }
        };
        return Awaiter{handle_};
    }

private:
    explicit Async(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};
