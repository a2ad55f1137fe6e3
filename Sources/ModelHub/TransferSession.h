#pragma once

#include "ModelHub/DownloadOptions.h"
#include "ModelHub/HubError.h"
#include "ModelHub/TransferJob.h"
#include "NetworkLimits/TimeLimits.h"

#include <QList>
#include <QObject>
#include <optional>

class QEventLoop;

namespace ModelHub {

class FileTransfer;

// Runs the file transfers of one request, a limited number at a time, in an event loop of
// the calling thread, and reports their progress as one value weighted by size. The first
// failure stops the others (their staging files stay for a later run).
class TransferSession : public QObject {
    Q_OBJECT

public:
    // completedBytes: what the request found in place already; totalBytes includes it.
    TransferSession(QList<TransferJob> jobs, qint64 completedBytes, qint64 totalBytes, NetworkLimits::TimeLimits limits,
                    DownloadOptions options);

    // Returns when every job has finished; fails with the first error. Fails with
    // notEnoughSpace before the first request when what is still missing does not fit on the
    // disks of the staging files.
    void run();

private:
    void checkFreeSpace() const;
    void startNext();
    void transferFinished(FileTransfer* transfer);
    void reportProgress();
    void stopAll();

    QList<TransferJob> pending_;
    QList<FileTransfer*> running_;
    qint64 finishedBytes_;
    qint64 totalBytes_;
    qint64 lastReportedBytes_ = -1;
    NetworkLimits::TimeLimits limits_;
    DownloadOptions options_;
    QEventLoop* loop_ = nullptr;
    std::optional<HubError> error_;
};

} // namespace ModelHub
