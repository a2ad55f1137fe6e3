/*
 * Downloads a list of jobs, a few at a time, while run blocks in an event loop of its own. Each
 * transfer that ends makes room for the next pending one. The first error is kept, the queue is
 * dropped and the other transfers are cancelled; run throws that error once none is running.
 */
#include "ModelHub/TransferSession.h"

#include "ModelHub/FileTransfer.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <map>

namespace ModelHub {

namespace {

// The disk a folder is, or will be, on: that of the nearest folder of its path that exists.
QStorageInfo diskOf(const QString& path)
{
    QFileInfo folder(path);
    while (!folder.exists() && !folder.isRoot())
        folder = QFileInfo(folder.absolutePath());
    return QStorageInfo(folder.absoluteFilePath());
}

// In decimal units whatever the user's locale: 1,500,000 bytes give "1.5 MB".
QString dataSize(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace

TransferSession::TransferSession(QList<TransferJob> jobs, qint64 completedBytes, qint64 totalBytes,
                                 NetworkLimits::TimeLimits limits, DownloadOptions options)
    : pending_(std::move(jobs)),
      finishedBytes_(completedBytes),
      totalBytes_(totalBytes),
      limits_(limits),
      options_(std::move(options))
{
}

void TransferSession::run()
{
    // Comes before the observer is added, so a failure here leaves none behind.
    checkFreeSpace();
    QEventLoop loop;
    loop_ = &loop;
    int observer = -1;
    if (options_.cancellation) {
        // Queued, so stopAll runs in the session's thread whichever thread cancels.
        observer = options_.cancellation->addObserver(
            [this] { QMetaObject::invokeMethod(this, &TransferSession::stopAll, Qt::QueuedConnection); });
    }
    reportProgress();
    startNext();
    // With nothing running no transfer would be left to quit the loop, and exec would not return.
    if (!running_.isEmpty())
        loop.exec();
    if (options_.cancellation)
        options_.cancellation->removeObserver(observer);
    loop_ = nullptr;
    // Thrown only here, since exceptions must not pass through Qt's event loop.
    if (error_)
        throw *error_;
}

// A listed size is only a claim of the server: checked before the first byte, so a file that
// cannot fit does not fill the disk first.
void TransferSession::checkFreeSpace() const
{
    struct Need {
        QStorageInfo disk;
        QString folder; // the first staging folder on the disk, to name it
        qint64 bytes = 0;
    };
    std::map<QString, Need> needs; // by the disk's mount point
    for (const TransferJob& job : pending_) {
        const QString folder = QFileInfo(job.stagingPath).absolutePath();
        const QStorageInfo disk = diskOf(folder);
        // Jobs on one disk add up: files of 3 GB and 4 GB need 7 GB together.
        Need& need = needs.try_emplace(disk.rootPath(), Need{disk, folder}).first->second;
        const qint64 staged = QFileInfo(job.stagingPath).size();
        // With 30 of 100 bytes staged, 70 are needed; a staged file longer than the job counts for
        // nothing, and all 100 are.
        need.bytes += staged <= job.size ? job.size - staged : job.size;
    }
    for (const auto& [root, need] : needs) {
        // A disk that Qt cannot describe does not stop the download.
        if (!need.disk.isValid() || need.disk.bytesAvailable() >= need.bytes)
            continue;
        const QString reason =
            QStringLiteral("%1 needed, %2 free").arg(dataSize(need.bytes), dataSize(need.disk.bytesAvailable()));
        throw HubError(HubError::Kind::notEnoughSpace,
                       QStringLiteral("The download does not fit into %1 (%2).").arg(need.folder, reason),
                       {.path = need.folder, .reason = reason});
    }
}

void TransferSession::startNext()
{
    // A limit of 0 or less would start nothing, so at least one transfer runs.
    const int limit = qMax(1, options_.maximumConcurrentDownloads);
    while (!error_ && !pending_.isEmpty() && running_.size() < limit) {
        auto* transfer = new FileTransfer(pending_.takeFirst(), limits_, this);
        running_.append(transfer);
        connect(transfer, &FileTransfer::progressed, this, &TransferSession::reportProgress);
        connect(transfer, &FileTransfer::finished, this, [this, transfer] { transferFinished(transfer); });
        transfer->start();
    }
}

void TransferSession::transferFinished(FileTransfer* transfer)
{
    // Removed before its bytes join finishedBytes_, or reportProgress would count them twice.
    running_.removeOne(transfer);
    if (transfer->error()) {
        // A cancellation caused by an earlier failure does not replace that failure.
        if (!error_)
            error_ = transfer->error();
        stopAll();
    } else {
        finishedBytes_ += transfer->completedBytes();
        reportProgress();
    }
    transfer->deleteLater();
    startNext();
    if (running_.isEmpty() && loop_)
        loop_->quit();
}

// With 500 bytes finished and transfers at 20 and 30, reports 550; an unchanged sum is not
// reported again.
void TransferSession::reportProgress()
{
    if (!options_.progress)
        return;
    qint64 completed = finishedBytes_;
    for (const FileTransfer* transfer : std::as_const(running_))
        completed += transfer->completedBytes();
    if (completed == lastReportedBytes_)
        return;
    lastReportedBytes_ = completed;
    options_.progress(Progress{completed, totalBytes_});
}

void TransferSession::stopAll()
{
    // Set before the transfers are cancelled, so their own errors cannot take its place.
    if (!error_ && options_.cancellation && options_.cancellation->isCancelled())
        error_ = HubError(HubError::Kind::cancelled, QStringLiteral("The download was cancelled."));
    pending_.clear();
    for (FileTransfer* transfer : std::as_const(running_))
        transfer->cancel();
}

} // namespace ModelHub
