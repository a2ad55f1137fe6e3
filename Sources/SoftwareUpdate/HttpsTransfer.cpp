/*
 * Streams the body of a GET request into the caller's device and records one final outcome. Data
 * flows from readyRead through drain to the sink; control ends in onFinished, or in finishLater
 * when no reply exists. settle guards outcome_, so whichever cause comes first is the one
 * reported. The network manager and the sink are held by reference and must outlive the transfer.
 */
#include "SoftwareUpdate/HttpsTransfer.h"

#include "NetworkLimits/ReplyWatchdog.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace SoftwareUpdate {

namespace {

constexpr int maximumRedirects = 10;

bool isHttps(const QUrl& url)
{
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

} // namespace

HttpsTransfer::HttpsTransfer(QNetworkAccessManager& network, QUrl url, QIODevice& sink, qint64 maximumBytes,
                             NetworkLimits::TimeLimits limits, QObject* parent)
    : QObject(parent),
      network_(network),
      url_(std::move(url)),
      sink_(sink),
      maximumBytes_(maximumBytes),
      limits_(limits)
{
}

// abort emits finished, so the reply is disconnected first; otherwise onFinished would run on an
// object being destroyed.
HttpsTransfer::~HttpsTransfer()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void HttpsTransfer::start()
{
    // A transfer cancelled before its start has its outcome already and sends no request.
    if (outcome_ != Outcome::running)
        return;
    if (!isHttps(url_)) {
        stop(Outcome::insecure, QStringLiteral("%1 is not an HTTPS address").arg(url_.toDisplayString()));
        return;
    }
    QNetworkRequest request(url_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    reply_ = network_.get(request);
    // Created together with the request, so the time limits cover the wait for the first byte too.
    watchdog_ = new NetworkLimits::ReplyWatchdog(*reply_, limits_);
    // Qt reads ahead of the reader without bound unless told otherwise; the limit on the body
    // is checked as it is read.
    reply_->setReadBufferSize(1 << 20);
    connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        if (!isHttps(target))
            stop(Outcome::insecure,
                 QStringLiteral("redirected to %1, which is not an HTTPS address").arg(target.toDisplayString()));
    });
    connect(reply_, &QNetworkReply::readyRead, this, &HttpsTransfer::drain);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Aborting a reply may still report progress, which must not reach listeners once the
        // outcome is set.
        if (outcome_ == Outcome::running)
            emit progress(received, total);
    });
    connect(reply_, &QNetworkReply::finished, this, &HttpsTransfer::onFinished);
}

void HttpsTransfer::cancel()
{
    stop(Outcome::cancelled);
}

void HttpsTransfer::drain()
{
    if (outcome_ != Outcome::running || !reply_)
        return;
    const QByteArray data = reply_->readAll();
    // The check comes before the write, so the sink never receives more than the limit. With a
    // limit of 100 and 90 received, 10 more bytes pass, while 11 stop the transfer with none of
    // them written.
    if (received_ + data.size() > maximumBytes_) {
        stop(Outcome::tooLarge, QStringLiteral("more than %1 bytes").arg(maximumBytes_));
        return;
    }
    if (sink_.write(data) != data.size()) {
        stop(Outcome::failed, sink_.errorString());
        return;
    }
    received_ += data.size();
}

void HttpsTransfer::onFinished()
{
    // Bytes may still be buffered when the reply finishes. If this last drain fails, its outcome
    // stands and the settle calls below change nothing.
    drain();
    // Without an HTTP status this is 0, which falls outside 200 to 299 and counts as a failure.
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (watchdog_ && watchdog_->breach() != NetworkLimits::ReplyWatchdog::Breach::none)
        settle(Outcome::failed, watchdog_->description());
    else if (reply_->error() == QNetworkReply::InsecureRedirectError)
        settle(Outcome::insecure, reply_->errorString());
    else if (reply_->error() != QNetworkReply::NoError)
        settle(Outcome::failed, reply_->errorString());
    else if (status < 200 || status > 299)
        settle(Outcome::failed, QStringLiteral("the server answered with status %1").arg(status));
    else if (!isHttps(reply_->url()))
        settle(Outcome::insecure, QStringLiteral("%1 is not an HTTPS address").arg(reply_->url().toDisplayString()));
    else
        settle(Outcome::completed);
    // The reply is still emitting its signal here, so it cannot be deleted directly.
    reply_->deleteLater();
    reply_ = nullptr;
    emit finished();
}

void HttpsTransfer::settle(Outcome outcome, const QString& errorString)
{
    if (outcome_ != Outcome::running)
        return;
    outcome_ = outcome;
    errorString_ = errorString;
}

void HttpsTransfer::stop(Outcome outcome, const QString& errorString)
{
    if (outcome_ != Outcome::running)
        return;
    // The outcome is set before the abort, because abort runs onFinished, which would otherwise
    // record the cancelled reply as failed.
    settle(outcome, errorString);
    if (reply_)
        reply_->abort();
    else
        finishLater();
}

void HttpsTransfer::finishLater()
{
    // Queued, so that finished arrives after start or cancel has returned to its caller.
    QMetaObject::invokeMethod(this, &HttpsTransfer::finished, Qt::QueuedConnection);
}

} // namespace SoftwareUpdate
