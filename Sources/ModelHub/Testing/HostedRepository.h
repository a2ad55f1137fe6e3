#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ModelHub {

// A repository that the loopback hub serves.
struct HostedRepository {
    struct File {
        QString path; // listed as it stands, hostile names included
        QByteArray content;
        // Large files are listed with their SHA-256 and served by the storage host after a
        // redirect; the others are served by the hub itself and identified by their blob id.
        bool largeFile = true;
        // The size the listing gives instead of the content's, as a hostile hub might; -1: the content's.
        qint64 listedSize = -1;
    };

    QString id; // "organisation/name"
    QList<File> files;
    QStringList branches = {QStringLiteral("main")};
    bool gated = false; // listed, but its files are refused as gated

    // 40 hex digits derived from the id and the files.
    QString commit() const;
    const File* file(const QString& path) const;

    // The git blob id of a content: SHA-1 of "blob <size>\0" and the content.
    static QString gitBlobId(const QByteArray& content);
    static QString sha256(const QByteArray& content);
};

} // namespace ModelHub
