/*
 * Raises real signals in the test process and checks that the watcher reports them in order and
 * not before the event loop runs, and that the default handlers are back once it is destroyed.
 */
#include "EllowmarchApp/UnixSignalWatcher.h"

#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace {

void (*currentHandler(int signalNumber))(int)
{
    struct sigaction action = {};
    // With a null new action, sigaction changes nothing and just reads the current one.
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

TEST(UnixSignalWatcherTest, DeliversEachSignalOnTheEventLoopAndRestoresTheHandlersAfterwards)
{
    {
        UnixSignalWatcher watcher({SIGTERM, SIGINT});
        QSignalSpy received(&watcher, &UnixSignalWatcher::signalReceived);

        raise(SIGINT);
        raise(SIGTERM);
        raise(SIGINT);
        EXPECT_TRUE(received.isEmpty()) << "delivered inside the handler, not on the event loop";

        for (int i = 0; i < 50 && received.size() < 3; ++i)
            received.wait(100);
        ASSERT_EQ(received.size(), 3);
        EXPECT_EQ(received[0][0].toInt(), SIGINT);
        EXPECT_EQ(received[1][0].toInt(), SIGTERM);
        EXPECT_EQ(received[2][0].toInt(), SIGINT);
    }
    EXPECT_EQ(currentHandler(SIGTERM), SIG_DFL);
    EXPECT_EQ(currentHandler(SIGINT), SIG_DFL);
}

} // namespace
