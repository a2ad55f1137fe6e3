#pragma once

#include "NetworkLimits/TimeLimits.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace NetworkLimits {
class ReplyWatchdog;
}

namespace SoftwareUpdate {

// Fetches one address into a device, over HTTPS only: a plain HTTP address is refused
// before any connection, and so is a redirect that leaves HTTPS. The body may not grow
// beyond a limit, and a server that breaks a time limit fails the transfer. Emits
// finished() exactly once, also when refused or cancelled; lives on the thread of its
// network manager.
class HttpsTransfer : public QObject {
    Q_OBJECT

public:
    enum class Outcome { running, completed, insecure, tooLarge, failed, cancelled };

    HttpsTransfer(QNetworkAccessManager& network, QUrl url, QIODevice& sink, qint64 maximumBytes,
                  NetworkLimits::TimeLimits limits, QObject* parent = nullptr);
    ~HttpsTransfer() override;

    void start();
    void cancel();

    Outcome outcome() const { return outcome_; }
    // What went wrong, for failed and insecure transfers.
    const QString& errorString() const { return errorString_; }

signals:
    // Bytes received so far and the size the server announced (-1 when it announced none).
    void progress(qint64 received, qint64 total);
    void finished();

private:
    void drain();
    void onFinished();
    // The first outcome stays.
    void settle(Outcome outcome, const QString& errorString = {});
    void stop(Outcome outcome, const QString& errorString = {});
    void finishLater();

    QNetworkAccessManager& network_;
    QUrl url_;
    QIODevice& sink_;
    qint64 maximumBytes_;
    NetworkLimits::TimeLimits limits_;
    qint64 received_ = 0;
    QPointer<QNetworkReply> reply_;
    QPointer<NetworkLimits::ReplyWatchdog> watchdog_;
    Outcome outcome_ = Outcome::running;
    QString errorString_;
};

} // namespace SoftwareUpdate
