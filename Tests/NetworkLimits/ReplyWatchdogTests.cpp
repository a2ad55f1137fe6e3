/*
 * Runs real requests over loopback against peers that each fail in one way, and checks which time
 * limit ends the reply and how the breach is described. The HTTP servers share the test's thread
 * and have no loop of their own: they accept and answer only while fetch() waits and runs the
 * event loop. The full connection queue needs no such help, as the kernel alone keeps that
 * connection from being made.
 */
#include "NetworkLimits/ReplyWatchdog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace NetworkLimits;
using namespace std::chrono_literals;

namespace {

// A server on loopback that answers every request in one hostile way.
class HostileServer {
public:
    enum class Behaviour {
        silent,     // reads the request and never answers
        headerOnly, // sends the header of a long body, then nothing
        drip,       // sends the header, then a byte every 20 ms
    };

    explicit HostileServer(Behaviour behaviour)
    {
        // Without a port given, the system picks a free one, which url() then reads back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, behaviour] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [socket, behaviour] { answer(socket, behaviour); });
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(server_.serverPort())); }

private:
    static void answer(QTcpSocket* socket, Behaviour behaviour)
    {
        // readyRead can fire more than once for one request. The data is read and dropped each
        // time, and the "answered" property keeps a second header out of the body.
        socket->readAll();
        if (behaviour == Behaviour::silent || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
        if (behaviour == Behaviour::drip) {
            // The socket owns the timer, so the dripping ends when the socket is deleted.
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            timer->start(20ms);
        }
    }

    QTcpServer server_;
};

// A listening socket whose queue of connections is full: the kernel drops further attempts
// to connect, as from a host that cannot be reached.
class FullListener {
public:
    FullListener()
    {
        // The port stays zero, so bind picks a free one. getsockname then writes it into address,
        // where both port_ and the filler's connect take it from.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener_, 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Nobody accepts this connection, so it stays in the queue and, with a backlog of 0, fills
        // it. It has to stay open for as long as the url is used.
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(filler_, reinterpret_cast<sockaddr*>(&address), length);
    }
    ~FullListener()
    {
        ::close(filler_);
        ::close(listener_);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(port_)); }

private:
    int listener_ = -1;
    int filler_ = -1;
    quint16 port_ = 0;
};

struct Outcome {
    ReplyWatchdog::Breach breach;
    QString description;
    QNetworkReply::NetworkError error;
};

// Starts the request, attaches a watchdog and runs the event loop until the reply ends. The
// results are returned by value because the reply belongs to the local network manager and is
// deleted with it.
Outcome fetch(const QUrl& url, const TimeLimits& limits)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    const auto* watchdog = new ReplyWatchdog(*reply, limits);
    // The wait is longer than the 10 s limits, so when a small limit fails to act, a long one can
    // still end the reply and show up as the wrong breach.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 20'000)) << "the reply did not end";
    return {watchdog->breach(), watchdog->description(), reply->error()};
}

} // namespace

// Each case makes one limit small and leaves the others long, so a slow machine cannot
// break another limit first.
TEST(ReplyWatchdog, EachLimitEndsTheReplyItGuards)
{
    const auto limits = [](auto change) {
        TimeLimits limits{10s, 10s, 10s, 1, 10s};
        change(limits);
        return limits;
    };
    HostileServer silent(HostileServer::Behaviour::silent);
    HostileServer headerOnly(HostileServer::Behaviour::headerOnly);
    HostileServer drip(HostileServer::Behaviour::drip);
    FullListener unreachable;
    const struct {
        const char* name;
        QUrl url;
        TimeLimits limits;
        ReplyWatchdog::Breach breach;
        // 200 ms is expected as "0.2 seconds" and 1 s as the singular "1 second"; the host appears
        // without its port.
        QString description;
    } cases[] = {
        {"a full connection queue", unreachable.url(), limits([](TimeLimits& l) { l.connect = 200ms; }),
         ReplyWatchdog::Breach::connect, "no connection to 127.0.0.1 within 0.2 seconds"},
        {"a server that never answers", silent.url(), limits([](TimeLimits& l) { l.answer = 200ms; }),
         ReplyWatchdog::Breach::answer, "127.0.0.1 did not answer within 0.2 seconds"},
        {"a body that stops", headerOnly.url(), limits([](TimeLimits& l) { l.stall = 1s; }),
         ReplyWatchdog::Breach::stall, "127.0.0.1 sent nothing for 1 second"},
        {"a byte now and then", drip.url(), limits([](TimeLimits& l) {
             // A byte every 20 ms makes about 50 bytes a second: far below 1000, yet too steady
             // for the stall limit of 10 s, so only the rate can end this reply.
             l.minimumBytesPerSecond = 1000;
             l.rateWindow = 300ms;
         }),
         ReplyWatchdog::Breach::rate, "127.0.0.1 sent fewer than 1000 bytes a second over 0.3 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = fetch(c.url, c.limits);
        EXPECT_EQ(outcome.breach, c.breach);
        EXPECT_EQ(outcome.description, c.description);
        // The reply carries this same error for every limit, so only the watchdog can tell which
        // one was broken.
        EXPECT_EQ(outcome.error, QNetworkReply::OperationCanceledError);
    }
}
