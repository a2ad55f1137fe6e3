#pragma once

#include "ModelHub/RepositoryId.h"

#include <QString>
#include <optional>

namespace ModelHub {

// The model hub's standard cache on disk, shared with the other hub clients of the machine:
//     <root>/models--<organisation>--<name>/
//         blobs/<etag>                 file contents, named by SHA-256 or git blob id
//         refs/<revision>              the commit the revision last resolved to
//         snapshots/<commit>/<path>    relative links to the blobs
//     <root>/.locks/models--<organisation>--<name>/<etag>.lock
// A blob gets its final name only once it is complete and verified.
class HubCache {
public:
    explicit HubCache(QString root);

    // $HF_HUB_CACHE, else $HF_HOME/hub, else $XDG_CACHE_HOME/huggingface/hub, else
    // ~/.cache/huggingface/hub.
    static QString defaultRoot();

    QString root() const { return root_; }
    QString repositoryFolder(const RepositoryId& repository) const;
    QString blobPath(const RepositoryId& repository, const QString& etag) const;
    QString stagingPath(const RepositoryId& repository, const QString& etag) const;
    QString lockPath(const RepositoryId& repository, const QString& etag) const;
    QString snapshotFolder(const RepositoryId& repository, const QString& commit) const;

    // The commit a revision stands for without asking the hub: a commit hash as it is,
    // else what refs/<revision> holds.
    std::optional<QString> cachedCommit(const RepositoryId& repository, const QString& revision) const;
    void writeRef(const RepositoryId& repository, const QString& revision, const QString& commit) const;
    // True when the snapshot holds the file and its blob is there.
    bool hasSnapshotFile(const RepositoryId& repository, const QString& commit, const QString& path) const;
    // Points snapshots/<commit>/<path> at the blob, replacing what was there. Fails with
    // HubError::Kind::fileSystem.
    void linkSnapshotFile(const RepositoryId& repository, const QString& commit, const QString& path,
                          const QString& etag) const;

private:
    QString root_;
};

} // namespace ModelHub
