#pragma once

#include "Base/Scheduler.h"
#include "Base/TaskContext.h"
#include "Base/TaskResult.h"
#include "Base/ThreadHandover.h"

#include <QRunnable>
#include <QThreadPool>
#include <coroutine>
#include <memory>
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
        Scheduler& scheduler = Scheduler::main();
        scheduler.beginBackgroundWork();
        auto* job = new Job(*this, TaskContext::current(), handle, scheduler);
        ThreadHandover::handOver(job);
        QThreadPool::globalInstance()->start(job);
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

    // A runnable rather than a lambda: its own address is the hand-over's token, so the
    // worker names it before it reads anything the main thread wrote. The pool deletes it.
    class Job : public QRunnable {
    public:
        Job(WorkerAwaiter& awaiter, std::shared_ptr<TaskContext> context, std::coroutine_handle<> handle,
            Scheduler& scheduler)
            : awaiter_(awaiter), context_(std::move(context)), handle_(handle), scheduler_(scheduler)
        {
        }

        void run() override
        {
            ThreadHandover::takeOver(this);
            awaiter_.compute();
            scheduler_.post(
                [context = std::move(context_), handle = handle_] { TaskContext::resume(context, handle); });
            scheduler_.endBackgroundWork();
        }

    private:
        WorkerAwaiter& awaiter_;
        std::shared_ptr<TaskContext> context_;
        std::coroutine_handle<> handle_;
        Scheduler& scheduler_;
    };

    Fn fn_;
    TaskResult<Result> result_;
};

template <typename Fn> WorkerAwaiter<Fn> onWorker(Fn fn)
{
    return WorkerAwaiter<Fn>(std::move(fn));
}
