#pragma once

#include "ModelHub/DownloadOptions.h"
#include "ModelHub/FileRequest.h"
#include "ModelHub/HubCache.h"
#include "ModelHub/HubError.h"
#include "ModelHub/RepositoryId.h"
#include "ModelHub/RepositoryListing.h"
#include "NetworkLimits/TimeLimits.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace ModelHub {
struct TransferJob;
}

namespace ModelHub {

// A client of the model hub's HTTP API.
//
// Every operation blocks its calling thread until it is done, running an event loop of its
// own meanwhile: call it from a worker thread, never from the main thread. Several
// operations may run at the same time on different threads. Progress reports come on the
// calling thread; cancellation may come from any thread. Failures are HubError.
//
// Repository ids and revisions are checked before they reach a URL, and file names from
// the hub before they reach a path. Every file is written under a staging name, checked
// for its listed size and checksum (SHA-256 for large files, the git blob id for the
// others) and only then renamed to its final name, so a cancelled or failed download
// leaves no partial file under a final name; its staging file lets the next run continue.
class HubClient {
public:
    // endpoint empty: defaultEndpoint(); cacheRoot empty: HubCache::defaultRoot(). Every
    // request is given up with kind timedOut when it breaks one of the limits.
    explicit HubClient(const QString& endpoint = {}, const QString& cacheRoot = {},
                       NetworkLimits::TimeLimits limits = {});

    // $HF_ENDPOINT, else the public hub.
    static QString defaultEndpoint();

    QString endpoint() const { return endpoint_; }
    const HubCache& cache() const { return cache_; }

    // A listing larger than this is refused as invalidResponse.
    static constexpr qint64 maximumListingBytes = 16 << 20;

    // The repository's files at a revision (branch, tag or commit).
    RepositoryListing listing(const QString& repository, const QString& revision,
                              const std::shared_ptr<Cancellation>& cancellation = {}) const;

    // Brings the repository's files that match the glob patterns (all files for an empty
    // list) at the revision into the standard cache and returns the snapshot folder,
    // snapshots/<commit>. Files already in the cache are not downloaded again. When the hub
    // cannot be reached, is too slow or fails with a server error, a snapshot of the revision
    // already in the cache is returned. Fails with notEnoughSpace before any file is fetched
    // when the files do not fit on the disk.
    QString snapshot(const QString& repository, const QString& revision, const QStringList& patterns,
                     const DownloadOptions& options = {}) const;

    // Downloads the named files of the repository at the revision into the folder (created
    // when missing), keeping their relative paths, and returns their paths. A file already
    // there with its listed size is kept. Fails with notEnoughSpace as snapshot does.
    QStringList download(const QString& repository, const QString& revision, const QList<FileRequest>& files,
                         const QString& folder, const DownloadOptions& options = {}) const;

private:
    struct Checked {
        RepositoryId repository;
        QString revision;
    };
    struct Plan;

    Checked check(const QString& repository, const QString& revision) const;
    RepositoryListing fetchListing(const Checked& checked, Cancellation* cancellation) const;
    QUrl fileUrl(const Checked& checked, const QString& commit, const QString& path) const;
    TransferJob transferJob(const Checked& checked, const QString& commit, const RepositoryFile& file,
                            const QString& stagingPath, std::function<void()> install) const;
    // The snapshot of the revision already in the cache, when the hub could not be
    // reached; otherwise the error again.
    QString cachedSnapshot(const Checked& checked, const HubError& error) const;
    Plan planSnapshot(const Checked& checked, const RepositoryListing& listing, const QStringList& patterns,
                      const Cancellation* cancellation) const;
    QList<RepositoryFile> requestedFiles(const Checked& checked, const RepositoryListing& listing,
                                         const QList<FileRequest>& files) const;

    QString endpoint_;
    HubCache cache_;
    NetworkLimits::TimeLimits limits_;
};

} // namespace ModelHub
