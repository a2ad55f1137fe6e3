/*
 * Checks that the first launch to claim a socket path becomes the primary, and that later launches
 * pass it their URL, or a request to reopen, and end. Later launches are played by a second
 * thread, while the test's thread runs the event loop that serves the primary. What the handlers
 * receive is collected in Received. Other tests cover a URL given before any handler is set, a
 * leftover file at the path, and malformed requests.
 */
#include "Platform/Linux/SingleInstanceUrlEvents.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <future>

namespace {

using Claim = SingleInstanceUrlEvents::Claim;

// A later launch: its claim blocks until the primary, served by this thread's event loop,
// has taken the request.
Claim claimFromAnotherLaunch(const QString& path, const QString& url)
{
    // The second launch needs a thread of its own: claiming on this one would block the event loop
    // that has to answer it, and neither side would go on.
    std::future<Claim> claim = std::async(std::launch::async, [&] {
        SingleInstanceUrlEvents later(path, url);
        return later.claim();
    });
    while (claim.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return claim.get();
}

struct Received {
    QStringList urls;
    int reopens = 0;
};

// The handlers keep a reference to received, so it has to stay alive while events are processed.
void record(SingleInstanceUrlEvents& events, Received& received)
{
    events.setUrlHandler([&](const QString& url) { received.urls.append(url); });
    events.setReopenHandler([&] { ++received.reopens; });
}

TEST(SingleInstanceUrlEvents, LaterLaunchesHandTheirUrlOrAReopenToTheFirstAndEnd)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("program.socket");
    SingleInstanceUrlEvents first(path, QString());
    ASSERT_EQ(first.claim(), Claim::primary);
    // No permission for group or others may remain, so only the owner can reach the socket.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFileDevice::Permissions());
    Received received;
    record(first, received);

    EXPECT_EQ(claimFromAnotherLaunch(path, "ellowmarch://hub?tab=settings"), Claim::forwarded);
    EXPECT_EQ(claimFromAnotherLaunch(path, QString()), Claim::forwarded);
    EXPECT_EQ(claimFromAnotherLaunch(path, "ellowmarch://toggle"), Claim::forwarded);
    // The launch without a URL must count as a reopen and add no empty entry to the list.
    QTRY_COMPARE(received.urls, QStringList({"ellowmarch://hub?tab=settings", "ellowmarch://toggle"}));
    QTRY_COMPARE(received.reopens, 1);
}

TEST(SingleInstanceUrlEvents, TheUrlAFirstLaunchWasGivenWaitsForTheHandlerAndComesOnALaterPass)
{
    QTemporaryDir folder;
    SingleInstanceUrlEvents first(folder.filePath("program.socket"), "ellowmarch://onboarding");
    ASSERT_EQ(first.claim(), Claim::primary);
    // A pass of the event loop with no handler set must not lose the URL.
    QCoreApplication::processEvents();

    Received received;
    record(first, received);
    // Setting the handler must not call it on the spot; the URL comes only once the loop runs
    // again.
    EXPECT_TRUE(received.urls.isEmpty());
    QTRY_COMPARE(received.urls, QStringList{"ellowmarch://onboarding"});
    EXPECT_EQ(received.reopens, 0);
}

TEST(SingleInstanceUrlEvents, ASocketFileLeftBehindIsReplaced)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("program.socket");
    // An ordinary file takes the place of the socket. The forwarded claim at the end shows that
    // the new primary really listens there.
    QFile leftover(path);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstanceUrlEvents first(path, QString());
    EXPECT_EQ(first.claim(), Claim::primary);
    EXPECT_EQ(claimFromAnotherLaunch(path, QString()), Claim::forwarded);
}

TEST(SingleInstanceUrlEvents, AnOversizedOrUnfinishedRequestIsDroppedWithItsConnection)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("program.socket");
    SingleInstanceUrlEvents first(path, QString());
    ASSERT_EQ(first.claim(), Claim::primary);
    Received received;
    record(first, received);

    // The first length is one byte over the limit. The second announces 20 bytes while the text
    // sent has 19, so that request never becomes complete.
    for (const quint32 length : {quint32(SingleInstanceUrlEvents::maximumRequestBytes + 1), quint32(20)}) {
        QLocalSocket client;
        client.connectToServer(path);
        ASSERT_TRUE(client.waitForConnected(1000));
        // A request is a four-byte big-endian length followed by the text. All four bytes are
        // overwritten, so they need no initial value.
        QByteArray frame(4, Qt::Uninitialized);
        qToBigEndian(length, frame.data());
        client.write(frame + "ellowmarch://toggle");
        client.flush();
        // The client never closes the connection, so reaching this state means the primary did,
        // within five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 5000);
    }
    // Gives a request wrongly accepted a chance to reach the handlers before they are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.urls.isEmpty());
    EXPECT_EQ(received.reopens, 0);
}

} // namespace
