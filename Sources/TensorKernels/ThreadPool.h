#pragma once

#include "TensorKernels/Participation.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace TensorKernels {

// Fixed set of worker threads running jobs of index ranges. Several callers may run jobs
// at the same time; each caller works on its own job too, so a pool of one thread is the
// caller alone. Jobs must not start further jobs on the same pool.
//
// Waiting threads spin for a few microseconds only, then sleep: on a machine whose other
// cores are busy, a thread that was preempted in the middle of an item gets its core back
// instead of competing with spinning peers. Where other programs keep cores busy for longer,
// the pool runs its jobs on as many of its threads as cores are left (see Participation).
class ThreadPool {
public:
    // One step of a job: task(i) for every i in [0, count), in any order and on any thread.
    // after, when set, runs once when every item has run, before the next phase starts.
    // reads, when set, tells what task(i) streams from memory (its weights, say): a thread
    // that has run its share of the phase before and waits for this one to open reads its
    // share of this one ahead, so that the wait overlaps the fetch from memory. Only a hint;
    // it may be called for any item from the time the phase before opens.
    struct Phase {
        std::size_t count = 0;
        std::function<void(std::size_t)> task;
        std::function<void()> after;
        std::function<std::span<const std::uint8_t>(std::size_t)> reads;
    };

    // Whether the pool leaves the cores that other programs keep busy to them, running its
    // jobs on fewer of its threads meanwhile (see Participation), or always runs them on
    // all its threads.
    enum class Sharing { LeaveBusyCores, AllThreads };

    // threadCount 0 means one thread per hardware thread the process may run on.
    explicit ThreadPool(int threadCount = 0, Sharing sharing = Sharing::LeaveBusyCores);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return threadCount_; }

    // Calls task(i) for every i in [0, count), spread over the pool; returns when all ran.
    void parallelFor(std::size_t count, const std::function<void(std::size_t)>& task);
    // Runs the phases in order as one job, so the threads meet once and then only pass
    // from phase to phase. Each thread starts on a contiguous share of a phase's items, in
    // order, then takes over items of the shares not yet claimed, so neighbouring items
    // (rows of one matrix) mostly run one after another on one thread. A thread's share is
    // the same in every job that as many threads take part in (the caller's the first), so
    // jobs that repeat, like the steps of a decoder, give each thread the data it had last
    // time, which its caches may still hold. Returns when the last phase is done; the first
    // exception that a task or an after step threw is rethrown then (the remaining phases
    // still run).
    void run(std::span<const Phase> phases);

    // The hardware threads this process may run on: its CPU affinity when it can be read.
    static int hardwareThreads();

private:
    struct Job;

    // The queue's critical sections are a few instructions; a spinning lock hands it over
    // between the waking workers far faster than a sleeping mutex.
    class SpinLock {
    public:
        void lock();
        bool try_lock() { return !locked_.exchange(true, std::memory_order_acquire); }
        void unlock() { locked_.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> locked_{false};
    };

    // slot: the share of every phase the thread starts on; the caller's is 0.
    void workerLoop(std::size_t slot);
    std::shared_ptr<Job> nextJob(std::size_t slot);
    static void work(Job& job, std::size_t slot);
    void countCallerTime();
    // Nanoseconds the pool's threads have run so far: its workers' time and its callers'.
    std::int64_t ownNanoseconds() const;

    int threadCount_;
    std::vector<std::thread> workers_;
    // The clocks of the time the workers ran.
    std::vector<clockid_t> workerClocks_;
    SpinLock mutex_;
    std::condition_variable_any wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool stopping_ = false;
    // Bumped for every new job, so idle workers can spin briefly before they sleep.
    std::atomic<unsigned long> generation_{0};
    Participation participation_;
    std::atomic<std::int64_t> callerNanoseconds_{0};
};

} // namespace TensorKernels
