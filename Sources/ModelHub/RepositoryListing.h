#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ModelHub {

// One file of a repository at a commit, as the hub lists it.
struct RepositoryFile {
    QString path; // relative, "/"-separated; checked to stay inside a folder
    qint64 size = 0;
    QString blobId; // the git object id (SHA-1 of the git blob), 40 hex digits
    QString sha256; // the content's SHA-256, for files stored in large-file storage; else empty

    // The file's name among the cache's blobs: its SHA-256 when it has one, else its blob id.
    QString etag() const { return sha256.isEmpty() ? blobId : sha256; }
};

// A repository at one commit: the hub's answer to a listing at a revision.
struct RepositoryListing {
    QString commit; // 40 hex digits
    QList<RepositoryFile> files;

    // From the hub's repository information with blob details. Fails with invalidResponse
    // for an answer that lacks the commit or a file's size and checksum, and with
    // unsafeFileName when any listed name would leave its folder.
    static RepositoryListing fromJson(const QByteArray& json);

    const RepositoryFile* find(const QString& path) const;
};

} // namespace ModelHub
