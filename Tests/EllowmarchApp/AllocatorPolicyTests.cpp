#include "EllowmarchApp/AllocatorPolicy.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <future>
#include <sys/resource.h>
#include <thread>
#include <vector>

// The sanitizers bring allocators of their own in place of glibc's, whose policy this is.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZER_ALLOCATOR
#endif
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZER_ALLOCATOR
#endif

namespace {

constexpr std::size_t pageSize = 4096;
constexpr std::size_t megabyte = 1 << 20;

long threadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// One layer of a model's activations: blocks of several sizes, written, then freed. Returns
// the page faults that writing them took.
long runLayer()
{
    const long before = threadPageFaults();
    constexpr std::array<std::size_t, 4> sizes = {2 * megabyte, 6 * megabyte, 8 * megabyte, 24 * megabyte};
    std::array<volatile char*, sizes.size()> blocks{};
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        blocks[b] = static_cast<volatile char*>(std::malloc(sizes[b]));
        for (std::size_t i = 0; i < sizes[b]; i += pageSize)
            blocks[b][i] = 1;
    }
    for (volatile char* block : blocks)
        std::free(const_cast<char*>(block));
    return threadPageFaults() - before;
}

TEST(AllocatorPolicy, LaterDictationsWriteTheirActivationsWithoutPageFaultsOnAnyWorkerThread)
{
#ifdef SANITIZER_ALLOCATOR
    GTEST_SKIP() << "glibc's allocator is not the one in use";
#endif
    AllocatorPolicy::keepFreedMemory();
    // Each dictation runs on one of several idle worker threads, not always the same one.
    std::array<long, 3> faults{};
    std::array<std::promise<void>, faults.size()> done;
    std::promise<void> finished;
    const std::shared_future<void> ended = finished.get_future().share();
    std::vector<std::thread> workers;
    for (std::size_t dictation = 0; dictation < faults.size(); ++dictation) {
        workers.emplace_back([&, dictation] {
            faults[dictation] = runLayer();
            done[dictation].set_value();
            ended.wait();
        });
        done[dictation].get_future().wait();
    }
    finished.set_value();
    for (std::thread& worker : workers)
        worker.join();
    const long pages = 40 * megabyte / pageSize;
    EXPECT_GT(faults[0], pages / 2);
    EXPECT_LT(faults[1], pages / 100);
    EXPECT_LT(faults[2], pages / 100);
}

} // namespace
