/*
 * Runs a small HTTP server whose sockets all live on one thread. The constructor queues the setup,
 * starts the thread and blocks until the port is known. Each connection gathers bytes until the
 * headers are complete, then passes one parsed request to the handler, and send writes the answer
 * at once, in timed slices, endlessly or not at all.
 */
#include "ModelHub/Testing/HttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <future>
#include <memory>
#include <optional>

namespace ModelHub {

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    default: return "Status";
    }
}

std::optional<HttpRequest> parseRequest(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3)
        return std::nullopt;
    HttpRequest request{requestLine[0], requestLine[1], {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return request;
}

// Keeps a megabyte queued, as fast as the client reads, until the client gives up.
void sendEndlessly(QTcpSocket* socket, const HttpResponse& response)
{
    // An empty body would never fill the queue, and the loop in refill would not end.
    Q_ASSERT(!response.body.isEmpty());
    socket->write("HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status)
                  + "\r\nConnection: close\r\n\r\n");
    // The queue may pass the mark by part of a body: 300,000 bytes are written four times to reach
    // 1,048,576.
    const auto refill = [socket, body = response.body] {
        while (socket->bytesToWrite() < (1 << 20))
            socket->write(body);
    };
    refill();
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
}

void send(QTcpSocket* socket, const HttpResponse& response)
{
    if (response.silent)
        return;
    if (response.endless) {
        sendEndlessly(socket, response);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // The length is taken before the body is dropped or cut below, so a HEAD answer announces the
    // full size too.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    QByteArray body = response.sendBody ? response.body : QByteArray();
    if (response.breakOffAfter >= 0)
        body.truncate(response.breakOffAfter);
    if (response.sliceBytes <= 0 || body.isEmpty()) {
        socket->write(body);
        // Qt closes the connection only after the queued bytes are written.
        socket->disconnectFromHost();
        return;
    }
    // The timer belongs to the socket and goes with it. A body of 10 bytes in slices of 4 is sent
    // as 4, 4 and 2; the offset is then 12 and the connection closes.
    auto* timer = new QTimer(socket);
    auto offset = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, offset, body, slice = response.sliceBytes] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        socket->write(body.mid(*offset, slice));
        *offset += slice;
        if (*offset >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(response.sliceIntervalMs);
}

} // namespace

// The thread's start, the port's promise and the end's promise are what ThreadSanitizer can
// see of the hand-overs between the threads: Qt's own event queue and QThread::wait use
// futexes of the uninstrumented Qt. So the setup is queued before the thread starts, and the
// stop waits for the thread's last act in a promise as well.
HttpServer::HttpServer(Handler handler) : root_(new QObject)
{
    root_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, root_, &QObject::deleteLater);
    QObject::connect(
        &thread_, &QThread::finished, root_, [this] { finished_.set_value(); }, Qt::DirectConnection);
    std::promise<quint16> listening;
    std::future<quint16> port = listening.get_future();
    // The call waits for the thread's event loop, so the server and its sockets are created on the
    // thread that uses them.
    QMetaObject::invokeMethod(
        root_,
        [this, handler = std::move(handler), listening = std::move(listening)]() mutable {
            auto* server = new QTcpServer(root_);
            server->listen(QHostAddress::LocalHost);
            listening.set_value(server->serverPort());
            QObject::connect(server, &QTcpServer::newConnection, server, [server, handler] {
                // One signal may stand for several waiting connections.
                while (QTcpSocket* socket = server->nextPendingConnection()) {
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, handler] {
                        // A connection gets one answer; whatever arrives later is read and
                        // dropped.
                        if (socket->property("answered").toBool()) {
                            socket->readAll();
                            return;
                        }
                        // The headers may arrive in pieces, so what came before is kept in a
                        // property of the socket.
                        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
                        socket->setProperty("buffer", buffer);
                        const qsizetype end = buffer.indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        socket->setProperty("answered", true);
                        if (const std::optional<HttpRequest> request = parseRequest(buffer.left(end)))
                            send(socket, handler(*request));
                        else
                            socket->disconnectFromHost();
                    });
                }
            });
        },
        Qt::QueuedConnection);
    thread_.start();
    // Blocks until the setup has run, so origin() has its port as soon as the constructor returns.
    port_ = port.get();
}

HttpServer::~HttpServer()
{
    stop();
}

// May be called again: quitting a finished thread does nothing, and both waits then return at
// once.
void HttpServer::stop()
{
    thread_.quit();
    stopped_.wait();
    thread_.wait();
}

QByteArray HttpServer::origin() const
{
    return "http://127.0.0.1:" + QByteArray::number(port_);
}

} // namespace ModelHub
