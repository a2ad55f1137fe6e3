#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace TensorKernels {

// Fixed set of worker threads running index ranges. Several callers may run jobs at
// the same time; each caller works on its own job too, so a pool of one thread is
// the caller alone. Jobs must not start further jobs on the same pool.
class ThreadPool {
public:
    // threadCount 0 means one thread per hardware thread.
    explicit ThreadPool(int threadCount = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return threadCount_; }

    // Calls task(i) for every i in [0, count), spread over the pool; returns when all ran.
    void parallelFor(std::size_t count, const std::function<void(std::size_t)>& task);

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

    void workerLoop();
    std::shared_ptr<Job> nextJob();
    static void runItems(Job& job);

    int threadCount_;
    std::vector<std::thread> workers_;
    SpinLock mutex_;
    std::condition_variable_any wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool stopping_ = false;
    // Bumped for every new job, so idle workers can spin briefly before they sleep:
    // decoding starts a job per layer and token, and waking sleepers costs more than the work.
    std::atomic<unsigned long> generation_{0};
};

} // namespace TensorKernels
