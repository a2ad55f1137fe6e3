/*
 * Turns two successive readings of the cores' busy time and of the pool's own running time into
 * the number of threads that take part. Callers can ask updateDue without a lock; update then asks
 * again under the mutex and hands over to sample, which publishes the new count in threads_.
 * Threads whose slot is beyond the count sleep on that same atomic in waitToTakePart. After stop
 * the count is final, since update then returns early.
 */
#include "TensorKernels/Participation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace TensorKernels {

namespace {

// Long enough for the kernel's tick-based accounting to tell a busy core from an idle one,
// short enough to follow a load that starts while a long transcription runs.
constexpr auto sampleInterval = std::chrono::milliseconds(100);

std::vector<int> allowedCores()
{
    // Stays empty when the call fails; busyNanoseconds then counts no core and returns -1, so the
    // number of threads is left as it was.
    std::vector<int> cores;
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return cores;
    // Ascending order matters: busyNanoseconds looks cores up by binary search.
    for (int core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &allowed))
            cores.push_back(core);
    return cores;
}

// Nanoseconds the given cores were busy since boot, by the kernel's statistics: everything
// but idle and waiting for input or output, time the hypervisor took included. -1 where they
// cannot be read.
std::int64_t busyNanoseconds(const std::vector<int>& cores)
{
    std::ifstream stat("/proc/stat");
    if (!stat)
        return -1;
    static const double nanosecondsPerTick = 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::int64_t ticks = 0;
    int counted = 0;
    for (std::string line; std::getline(stat, line) && line.starts_with("cpu");) {
        // The first line, "cpu" without a number, adds up all the cores.
        if (line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[3])))
            continue;
        int core = -1;
        long long user = 0, nice = 0, system = 0, idle = 0, waiting = 0, irq = 0, softIrq = 0, steal = 0;
        if (std::sscanf(line.c_str(), "cpu%d %lld %lld %lld %lld %lld %lld %lld %lld", &core, &user, &nice, &system,
                        &idle, &waiting, &irq, &softIrq, &steal)
                < 1
            || !std::binary_search(cores.begin(), cores.end(), core))
            continue;
        ticks += user + nice + system + irq + softIrq + steal;
        ++counted;
    }
    return counted > 0 ? static_cast<std::int64_t>(static_cast<double>(ticks) * nanosecondsPerTick) : -1;
}

} // namespace

// cores_ is initialised from fixed_, so fixed_ must stay declared before it. A single thread is
// fixed too, as at least one always takes part.
Participation::Participation(int threads, bool allOfThem)
    : all_(threads),
      fixed_(allOfThem || threads == 1),
      cores_(fixed_ ? std::vector<int>{} : allowedCores()),
      threads_(threads)
{
}

std::int64_t Participation::nanoseconds(std::chrono::steady_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

bool Participation::updateDue(std::chrono::steady_clock::time_point now) const
{
    return !fixed_
           && nanoseconds(now) - sampledAt_.load(std::memory_order_relaxed)
                  >= std::chrono::nanoseconds(sampleInterval).count();
}

void Participation::update(std::chrono::steady_clock::time_point now, std::int64_t ownNanoseconds)
{
    std::lock_guard lock(mutex_);
    // Several threads may have found the update due; the first to get the lock moves sampledAt_
    // on, and the others leave here.
    if (stopped_ || !updateDue(now))
        return;
    sample(now, ownNanoseconds);
}

void Participation::sample(std::chrono::steady_clock::time_point now, std::int64_t ownNanoseconds)
{
    const std::int64_t busy = busyNanoseconds(cores_);
    // A share needs two good readings, so the first one, or the first after a failure, only sets
    // the starting point.
    if (busy >= 0 && busyAt_ >= 0) {
        const auto span = static_cast<double>(nanoseconds(now) - sampledAt_.load(std::memory_order_relaxed));
        const int threads =
            threadsBeside(all_, static_cast<int>(cores_.size()), static_cast<double>(busy - busyAt_) / span,
                          static_cast<double>(ownNanoseconds - ownAt_) / span);
        const int previous = threads_.exchange(threads, std::memory_order_acq_rel);
        // Only a rise can release a waiter, so a fall wakes nobody.
        if (threads > previous)
            threads_.notify_all();
    }
    busyAt_ = busy;
    ownAt_ = ownNanoseconds;
    sampledAt_.store(nanoseconds(now), std::memory_order_relaxed);
}

int Participation::threadsBeside(int threads, int cores, double busy, double own)
{
    // The two times come from different clocks, so own may slightly exceed busy.
    const double others = std::max(0.0, busy - own);
    const double free = static_cast<double>(cores) - others;
    // Rounds to the nearest core: with 8 cores, busy 6.4 and own 4, the others take 2.4, and 5.6
    // free cores give 6 threads.
    return std::clamp(static_cast<int>(std::floor(free + 0.5)), 1, threads);
}

void Participation::waitToTakePart(int slot) const
{
    // A changed count may still be too low: slot 5 sleeps on when it goes from 3 to 4, and leaves
    // at 6.
    for (int seen = threads_.load(std::memory_order_acquire); seen <= slot;
         seen = threads_.load(std::memory_order_acquire))
        threads_.wait(seen, std::memory_order_acquire);
}

void Participation::stop()
{
    // Under the lock no sample in progress can overwrite the full count afterwards.
    std::lock_guard lock(mutex_);
    stopped_ = true;
    threads_.store(all_, std::memory_order_release);
    threads_.notify_all();
}

} // namespace TensorKernels
