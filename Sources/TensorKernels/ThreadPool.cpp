#include "TensorKernels/ThreadPool.h"

#include "TensorKernels/CpuFeatures.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <utility>

namespace TensorKernels {

namespace {

// How long a waiting thread spins before it sleeps: long enough to bridge the gaps between
// the phases and jobs of a decoding step, short enough to give a busy machine its cores back.
constexpr auto spinTime = std::chrono::microseconds(50);
// How much a thread reads ahead before it looks again whether the phase has opened.
constexpr std::size_t readAheadStretch = 4096;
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

// Loads one word of every cache line of `bytes`, which brings the lines into this core's
// caches. Loads, unlike prefetch hints, are neither dropped nor limited to a few at a time,
// and the hardware prefetchers follow them as they follow the kernels.
thread_local volatile std::uint64_t touched;

void touch(std::span<const std::uint8_t> bytes)
{
    std::uint64_t sum = 0;
    for (std::size_t offset = 0; offset + sizeof sum <= bytes.size(); offset += CpuFeatures::cacheLineBytes) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + offset, sizeof word);
        sum += word;
    }
    touched = sum;
}

// The time on a CPU clock, in nanoseconds; -1 where it cannot be read.
std::int64_t nanosecondsOn(clockid_t clock)
{
    timespec time{};
    if (clock_gettime(clock, &time) != 0)
        return -1;
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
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
    // Threads reading ahead. They read the caller's phases without a claimed item, so the
    // caller waits for them before it returns.
    std::atomic<int> readingAhead{0};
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
        // Sequentially consistent, like the announcement in readAhead: a thread that announces
        // itself and then sees a phase still closed was counted before the job could end.
        open_.store(static_cast<std::uint32_t>(p), std::memory_order_seq_cst);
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

    // Runs the unclaimed items of n slots from slot `first` on, in `phase` or in the later
    // phase a claim lands in when that one has ended meanwhile, and adds them to the phase's
    // finished items. True when they completed the phase: its after step has run and the
    // next phase is open.
    bool runSlots(std::size_t& phase, std::size_t first, std::size_t n)
    {
        std::size_t ran = 0;
        for (std::size_t k = 0; k < n;) {
            const std::size_t s = (first + k) % slots.size();
            const auto [claimed, claimedItem] = claim(s, phase);
            const std::size_t item = claimedItem; // a variable the task's lambda can capture
            if (claimed != phase) {
                // The phase ended while this thread, which ran none of its items, looked
                // for one; the claim belongs to a later phase, whose slots start afresh.
                phase = claimed;
                k = 0;
            } else if (item >= begin(phase, s + 1)) {
                ++k;
                continue;
            }
            if (item < begin(phase, s + 1)) {
                guarded([&] { phases[phase].task(item); });
                ++ran;
            }
        }
        if (ran == 0 || finished.fetch_add(ran, std::memory_order_acq_rel) + ran != counts[phase])
            return false;
        if (phases[phase].after)
            guarded(phases[phase].after);
        open(phase + 1);
        return true;
    }

    bool advancedPast(std::size_t phase) const { return open_.load(std::memory_order_acquire) > phase; }

    // Reads ahead what slot s's items of the phase after `phase` will stream, until that
    // phase opens.
    void readAhead(std::size_t phase, std::size_t s)
    {
        const std::size_t next = phase + 1;
        if (next >= counts.size())
            return;
        readingAhead.fetch_add(1, std::memory_order_seq_cst);
        if (open_.load(std::memory_order_seq_cst) <= phase && phases[next].reads)
            readShareAhead(phase, s);
        readingAhead.fetch_sub(1, std::memory_order_release);
    }

    void readShareAhead(std::size_t phase, std::size_t s) const
    {
        const std::size_t next = phase + 1;
        for (std::size_t item = begin(next, s); item < begin(next, s + 1); ++item) {
            const std::span<const std::uint8_t> bytes = phases[next].reads(item);
            for (std::size_t offset = 0; offset < bytes.size(); offset += readAheadStretch) {
                if (advancedPast(phase))
                    return;
                touch(bytes.subspan(offset, std::min(readAheadStretch, bytes.size() - offset)));
            }
        }
    }

    void waitPast(std::size_t phase)
    {
        if (spinUntil([&] { return advancedPast(phase); }))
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

ThreadPool::ThreadPool(int threadCount, Sharing sharing)
    : threadCount_(threadCount > 0 ? threadCount : hardwareThreads()),
      participation_(threadCount_, sharing == Sharing::AllThreads)
{
    for (int i = 1; i < threadCount_; ++i) {
        workers_.emplace_back([this, i] { workerLoop(static_cast<std::size_t>(i)); });
        clockid_t clock;
        if (pthread_getcpuclockid(workers_.back().native_handle(), &clock) == 0)
            workerClocks_.push_back(clock);
    }
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    participation_.stop();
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
    const Phase phase{count, task, {}, {}};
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
    countCallerTime();
    const auto now = std::chrono::steady_clock::now();
    if (participation_.updateDue(now))
        participation_.update(now, ownNanoseconds());
    auto job = std::make_shared<Job>(phases, static_cast<std::size_t>(participation_.threads()));
    job->open(0);
    if (!job->done()) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(job);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        work(*job, 0);
        // The job is done; threads still reading ahead stop within a stretch.
        while (job->readingAhead.load(std::memory_order_seq_cst) != 0)
            CpuFeatures::spinPause();
    }
    // Taken out of the job, so that the worker that ends up destroying the job does not
    // release the exception while the caller's handler still reads it.
    if (const std::exception_ptr error = std::exchange(job->error, nullptr))
        std::rethrow_exception(error);
}

void ThreadPool::work(Job& job, std::size_t slot)
{
    const std::size_t slotCount = job.slots.size();
    std::size_t phase = job.open_.load(std::memory_order_acquire);
    while (phase < job.counts.size()) {
        // Its own share first, counted at once, so that the thread that completes a phase
        // does not first look through the other shares.
        if (!job.runSlots(phase, slot, 1) && !job.runSlots(phase, slot, slotCount))
            job.readAhead(phase, slot);
        job.waitPast(phase);
        phase = job.open_.load(std::memory_order_acquire);
    }
}

void ThreadPool::countCallerTime()
{
    // The time a calling thread ran since it last called, here or in another pool: whatever it
    // did in between is the work these jobs serve.
    thread_local std::int64_t ranBefore = -1;
    const std::int64_t now = nanosecondsOn(CLOCK_THREAD_CPUTIME_ID);
    if (now < 0)
        return;
    if (ranBefore >= 0)
        callerNanoseconds_.fetch_add(now - ranBefore, std::memory_order_relaxed);
    ranBefore = now;
}

std::int64_t ThreadPool::ownNanoseconds() const
{
    std::int64_t total = callerNanoseconds_.load(std::memory_order_relaxed);
    for (const clockid_t clock : workerClocks_)
        total += std::max<std::int64_t>(nanosecondsOn(clock), 0);
    return total;
}

std::shared_ptr<ThreadPool::Job> ThreadPool::nextJob(std::size_t slot)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_)
            return nullptr;
        if (static_cast<int>(slot) >= participation_.threads()) {
            lock.unlock();
            participation_.waitToTakePart(static_cast<int>(slot));
            lock.lock();
            continue;
        }
        while (!jobs_.empty() && jobs_.front()->done())
            jobs_.pop_front();
        // A job from before this thread took part again has no share for it.
        if (!jobs_.empty() && slot < jobs_.front()->slots.size())
            return jobs_.front();
        const unsigned long seen = generation_.load(std::memory_order_acquire);
        lock.unlock();
        const bool newJob = spinUntil([&] { return generation_.load(std::memory_order_acquire) != seen; });
        lock.lock();
        if (!newJob && !stopping_)
            wake_.wait(lock, [&] { return stopping_ || generation_.load(std::memory_order_acquire) != seen; });
    }
}

void ThreadPool::workerLoop(std::size_t slot)
{
    while (const std::shared_ptr<Job> job = nextJob(slot))
        work(*job, slot);
}

} // namespace TensorKernels
