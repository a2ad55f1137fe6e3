/*
 * Drives coroutine tasks, sleeps, worker jobs and streams on a virtual scheduler that the fixture
 * makes the main one. A test creates tasks, lets passes or virtual time go by, and then compares
 * what the tasks recorded. A task's body waits for the scheduler to run, so the statements between
 * creating a task and running the scheduler come first.
 */
#include "Base/Async.h"
#include "Base/AsyncStream.h"
#include "Base/Sleep.h"
#include "Base/Task.h"
#include "Base/Worker.h"
#include "Platform/Testing/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

class AsyncRuntime : public testing::Test {
protected:
    void SetUp() override { scheduler.makeMain(); }
    VirtualScheduler scheduler;
    QStringList events;
};

Async<int> addLater(double seconds, int a, int b)
{
    co_await sleepFor(seconds);
    co_return a + b;
}

TEST_F(AsyncRuntime, TaskStartsOnALaterPassNotInsideItsCreator)
{
    auto task = Task<>::run([this]() -> Async<> {
        events << "task";
        co_return;
    });
    events << "after creation";
    // The body has not begun yet; it needs the pass that follows.
    EXPECT_FALSE(task.isDone());
    scheduler.runUntilIdle();
    EXPECT_EQ(events, QStringList({"after creation", "task"}));
    EXPECT_TRUE(task.isDone());
}

TEST_F(AsyncRuntime, SleepsRunInVirtualTimeInOrder)
{
    // The returned handle is dropped here, and the task still runs to its end.
    Task<>::run([this]() -> Async<> {
        co_await sleepFor(0.35);
        events << QString("late at %1").arg(scheduler.now());
    });
    Task<>::run([this]() -> Async<> {
        co_await sleepFor(0.3);
        events << QString("early at %1").arg(scheduler.now());
    });
    // Stops just short of the earlier sleep at 0.3, so neither task may have gone on.
    scheduler.advance(0.29);
    EXPECT_TRUE(events.isEmpty());
    scheduler.advance(1.0);
    // The clock stands at each timer's due time while its task runs: now() gives 0.3 and 0.35, not
    // the 1.29 that the two advances add up to.
    EXPECT_EQ(events, QStringList({"early at 0.3", "late at 0.35"}));
}

TEST_F(AsyncRuntime, CancelledSleepEndsEarlyAndTheCodeGoesOn)
{
    bool completedFully = true;
    auto task = Task<>::run([&]() -> Async<> {
        completedFully = co_await sleepFor(10);
        events << QString("went on at %1").arg(scheduler.now());
        // The task is already cancelled here, so this sleep returns false at once and the clock
        // stays at 1.
        const bool second = co_await sleepFor(5);
        events << QString("second sleep %1 at %2").arg(second).arg(scheduler.now());
    });
    scheduler.advance(1);
    task.cancel();
    scheduler.runUntilIdle();
    EXPECT_FALSE(completedFully);
    EXPECT_EQ(events, QStringList({"went on at 1", "second sleep 0 at 1"}));
    // The timer of the cancelled ten-second sleep must be gone, not left to fire later.
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST_F(AsyncRuntime, AwaitingAnotherTaskChainsActionsInOrder)
{
    Task<> previous;
    for (int i = 0; i < 3; ++i) {
        // The capture copies the handle before the assignment replaces it, so each task awaits the
        // one created before it. The first gets an empty Task<>, which does not hold it up.
        previous = Task<>::run([this, i, before = previous]() -> Async<> {
            co_await before;
            events << QString("start %1").arg(i);
            // The first action sleeps longest. Without the await before it, the ends would come in
            // the order 1, 2, 0.
            co_await sleepFor(i == 0 ? 1.0 : 0.1);
            events << QString("end %1").arg(i);
        });
    }
    scheduler.runAll();
    EXPECT_EQ(events, QStringList({"start 0", "end 0", "start 1", "end 1", "start 2", "end 2"}));
}

TEST_F(AsyncRuntime, TaskValueAndErrorReachEveryAwaiter)
{
    auto sum = Task<int>::run([] { return addLater(0.5, 2, 3); });
    auto failing = Task<int>::run([]() -> Async<int> {
        co_await sleepFor(0.1);
        throw std::runtime_error("boom");
    });
    int first = 0, second = 0;
    QString error;
    Task<>::run([&]() -> Async<> { first = co_await sum; });
    Task<>::run([&]() -> Async<> {
        second = co_await sum;
        try {
            // The failing task ended at 0.1 and the sum arrives at 0.5, so the error has to be
            // kept in the finished task until this await rethrows it.
            co_await failing;
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
    });
    bool emptyTaskThrew = false;
    Task<>::run([&]() -> Async<> {
        // An empty task without a result counts as finished. An empty Task<int> has no value to
        // give, so awaiting it throws instead.
        co_await Task<>();
        try {
            co_await Task<int>();
        } catch (const std::logic_error&) {
            emptyTaskThrew = true;
        }
    });
    scheduler.runAll();
    EXPECT_TRUE(emptyTaskThrew);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 5);
    EXPECT_EQ(error, "boom");
}

TEST_F(AsyncRuntime, WorkerRunsOffTheMainThreadAndResumesOnIt)
{
    QThread* workerThread = nullptr;
    QThread* resumedOn = nullptr;
    int result = 0;
    Task<>::run([&]() -> Async<> {
        result = co_await onWorker([&] {
            workerThread = QThread::currentThread();
            return 42;
        });
        resumedOn = QThread::currentThread();
    });
    // The results are read right after this call, so the test relies on it to wait for the
    // worker's job as well.
    scheduler.runUntilIdle();
    EXPECT_EQ(result, 42);
    EXPECT_NE(workerThread, QThread::currentThread());
    EXPECT_EQ(resumedOn, QThread::currentThread());
}

TEST_F(AsyncRuntime, StreamDeliversInOrderAndEndsOnFinishOrCancel)
{
    AsyncStream<int> stream;
    QList<int> received;
    bool ended = false;
    Task<>::run([&]() -> Async<> {
        while (auto value = co_await stream.next())
            received << *value;
        ended = true;
    });
    stream.yield(1);
    scheduler.runUntilIdle();
    // The consumer is suspended in next() by now, so the first of these values has to wake it from
    // a foreign thread.
    std::thread producer([&] {
        stream.yield(2);
        stream.yield(3);
    });
    producer.join();
    scheduler.runUntilIdle();
    EXPECT_EQ(received, QList<int>({1, 2, 3}));
    // A drained stream is not a finished one: the consumer keeps waiting until finish().
    EXPECT_FALSE(ended);
    stream.finish();
    scheduler.runUntilIdle();
    EXPECT_TRUE(ended);

    AsyncStream<int> other;
    bool otherEnded = false;
    auto consumer = Task<>::run([&]() -> Async<> {
        while (co_await other.next()) {}
        otherEnded = true;
    });
    scheduler.runUntilIdle();
    // This stream is never finished, so the cancel alone must make next() return empty and end the
    // loop.
    consumer.cancel();
    scheduler.runUntilIdle();
    EXPECT_TRUE(otherEnded);
}

// A cancel from another thread can land at any moment of the consumer's suspension. The
// canceller acts when the consumer is about to wait, after a number of spins that varies
// from round to round, so over the rounds it hits every point of the suspension, also the
// moment between publishing the waiter and arming the cancel waker. While it watches for the
// consumer it yields now and then: where both share a core, the consumer would otherwise wait
// out the canceller's whole time slice in every round. The rounds are many, as each is short.
TEST_F(AsyncRuntime, StreamWaiterWakesForACancelFromAnotherThreadAtAnyMoment)
{
    constexpr int rounds = 60000;
    constexpr int spinVariants = 64;
    constexpr int spinsBetweenYields = 256;
    // Both start at -1 so that neither matches round 0 before that round has really got there.
    std::atomic<int> waitingRound = -1;
    std::atomic<int> cancelledRound = -1;
    Task<> consumer;
    std::thread canceller([&] {
        for (int round = 0; round < rounds; ++round) {
            for (int spins = 1; waitingRound.load() != round; ++spins) {
                if (spins % spinsBetweenYields == 0)
                    std::this_thread::yield();
            }
            std::atomic<int> spun = 0;
            // Spins round % 64 + 1 times, so round 130 makes three increments: the old values 0, 1
            // and 2, the last of which ends the loop. Over 60000 rounds each spin count comes up
            // at least 937 times.
            while (spun.fetch_add(1, std::memory_order_relaxed) < round % spinVariants) {}
            // Reading the handle from this thread relies on the handshake: it was assigned before
            // the task could store waitingRound, and the main thread does not replace it until
            // cancelledRound is stored.
            consumer.cancel();
            cancelledRound.store(round);
        }
    });
    int stuck = 0;
    for (int round = 0; round < rounds; ++round) {
        AsyncStream<int> stream;
        bool ended = false;
        consumer = Task<>::run([&, round]() -> Async<> {
            waitingRound.store(round);
            while (co_await stream.next()) {}
            ended = true;
        });
        scheduler.runUntilIdle();
        // The next round overwrites the handle and destroys this round's stream, so the canceller
        // must be done with both the handle and the round first.
        while (cancelledRound.load() != round)
            std::this_thread::yield();
        // The cancel may have come after the first run went idle; this pass lets the consumer take
        // its wake-up.
        scheduler.runUntilIdle();
        if (!ended) {
            ++stuck;
            // A consumer that missed its cancel still refers to this round's locals. Finishing the
            // stream ends it before they go out of scope, and the count goes on.
            stream.finish();
            scheduler.runUntilIdle();
        }
    }
    canceller.join();
    EXPECT_EQ(stuck, 0) << "of " << rounds << " rounds";
}

} // namespace
