#pragma once

#include "Base/Scheduler.h"
#include "Base/TaskContext.h"
#include "Base/TaskResult.h"

#include <QThreadPool>
#include <coroutine>
#include <type_traits>

// Runs fn on a worker thread and resumes the awaiting code on the main thread with its
// result (or its exception):
//     auto work = onWorker([state] { return state->heavy(); });
//     auto result = co_await work;
// GCC 12 destroys a lambda written inside a co_await expression twice (its captures are
// released twice), so make the awaiter first and await the variable.
template <typename Fn> class WorkerAwaiter {
    using Result = std::invoke_result_t<Fn&>;

public:
    explicit WorkerAwaiter(Fn fn) : fn_(std::move(fn)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto context = TaskContext::current();
        Scheduler& scheduler = Scheduler::main();
        scheduler.beginBackgroundWork();
        QThreadPool::globalInstance()->start([this, context, handle, &scheduler] {
            compute();
            scheduler.post([context, handle] { TaskContext::resume(context, handle); });
            scheduler.endBackgroundWork();
        });
    }
    Result await_resume() { return result_.take(); }

private:
    void compute()
    {
        try {
            if constexpr (std::is_void_v<Result>)
                fn_();
            else
                result_.setValue(fn_());
        } catch (...) {
            result_.setError(std::current_exception());
        }
    }

    Fn fn_;
    TaskResult<Result> result_;
};

template <typename Fn> WorkerAwaiter<Fn> onWorker(Fn fn)
{
    return WorkerAwaiter<Fn>(std::move(fn));
}
