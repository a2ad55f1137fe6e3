#include "Platform/Linux/SingleInstanceUrlEvents.h"

#include "Base/BuildInfo.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

namespace {

constexpr int connectTimeoutMs = 1000;
// How long a later launch waits for the running program to take its request, and how long
// the running program waits for a connected launch to send one.
constexpr int requestTimeoutMs = 3000;
// How long a launch waits for another that is claiming at the same moment.
constexpr int lockTimeoutMs = 5000;
constexpr qsizetype lengthBytes = 4;

QByteArray framed(const QString& request)
{
    const QByteArray text = request.toUtf8();
    QByteArray frame(lengthBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(text.size()), frame.data());
    return frame + text;
}

} // namespace

SingleInstanceUrlEvents::SingleInstanceUrlEvents(QString socketPath, QString launchUrl)
    : socketPath_(std::move(socketPath)), launchUrl_(std::move(launchUrl))
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstanceUrlEvents::acceptConnection);
}

SingleInstanceUrlEvents::Claim SingleInstanceUrlEvents::claim()
{
    if (!socketPath_.isEmpty()) {
        // Without the lock (a launch that hangs while holding it) this one goes on regardless.
        QLockFile lock(socketPath_ + QStringLiteral(".lock"));
        lock.tryLock(lockTimeoutMs);
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        if (probe.waitForConnected(connectTimeoutMs)) {
            probe.disconnectFromServer();
            return forward(launchUrl_) ? Claim::forwarded : Claim::failed;
        }
        if (!listen())
            qWarning("Cannot listen on %s: %s; later launches will run beside this one", qPrintable(socketPath_),
                     qPrintable(server_.errorString()));
    }
    if (!launchUrl_.isEmpty())
        pendingUrls_.append(launchUrl_);
    return Claim::primary;
}

bool SingleInstanceUrlEvents::forward(const QString& request)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    socket.write(framed(request));
    if (!socket.waitForBytesWritten(requestTimeoutMs))
        return false;
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(requestTimeoutMs);
}

bool SingleInstanceUrlEvents::listen()
{
    // A socket file left behind by a program that ended without removing it answers no one.
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(socketPath_);
}

void SingleInstanceUrlEvents::acceptConnection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
        readRequest(socket);
    }
}

void SingleInstanceUrlEvents::readRequest(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < lengthBytes)
        return;
    const QByteArray header = socket->peek(lengthBytes);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    if (length > maximumRequestBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < lengthBytes + qsizetype{length})
        return;
    socket->skip(lengthBytes);
    receive(QString::fromUtf8(socket->read(length)));
    socket->disconnectFromServer();
}

void SingleInstanceUrlEvents::receive(const QString& request)
{
    if (request.isEmpty())
        pendingReopen_ = true;
    else
        pendingUrls_.append(request);
    QMetaObject::invokeMethod(this, &SingleInstanceUrlEvents::deliverPending, Qt::QueuedConnection);
}

void SingleInstanceUrlEvents::setUrlHandler(UrlHandler handler)
{
    urlHandler_ = std::move(handler);
    QMetaObject::invokeMethod(this, &SingleInstanceUrlEvents::deliverPending, Qt::QueuedConnection);
}

void SingleInstanceUrlEvents::setReopenHandler(ReopenHandler handler)
{
    reopenHandler_ = std::move(handler);
    QMetaObject::invokeMethod(this, &SingleInstanceUrlEvents::deliverPending, Qt::QueuedConnection);
}

// The empty text would stand for a reopen.
void SingleInstanceUrlEvents::post(const QString& url)
{
    if (!url.isEmpty())
        receive(url);
}

// One request at a time, taken off the queue before its handler runs: a handler that runs
// a nested event loop (a modal dialog) sees later requests delivered from inside it.
void SingleInstanceUrlEvents::deliverPending()
{
    while (urlHandler_ && !pendingUrls_.isEmpty()) {
        const QString url = pendingUrls_.takeFirst();
        urlHandler_(url);
    }
    if (reopenHandler_ && pendingReopen_) {
        pendingReopen_ = false;
        reopenHandler_();
    }
}

QString SingleInstanceUrlEvents::defaultSocketPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QString::fromUtf8(BuildInfo::bundleIdentifier) + QStringLiteral(".socket"));
}

QString SingleInstanceUrlEvents::launchUrl(const QStringList& arguments)
{
    return arguments.value(1);
}
