#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace TensorKernels {

// How many of a pool's threads take part in its jobs. Where other programs keep some of the
// cores busy, threads that share a core with them are preempted in the middle of their
// items, and every phase of a job then waits for them to get the core back: the pool runs
// faster on the cores left free. So every so often the pool compares the time the cores
// were busy with the time its own threads ran, and takes part with as many threads as the
// rest leaves free cores, at least one.
class Participation {
public:
    // threads: the pool's threads. allOfThem: always all of them, whatever the load.
    Participation(int threads, bool allOfThem);

    // The threads that take part in the next job; the first ones of the pool.
    int threads() const { return threads_.load(std::memory_order_acquire); }
    // Whether the time since the last update is long enough to judge the load by.
    bool updateDue(std::chrono::steady_clock::time_point now) const;
    // ownNanoseconds: the time the pool's threads have run so far, in all.
    void update(std::chrono::steady_clock::time_point now, std::int64_t ownNanoseconds);
    // Blocks while `slot` does not take part, until stop().
    void waitToTakePart(int slot) const;
    // Lets every thread take part again, for good, so that none stays blocked.
    void stop();

    // The threads that leave the other programs the cores they kept busy: `cores` is the
    // cores the pool may run on, `busy` the cores' busy time over some span, `own` the
    // pool's share of it, both in cores (busy time over the span).
    static int threadsBeside(int threads, int cores, double busy, double own);

private:
    void sample(std::chrono::steady_clock::time_point now, std::int64_t ownNanoseconds);
    static std::int64_t nanoseconds(std::chrono::steady_clock::time_point time);

    const int all_;
    const bool fixed_;
    // The cores the process may run on, as numbers of the system's cores.
    std::vector<int> cores_;
    std::atomic<int> threads_;
    std::mutex mutex_;
    bool stopped_ = false;
    // When the last update was, in nanoseconds of the steady clock; 0 before the first.
    std::atomic<std::int64_t> sampledAt_{0};
    std::int64_t busyAt_ = -1;
    std::int64_t ownAt_ = 0;
};

} // namespace TensorKernels
