#pragma once

#include "ModelHub/HubError.h"
#include "ModelHub/TransferJob.h"

#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace ModelHub {

// Fetches one file into its staging file and installs it once size and checksum match.
// A staging file left by an earlier run is continued with a Range request; a server that
// answers 200 instead of 206 starts it again from the first byte. A transfer that breaks
// off after making progress is resumed a few times before it fails. The staging file
// stays for a later run unless its content proved wrong.
class FileTransfer : public QObject {
    Q_OBJECT

public:
    FileTransfer(TransferJob job, QNetworkAccessManager& network, QObject* parent = nullptr);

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
    void fail(HubError error);
    void succeed();

    TransferJob job_;
    QNetworkAccessManager& network_;
    QPointer<QNetworkReply> reply_;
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
