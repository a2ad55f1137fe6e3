/*
 * Runs one HTTP request as a blocking call. The request starts at once, a local event loop
 * collects the body piece by piece, and the loop ends when the reply finishes or is aborted by the
 * size limit or a cancellation. Only then is the outcome judged, so errors are thrown from the
 * calling function and not from inside a signal handler.
 */
#include "ModelHub/NetworkAccess.h"

#include "ModelHub/Cancellation.h"
#include "ModelHub/ReplyErrors.h"
#include "NetworkLimits/ReplyWatchdog.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>

namespace ModelHub::NetworkAccess {

namespace {

class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        const QString host = query.peerHostName();
        // A host name that is not an address parses to a null QHostAddress, which is no loopback,
        // so it goes on to the system's proxy settings.
        if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

} // namespace

std::unique_ptr<QNetworkAccessManager> makeManager()
{
    auto network = std::make_unique<QNetworkAccessManager>();
    // The manager takes ownership of the factory.
    network->setProxyFactory(new SystemProxyFactory);
    return network;
}

QByteArray fetch(QNetworkAccessManager& network, const QNetworkRequest& request, const RequestSubject& subject,
                 const NetworkLimits::TimeLimits& limits, qint64 maximumBytes, Cancellation* cancellation)
{
    QEventLoop loop;
    QNetworkReply* reply = network.get(request);
    // As a child of the loop, the reply is deleted on every way out, thrown errors included, and
    // before the caller's network manager can go.
    reply->setParent(&loop);
    const auto* watchdog = new NetworkLimits::ReplyWatchdog(*reply, limits);
    // Read as it arrives, with Qt holding at most a megabyte more, so an endless body ends at
    // the limit: without a read buffer size, Qt reads ahead of the reader without bound.
    reply->setReadBufferSize(1 << 20);
    QByteArray body;
    bool tooLarge = false;
    const auto read = [&] {
        if (tooLarge)
            return;
        body += reply->readAll();
        // A body of exactly maximumBytes still passes. The flag is set before abort(), which emits
        // finished and so ends the loop.
        if (body.size() > maximumBytes) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, read);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    int observer = -1;
    if (cancellation) {
        // Cancellation may come from another thread, so the abort is queued to the reply's own
        // thread.
        observer = cancellation->addObserver(
            [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); });
    }
    // A quit() before exec() has no effect, so waiting for a reply that is already finished would
    // never end.
    if (!reply->isFinished())
        loop.exec();
    if (cancellation)
        cancellation->removeObserver(observer);
    // Takes what arrived after the last readyRead; this can still exceed the limit.
    read();
    // An aborted reply also carries an error, so the causes known here come first; otherwise
    // errorFor would report them as a network failure. A cancellation wins even over a complete
    // body.
    if (cancellation && cancellation->isCancelled())
        throw HubError(HubError::Kind::cancelled, QStringLiteral("The download was cancelled."));
    if (tooLarge)
        throw ReplyErrors::tooLarge(subject, maximumBytes);
    if (watchdog->breach() != NetworkLimits::ReplyWatchdog::Breach::none)
        throw ReplyErrors::timedOut(subject, *watchdog);
    if (reply->error() != QNetworkReply::NoError)
        throw ReplyErrors::errorFor(*reply, subject);
    return body;
}

} // namespace ModelHub::NetworkAccess
