/*
 * Downloads one file over HTTP into a staging file, hashing the bytes as they arrive, and installs
 * it when the checksum matches. start() hashes what an earlier run left and then requests the
 * rest; readBody() appends each piece, and replyFinished() decides between another attempt,
 * failure and verification. The staging file, hash_ and completed_ must always describe the same
 * bytes, so they are reset and advanced together. Every path ends in fail() or succeed(), which
 * set done_ and queue finished().
 */
#include "ModelHub/FileTransfer.h"

#include "ModelHub/NetworkAccess.h"
#include "ModelHub/ReplyErrors.h"
#include "NetworkLimits/ReplyWatchdog.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace ModelHub {

namespace {

// 4 << 20 is 4194304 bytes, so rehashing a staging file of several gigabytes needs only 4 MiB of
// memory at a time.
constexpr qint64 hashChunk = 4 << 20;

// The first byte of a 206 answer, from "Content-Range: bytes <first>-<last>/<size>".
qint64 rangeStart(const QByteArray& contentRange)
{
    if (!contentRange.startsWith("bytes "))
        return -1;
    // For "bytes 500-999/1000" the dash is at index 9, so the three characters from index 6 give
    // 500. Text that is no number gives -1, which never equals completed_.
    const qsizetype dash = contentRange.indexOf('-');
    bool ok = false;
    const qint64 first = contentRange.mid(6, dash - 6).trimmed().toLongLong(&ok);
    return ok ? first : -1;
}

// Writes all of the data; a short write is followed by another, which fails with the reason.
bool writeAll(QFile& file, const QByteArray& data)
{
    for (qint64 written = 0; written < data.size();) {
        const qint64 count = file.write(data.constData() + written, data.size() - written);
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

} // namespace

// Without a SHA-256 the file is checked against its git blob id, which is a SHA-1. The choice
// reads job_, not the moved-from parameter, and so relies on job_ being declared before hash_.
FileTransfer::FileTransfer(TransferJob job, NetworkLimits::TimeLimits limits, QObject* parent)
    : QObject(parent),
      job_(std::move(job)),
      limits_(limits),
      network_(NetworkAccess::makeManager()),
      hash_(job_.sha256.isEmpty() ? QCryptographicHash::Sha1 : QCryptographicHash::Sha256)
{
}

FileTransfer::~FileTransfer() = default;

void FileTransfer::start()
{
    openStaging();
    if (done_)
        return;
    // A staging file that is already full needs no request, only the check. An empty file also
    // takes this way, as 0 equals 0.
    if (completed_ == job_.size)
        verifyAndInstall();
    else
        request();
}

void FileTransfer::cancel()
{
    if (done_)
        return;
    cancelled_ = true;
    // Aborting makes the reply finish, and replyFinished() then reports the cancellation because
    // cancelled_ is already set. With no reply running, nothing else would end the transfer, so it
    // fails here.
    if (reply_)
        reply_->abort();
    else
        fail(HubError(HubError::Kind::cancelled, QStringLiteral("The download was cancelled.")));
}

void FileTransfer::openStaging()
{
    QDir().mkpath(QFileInfo(job_.stagingPath).path());
    staging_.setFileName(job_.stagingPath);
    // Unbuffered, so a full disk fails the write that hits it, not a later flush.
    if (!staging_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        fail(HubError(HubError::Kind::fileSystem,
                      QStringLiteral("Could not write %1: %2.").arg(job_.stagingPath, staging_.errorString()),
                      {.subject = job_.subject, .path = job_.stagingPath, .reason = staging_.errorString()}));
        return;
    }
    // More bytes than the whole file has cannot be the start of it, so the content is dropped
    // before hashing.
    if (staging_.size() > job_.size)
        staging_.resize(0);
    // completed_ is still 0 here, so this keeps the staged bytes and only rewinds the file and
    // prepares the hash.
    restartFromZero();
    // Continuing a staging file needs the hash of what it already holds.
    while (!staging_.atEnd()) {
        const QByteArray chunk = staging_.read(hashChunk);
        if (chunk.isEmpty())
            break;
        hash_.addData(chunk);
        completed_ += chunk.size();
    }
}

// Empties the hash (and the staging file when it holds data) for a transfer from byte 0.
void FileTransfer::restartFromZero()
{
    if (completed_ > 0)
        staging_.resize(0);
    staging_.seek(0);
    completed_ = 0;
    hash_.reset();
    // A git blob id covers a header before the content: for a file of 12 bytes, "blob 12" and a
    // zero byte. It has to enter the hash before any file data.
    if (job_.sha256.isEmpty())
        hash_.addData(QByteArray("blob ") + QByteArray::number(job_.size) + QByteArray(1, '\0'));
}

void FileTransfer::request()
{
    ++attempts_;
    receivedInAttempt_ = 0;
    bodyAccepted_ = false;
    QNetworkRequest request(job_.url);
    // Asks for the bytes uncompressed, since the Range offset, the listed size and the checksum
    // all refer to the file itself.
    request.setRawHeader("Accept-Encoding", "identity");
    // With 400 bytes staged the header is "bytes=400-", which asks for everything from the 401st
    // byte on.
    if (completed_ > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(completed_) + '-');
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = network_->get(request);
    watchdog_ = new NetworkLimits::ReplyWatchdog(*reply_, limits_);
    connect(reply_, &QNetworkReply::readyRead, this, &FileTransfer::readBody);
    connect(reply_, &QNetworkReply::finished, this, &FileTransfer::replyFinished);
}

// Decides at the first piece of the body whether it continues the staging file.
void FileTransfer::acceptBody()
{
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Appending is right only when the range starts exactly where the staging file ends. A 206
    // with another start stays unaccepted, and replyFinished() then asks again from byte 0.
    if (status == 206 && rangeStart(reply_->rawHeader("Content-Range")) == completed_) {
        bodyAccepted_ = true;
    } else if (status == 200 || status == 206) {
        // The whole file (the server ignored the Range), or a range we did not ask for.
        if (status == 206)
            return;
        restartFromZero();
        bodyAccepted_ = true;
    }
}

void FileTransfer::readBody()
{
    if (!bodyAccepted_)
        acceptBody();
    // The data is read even when it was not accepted, so an error page or a wrong range is
    // discarded and never reaches the staging file.
    const QByteArray data = reply_->readAll();
    if (bodyAccepted_ && !done_)
        append(data);
}

void FileTransfer::append(const QByteArray& data)
{
    // Checked before writing, so the staging file never grows past the listed size: with 900 of
    // 1000 bytes in place, a piece of 150 fails.
    if (completed_ + data.size() > job_.size) {
        staging_.close();
        QFile::remove(job_.stagingPath);
        fail(
            HubError(HubError::Kind::integrity,
                     QStringLiteral("The download of %1 is larger than the model hub lists it.").arg(job_.subject.file),
                     {.subject = job_.subject}));
        return;
    }
    if (!writeAll(staging_, data)) {
        failWriting();
        return;
    }
    hash_.addData(data);
    completed_ += data.size();
    receivedInAttempt_ += data.size();
    emit progressed();
}

// The part already written is removed: on a full disk it would keep the disk full, and the
// next run fetches the file again.
void FileTransfer::failWriting()
{
    // The error and its text are read first because remove() resets them.
    const bool diskFull = staging_.error() == QFileDevice::ResourceError;
    const QString reason = staging_.errorString();
    staging_.remove();
    if (diskFull) {
        const QString folder = QFileInfo(job_.stagingPath).path();
        fail(HubError(HubError::Kind::notEnoughSpace,
                      QStringLiteral("The disk is full: %1 could not be written (%2).").arg(job_.stagingPath, reason),
                      {.subject = job_.subject, .path = folder, .reason = reason}));
    } else {
        fail(HubError(HubError::Kind::fileSystem,
                      QStringLiteral("Could not write %1: %2.").arg(job_.stagingPath, reason),
                      {.subject = job_.subject, .path = job_.stagingPath, .reason = reason}));
    }
}

void FileTransfer::replyFinished()
{
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    if (done_)
        return;
    // An aborted reply also carries an error, so cancellation is tested before the reply's error,
    // and a breached time limit likewise, to report the real cause.
    if (cancelled_) {
        fail(HubError(HubError::Kind::cancelled, QStringLiteral("The download was cancelled.")));
        return;
    }
    if (watchdog_ && watchdog_->breach() != NetworkLimits::ReplyWatchdog::Breach::none) {
        if (!retryAfterBreak())
            fail(ReplyErrors::timedOut(job_.subject, *watchdog_));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        // 416 means the server cannot serve the requested range, so the staged bytes are given up
        // and the whole file is requested.
        if (status == 416 && completed_ > 0 && attempts_ < maximumAttempts) {
            restartFromZero();
            request();
        } else if (status >= 400 || !retryAfterBreak()) {
            fail(ReplyErrors::errorFor(*reply, job_.subject));
        }
        return;
    }
    if (!bodyAccepted_ && completed_ < job_.size) {
        if (status == 206 && attempts_ < maximumAttempts) {
            restartFromZero();
            request();
            return;
        }
        fail(ReplyErrors::errorFor(*reply, job_.subject));
        return;
    }
    // The reply ended without an error but short of the listed size. With 700 of 1000 bytes in
    // place the next attempt continues at "bytes=700-".
    if (completed_ < job_.size) {
        if (!retryAfterBreak()) {
            fail(HubError(HubError::Kind::network,
                          QStringLiteral("The download of %1 broke off before its end.").arg(job_.subject.file),
                          {.subject = job_.subject, .httpStatus = status}));
        }
        return;
    }
    verifyAndInstall();
}

bool FileTransfer::retryAfterBreak()
{
    // An attempt that brought no bytes is not repeated, so a dead server fails at once instead of
    // using up all attempts.
    if (receivedInAttempt_ == 0 || attempts_ >= maximumAttempts)
        return false;
    request();
    return true;
}

void FileTransfer::verifyAndInstall()
{
    const QString expected = job_.sha256.isEmpty() ? job_.gitBlobId : job_.sha256;
    const bool intact = staging_.flush() && QString::fromLatin1(hash_.result().toHex()) == expected;
    // Closed before install() runs, because that moves the staging file to its final name.
    staging_.close();
    if (!intact) {
        QFile::remove(job_.stagingPath);
        fail(HubError(HubError::Kind::integrity,
                      QStringLiteral("The download of %1 does not match its checksum.").arg(job_.subject.file),
                      {.subject = job_.subject}));
        return;
    }
    try {
        job_.install();
    } catch (const HubError& error) {
        fail(error);
        return;
    }
    succeed();
}

void FileTransfer::fail(HubError error)
{
    if (done_)
        return;
    done_ = true;
    error_ = std::move(error);
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        // Disconnected before abort(), whose finished signal would otherwise run replyFinished()
        // for a transfer that is already over.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // An empty staging file holds nothing worth continuing.
    if (staging_.isOpen() && staging_.size() == 0)
        staging_.remove();
    staging_.close();
    // Queued, so the receiver runs after the current call has returned, even when start() itself
    // fails.
    QMetaObject::invokeMethod(this, &FileTransfer::finished, Qt::QueuedConnection);
}

void FileTransfer::succeed()
{
    done_ = true;
    completed_ = job_.size;
    QMetaObject::invokeMethod(this, &FileTransfer::finished, Qt::QueuedConnection);
}

} // namespace ModelHub
