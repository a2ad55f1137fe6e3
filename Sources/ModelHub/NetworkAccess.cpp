#include "ModelHub/NetworkAccess.h"

#include "ModelHub/Cancellation.h"
#include "ModelHub/ReplyErrors.h"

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
        if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

} // namespace

std::unique_ptr<QNetworkAccessManager> makeManager()
{
    auto network = std::make_unique<QNetworkAccessManager>();
    network->setProxyFactory(new SystemProxyFactory);
    return network;
}

QByteArray fetch(QNetworkAccessManager& network, const QNetworkRequest& request, const RequestSubject& subject,
                 Cancellation* cancellation)
{
    QEventLoop loop;
    QNetworkReply* reply = network.get(request);
    reply->setParent(&loop);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    int observer = -1;
    if (cancellation) {
        observer = cancellation->addObserver(
            [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); });
    }
    if (!reply->isFinished())
        loop.exec();
    if (cancellation)
        cancellation->removeObserver(observer);
    if (cancellation && cancellation->isCancelled())
        throw HubError(HubError::Kind::cancelled, QStringLiteral("The download was cancelled."));
    if (reply->error() != QNetworkReply::NoError)
        throw ReplyErrors::errorFor(*reply, subject);
    return reply->readAll();
}

} // namespace ModelHub::NetworkAccess
