#include "TensorKernels/ThreadPool.h"

#include "TensorKernels/CpuFeatures.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <sched.h>

namespace TensorKernels {

namespace {

// How long a waiting thread spins before it sleeps: long enough to bridge the gaps between
// the phases and jobs of a decoding step, short enough to give a busy machine its cores back.
constexpr auto spinTime = std::chrono::microseconds(50);
constexpr int phaseShift = 32;
constexpr std::uint64_t itemMask = (std::uint64_t(1) << phaseShift) - 1;

// Spins until done() holds or the spin time is over; returns done().
template <typename Done> bool spinUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + spinTime;
    for (unsigned i = 1;; ++i) {
        if (done())
            return true;
        CpuFeatures::spinPause();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= deadline)
            return done();
    }
}

} // namespace

struct ThreadPool::Job {
    // The caller's phases: read only for claimed items and after steps, which all end
    // before the caller returns.
    std::span<const Phase> phases;
    // Their item counts, which threads still read after the caller has returned.
    std::vector<std::size_t> counts;
    // The open phase and the next item to claim in it: phase << 32 | item.
    std::atomic<std::uint64_t> cursor{0};
    // Items of the open phase that have run.
    std::atomic<std::size_t> finished{0};
    // Bumped whenever a phase opens; threads that wait for the next phase sleep on it.
    std::atomic<std::uint32_t> opened{0};
    std::mutex errorMutex;
    std::exception_ptr error;

    bool done() const { return (cursor.load(std::memory_order_acquire) >> phaseShift) >= counts.size(); }

    template <typename Step> void guarded(Step step)
    {
        try {
            step();
        } catch (...) {
            std::lock_guard lock(errorMutex);
            if (!error)
                error = std::current_exception();
        }
    }

    // Opens phase p, or the first phase from p on that has items; the after steps of the
    // empty ones run here.
    void open(std::size_t p)
    {
        for (; p < counts.size() && counts[p] == 0; ++p)
            if (phases[p].after)
                guarded(phases[p].after);
        cursor.store(static_cast<std::uint64_t>(p) << phaseShift, std::memory_order_release);
        opened.fetch_add(1, std::memory_order_release);
        opened.notify_all();
    }

    void waitPast(std::size_t phase)
    {
        const auto advanced = [&] { return (cursor.load(std::memory_order_acquire) >> phaseShift) > phase; };
        if (spinUntil(advanced))
            return;
        for (;;) {
            const std::uint32_t seen = opened.load(std::memory_order_acquire);
            if (advanced())
                return;
            opened.wait(seen, std::memory_order_acquire);
        }
    }
};

void ThreadPool::SpinLock::lock()
{
    while (!try_lock())
        while (locked_.load(std::memory_order_relaxed))
            CpuFeatures::spinPause();
}

ThreadPool::ThreadPool(int threadCount) : threadCount_(threadCount > 0 ? threadCount : hardwareThreads())
{
    for (int i = 1; i < threadCount_; ++i)
        workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_)
        worker.join();
}

int ThreadPool::hardwareThreads()
{
    // A process confined to some cores (taskset, a container's cpuset) runs on those alone;
    // more threads than that would only take turns on them.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

void ThreadPool::parallelFor(std::size_t count, const std::function<void(std::size_t)>& task)
{
    if (count == 1 || (count > 1 && workers_.empty())) {
        for (std::size_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    const Phase phase{count, task, {}};
    run(std::span<const Phase>(&phase, 1));
}

void ThreadPool::run(std::span<const Phase> phases)
{
    if (workers_.empty()) {
        for (const Phase& phase : phases) {
            for (std::size_t i = 0; i < phase.count; ++i)
                phase.task(i);
            if (phase.after)
                phase.after();
        }
        return;
    }
    auto job = std::make_shared<Job>();
    job->phases = phases;
    for (const Phase& phase : phases)
        job->counts.push_back(phase.count);
    job->open(0);
    if (!job->done()) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(job);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        work(*job);
    }
    if (job->error)
        std::rethrow_exception(job->error);
}

void ThreadPool::work(Job& job)
{
    for (;;) {
        const std::uint64_t claim = job.cursor.fetch_add(1, std::memory_order_acq_rel);
        const std::size_t phase = claim >> phaseShift;
        const std::size_t item = claim & itemMask;
        if (phase >= job.counts.size())
            return;
        if (item >= job.counts[phase]) {
            // Every item of the phase is taken; the others are finishing theirs.
            job.waitPast(phase);
            continue;
        }
        job.guarded([&] { job.phases[phase].task(item); });
        if (job.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == job.counts[phase]) {
            job.finished.store(0, std::memory_order_relaxed);
            if (job.phases[phase].after)
                job.guarded(job.phases[phase].after);
            job.open(phase + 1);
        }
    }
}

std::shared_ptr<ThreadPool::Job> ThreadPool::nextJob()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_)
            return nullptr;
        while (!jobs_.empty() && jobs_.front()->done())
            jobs_.pop_front();
        if (!jobs_.empty())
            return jobs_.front();
        const unsigned long seen = generation_.load(std::memory_order_acquire);
        lock.unlock();
        const bool newJob = spinUntil([&] { return generation_.load(std::memory_order_acquire) != seen; });
        lock.lock();
        if (!newJob && !stopping_)
            wake_.wait(lock, [&] { return stopping_ || generation_.load(std::memory_order_acquire) != seen; });
    }
}

void ThreadPool::workerLoop()
{
    while (const std::shared_ptr<Job> job = nextJob())
        work(*job);
}

} // namespace TensorKernels
