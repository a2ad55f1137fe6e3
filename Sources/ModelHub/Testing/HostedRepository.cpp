/*
 * Derives a repository's commit and its files' checksums as hex text, computed anew at each call,
 * so a changed file list gives a new commit.
 */
#include "ModelHub/Testing/HostedRepository.h"

#include <QCryptographicHash>

namespace ModelHub {

QString HostedRepository::commit() const
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(id.toUtf8());
    for (const File& file : files) {
        hash.addData(file.path.toUtf8());
        hash.addData(file.content);
    }
    return QString::fromLatin1(hash.result().toHex());
}

const HostedRepository::File* HostedRepository::file(const QString& path) const
{
    for (const File& file : files) {
        if (file.path == path)
            return &file;
    }
    return nullptr;
}

QString HostedRepository::gitBlobId(const QByteArray& content)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The content abc is hashed as "blob 3", a zero byte and abc; the zero is appended separately
    // because a C string would end at it.
    hash.addData("blob " + QByteArray::number(content.size()) + QByteArray(1, '\0'));
    hash.addData(content);
    return QString::fromLatin1(hash.result().toHex());
}

QString HostedRepository::sha256(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

} // namespace ModelHub
