#include "ModelHub/TransferSession.h"

#include "ModelHub/FileTransfer.h"

#include <QEventLoop>

namespace ModelHub {

TransferSession::TransferSession(QNetworkAccessManager& network, QList<TransferJob> jobs, qint64 completedBytes,
                                 qint64 totalBytes, DownloadOptions options)
    : network_(network),
      pending_(std::move(jobs)),
      finishedBytes_(completedBytes),
      totalBytes_(totalBytes),
      options_(std::move(options))
{
}

void TransferSession::run()
{
    QEventLoop loop;
    loop_ = &loop;
    int observer = -1;
    if (options_.cancellation) {
        observer = options_.cancellation->addObserver(
            [this] { QMetaObject::invokeMethod(this, &TransferSession::stopAll, Qt::QueuedConnection); });
    }
    reportProgress();
    startNext();
    if (!running_.isEmpty())
        loop.exec();
    if (options_.cancellation)
        options_.cancellation->removeObserver(observer);
    loop_ = nullptr;
    if (error_)
        throw *error_;
}

void TransferSession::startNext()
{
    const int limit = qMax(1, options_.maximumConcurrentDownloads);
    while (!error_ && !pending_.isEmpty() && running_.size() < limit) {
        auto* transfer = new FileTransfer(pending_.takeFirst(), network_, this);
        running_.append(transfer);
        connect(transfer, &FileTransfer::progressed, this, &TransferSession::reportProgress);
        connect(transfer, &FileTransfer::finished, this, [this, transfer] { transferFinished(transfer); });
        transfer->start();
    }
}

void TransferSession::transferFinished(FileTransfer* transfer)
{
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
    if (!error_ && options_.cancellation && options_.cancellation->isCancelled())
        error_ = HubError(HubError::Kind::cancelled, QStringLiteral("The download was cancelled."));
    pending_.clear();
    for (FileTransfer* transfer : std::as_const(running_))
        transfer->cancel();
}

} // namespace ModelHub
