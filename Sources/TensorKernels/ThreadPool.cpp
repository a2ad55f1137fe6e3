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
    // A thread's share of a phase's items: a contiguous range, so its rows follow each
    // other in memory, claimed through a cursor on a cache line of its own. Threads that
    // run out take items from the other slots.
    struct alignas(64) Slot {
        // (phase + 1) << 32 | next item of the slot's range in that phase; 0 before the first.
        std::atomic<std::uint64_t> cursor{0};
    };

    Job(std::span<const Phase> phases, std::size_t slotCount) : phases(phases), slots(slotCount)
    {
        for (const Phase& phase : phases)
            counts.push_back(phase.count);
    }

    // The caller's phases: read only for claimed items and after steps, which all end
    // before the caller returns.
    std::span<const Phase> phases;
    // Their item counts, which threads still read after the caller has returned.
    std::vector<std::size_t> counts;
    std::vector<Slot> slots;
    // The open phase; threads that wait for the next phase sleep on it.
    alignas(64) std::atomic<std::uint32_t> open_{0};
    // Items of the open phase that have run, added once per thread and phase.
    alignas(64) std::atomic<std::size_t> finished{0};
    // Hands each thread that joins the job a slot.
    std::atomic<std::size_t> joined{0};
    std::mutex errorMutex;
    std::exception_ptr error;

    bool done() const { return open_.load(std::memory_order_acquire) >= counts.size(); }

    std::size_t begin(std::size_t phase, std::size_t slot) const { return counts[phase] * slot / slots.size(); }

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
    // empty ones run here. The slots' cursors move on to the phase at their first claim.
    void open(std::size_t p)
    {
        for (; p < counts.size() && counts[p] == 0; ++p)
            if (phases[p].after)
                guarded(phases[p].after);
        finished.store(0, std::memory_order_relaxed);
        open_.store(static_cast<std::uint32_t>(p), std::memory_order_release);
        open_.notify_all();
    }

    // Claims the next item of slot s, of `phase` or a later one: (phase, item), or the
    // slot's exhausted phase with an item past its range.
    std::pair<std::size_t, std::size_t> claim(std::size_t s, std::size_t phase)
    {
        Slot& slot = slots[s];
        const std::size_t first = begin(phase, s);
        const std::size_t end = begin(phase, s + 1);
        const std::uint64_t tag = static_cast<std::uint64_t>(phase + 1) << phaseShift;
        std::uint64_t seen = slot.cursor.load(std::memory_order_acquire);
        while (seen < tag) {
            if (first >= end)
                return {phase, end};
            if (slot.cursor.compare_exchange_weak(seen, tag | (first + 1), std::memory_order_acq_rel,
                                                  std::memory_order_acquire))
                return {phase, first};
        }
        if (seen >= tag + end && seen < tag + (std::uint64_t(1) << phaseShift))
            return {phase, end};
        seen = slot.cursor.fetch_add(1, std::memory_order_acq_rel);
        return {(seen >> phaseShift) - 1, seen & itemMask};
    }

    void waitPast(std::size_t phase)
    {
        const auto advanced = [&] { return open_.load(std::memory_order_acquire) > phase; };
        if (spinUntil(advanced))
            return;
        for (std::uint32_t seen = open_.load(std::memory_order_acquire); seen <= phase;
             seen = open_.load(std::memory_order_acquire))
            open_.wait(seen, std::memory_order_acquire);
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
    auto job = std::make_shared<Job>(phases, static_cast<std::size_t>(threadCount_));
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
    const std::size_t slotCount = job.slots.size();
    const std::size_t mine = job.joined.fetch_add(1, std::memory_order_relaxed) % slotCount;
    std::size_t phase = job.open_.load(std::memory_order_acquire);
    while (phase < job.counts.size()) {
        std::size_t ran = 0;
        for (std::size_t k = 0; k < slotCount;) {
            const std::size_t s = (mine + k) % slotCount;
            const auto [claimed, claimedItem] = job.claim(s, phase);
            const std::size_t item = claimedItem;
            if (claimed != phase) {
                // The phase ended while this thread, which ran none of its items, looked
                // for one; the claim belongs to a later phase, whose slots start afresh.
                phase = claimed;
                k = 0;
            } else if (item >= job.begin(phase, s + 1)) {
                ++k;
                continue;
            }
            if (item < job.begin(phase, s + 1)) {
                job.guarded([&] { job.phases[phase].task(item); });
                ++ran;
            }
        }
        if (ran > 0 && job.finished.fetch_add(ran, std::memory_order_acq_rel) + ran == job.counts[phase]) {
            if (job.phases[phase].after)
                job.guarded(job.phases[phase].after);
            job.open(phase + 1);
        } else {
            job.waitPast(phase);
        }
        phase = job.open_.load(std::memory_order_acquire);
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
