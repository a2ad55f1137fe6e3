#pragma once

#include "ModelHub/HubError.h"
#include "ModelHub/TransferJob.h"
#include "NetworkLimits/TimeLimits.h"

#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace NetworkLimits {
class ReplyWatchdog;
}

namespace ModelHub {

// Fetches one file into its staging file and installs it once size and checksum match.
// A staging file left by an earlier run is continued with a Range request; a server that
// answers 200 instead of 206 starts it again from the first byte. A transfer that breaks
// off or falls below the time limits after making progress is resumed a few times before it
// fails. The staging file stays for a later run unless its content proved wrong or it could
// not be written (on a full disk it would only keep the disk full).
class FileTransfer : public QObject {
    Q_OBJECT

public:
    FileTransfer(TransferJob job, NetworkLimits::TimeLimits limits, QObject* parent = nullptr);
    ~FileTransfer() override;

    void start();
    // Ends the transfer with HubError::Kind::cancelled; the staging file stays.
    void cancel();

    // Bytes of the file in place so far.
    qint64 completedBytes() const { return completed_; }
    // Set once finished() was emitted and the transfer failed.
    const std::optional<HubError>& error() const { return error_; }

signals:
    void progressed();
    void finished();

private:
    static constexpr int maximumAttempts = 5;

    void openStaging();
    void request();
    void acceptBody();
    void readBody();
    void replyFinished();
    bool retryAfterBreak();
    void restartFromZero();
    void verifyAndInstall();
    void append(const QByteArray& data);
    void failWriting();
    void fail(HubError error);
    void succeed();

    TransferJob job_;
    NetworkLimits::TimeLimits limits_;
    // A manager of its own: one shared by the transfers would queue those beyond six to a host,
    // and a queued request would spend its connection time limit waiting.
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    QPointer<NetworkLimits::ReplyWatchdog> watchdog_;
    QFile staging_;
    QCryptographicHash hash_;
    qint64 completed_ = 0;
    qint64 receivedInAttempt_ = 0;
    int attempts_ = 0;
    bool bodyAccepted_ = false;
    bool cancelled_ = false;
    bool done_ = false;
    std::optional<HubError> error_;
};

} // namespace ModelHub
