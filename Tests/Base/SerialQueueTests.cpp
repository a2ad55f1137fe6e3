/*
 * Submits jobs to a serial queue and checks their order, their thread and what waiting and
 * destruction guarantee. The jobs write to plain locals, which the test reads only after the queue
 * has gone idle or been destroyed.
 */
#include "Base/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(SerialQueue, RunsJobsOneAtATimeInTheirOrderOffTheSubmittersThread)
{
    std::vector<int> order;
    std::atomic<int> running{0};
    bool overlapped = false;
    bool onSubmitter = false;
    const auto submitter = std::this_thread::get_id();
    SerialQueue queue(QStringLiteral("test.serial"));
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            // fetch_add returns the count before this job, so anything but 0 means another job is
            // inside. Once set, the flag stays set.
            overlapped = overlapped || running.fetch_add(1) != 0;
            onSubmitter = onSubmitter || std::this_thread::get_id() == submitter;
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    queue.waitUntilIdle();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onSubmitter);
    EXPECT_EQ(queue.label(), "test.serial");
}

TEST(SerialQueue, WaitingReturnsOnlyAfterTheRunningJobAndDestructionRunsWhatIsLeft)
{
    // Shared with the jobs, so the counter can be read after the queue is gone.
    auto finished = std::make_shared<std::atomic<int>>(0);
    {
        SerialQueue queue(QStringLiteral("test.drain"));
        queue.async([finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished->fetch_add(1);
        });
        queue.waitUntilIdle();
        EXPECT_EQ(finished->load(), 1);
        for (int i = 0; i < 5; ++i) {
            queue.async([finished] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                finished->fetch_add(1);
            });
        }
    }
    // One job from before the wait plus the five still queued when the scope closed.
    EXPECT_EQ(finished->load(), 6);
}

} // namespace
