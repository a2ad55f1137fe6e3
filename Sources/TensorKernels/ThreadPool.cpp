#include "TensorKernels/ThreadPool.h"

#include <atomic>
#include <exception>
#include "TensorKernels/CpuFeatures.h"


namespace TensorKernels {

struct ThreadPool::Job {
    std::size_t count = 0;
    const std::function<void(std::size_t)>* task = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex doneMutex;
    std::condition_variable done;
    std::exception_ptr error;
};

void ThreadPool::SpinLock::lock()
{
    while (!try_lock())
        while (locked_.load(std::memory_order_relaxed))
            CpuFeatures::spinPause();
}

ThreadPool::ThreadPool(int threadCount)
    : threadCount_(threadCount > 0 ? threadCount : hardwareThreads())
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
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

void ThreadPool::parallelFor(std::size_t count, const std::function<void(std::size_t)>& task)
{
    if (count == 0)
        return;
    if (count == 1 || workers_.empty()) {
        for (std::size_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    auto job = std::make_shared<Job>();
    job->count = count;
    job->task = &task;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(job);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    runItems(*job);
    // The other threads' last items are usually a few microseconds from done; a short spin
    // saves the wake-up of a sleeping caller.
    for (int spin = 0; spin < 1000 && job->finished.load(std::memory_order_acquire) != count; ++spin)
        CpuFeatures::spinPause();
    std::unique_lock lock(job->doneMutex);
    job->done.wait(lock, [&] { return job->finished.load() == count; });
    if (job->error)
        std::rethrow_exception(job->error);
}

void ThreadPool::runItems(Job& job)
{
    for (;;) {
        const std::size_t i = job.next.fetch_add(1);
        if (i >= job.count)
            return;
        try {
            (*job.task)(i);
        } catch (...) {
            std::lock_guard lock(job.doneMutex);
            if (!job.error)
                job.error = std::current_exception();
        }
        if (job.finished.fetch_add(1) + 1 == job.count) {
            std::lock_guard lock(job.doneMutex);
            job.done.notify_all();
        }
    }
}

std::shared_ptr<ThreadPool::Job> ThreadPool::nextJob()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_)
            return nullptr;
        // A job whose items are all taken leaves the queue; its stragglers finish elsewhere.
        while (!jobs_.empty() && jobs_.front()->next.load() >= jobs_.front()->count)
            jobs_.pop_front();
        if (!jobs_.empty())
            return jobs_.front();
        const unsigned long seen = generation_.load(std::memory_order_acquire);
        lock.unlock();
        for (int spin = 0; spin < 20000 && generation_.load(std::memory_order_acquire) == seen; ++spin)
            CpuFeatures::spinPause();
        lock.lock();
        if (generation_.load(std::memory_order_acquire) == seen && !stopping_)
            wake_.wait(lock, [&] { return stopping_ || generation_.load(std::memory_order_acquire) != seen; });
    }
}

void ThreadPool::workerLoop()
{
    while (const std::shared_ptr<Job> job = nextJob())
        runItems(*job);
}

} // namespace TensorKernels
