/*
 * Reads and replaces the JSON file of one store. Reading runs through readArray, where a failed
 * open, read or parse goes to setAside, which moves the file away and builds the caller's error
 * text. The header's read takes the same way out for an element its decoder refuses. Writing joins
 * the objects into one array and leaves the replacing to FileLocations.
 */
#include "EllowmarchHub/Services/StoreFile.h"

#include "Base/FileLocations.h"
#include "EllowmarchHub/Services/OrderedJsonObject.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

StoreFile::StoreFile(QString path) : path_(std::move(path)) {}

QString StoreFile::defaultPath(const QString& fileName)
{
    const QString folder = FileLocations::appFolder(FileLocations::applicationSupport());
    FileLocations::makePrivateFolder(folder);
    return folder + u'/' + fileName;
}

bool StoreFile::exists() const
{
    return QFileInfo::exists(path_);
}

std::optional<QJsonArray> StoreFile::readArray(QString& error) const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        setAside(file.errorString(), error);
        return std::nullopt;
    }
    const QByteArray contents = file.readAll();
    // readAll returns whatever it got before a failure, so only this check tells a cut-off read
    // from a whole one.
    if (file.error() != QFileDevice::NoError) {
        setAside(file.errorString(), error);
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(contents, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        setAside(QStringLiteral("%1 at byte %2").arg(parseError.errorString()).arg(parseError.offset), error);
        return std::nullopt;
    }
    // A top-level object such as {} parses without error, hence the separate check.
    if (!document.isArray()) {
        setAside(QStringLiteral("The file does not hold a list."), error);
        return std::nullopt;
    }
    return document.array();
}

void StoreFile::setAside(const QString& reason, QString& error) const
{
    const QString kept = FileLocations::moveAside(path_);
    error = kept.isEmpty() ? reason : QStringLiteral("%1 (kept as %2)").arg(reason, QFileInfo(kept).fileName());
}

QString StoreFile::unreadableElement(qsizetype index)
{
    // Counted from one for the reader: index 0 is reported as Entry 1.
    return QStringLiteral("Entry %1 lacks a value or holds one of the wrong type.").arg(index + 1);
}

void StoreFile::removeStaleTemporaryFiles() const
{
    FileLocations::removeStaleTemporaryFiles(path_);
}

bool StoreFile::write(const QList<QByteArray>& objects, QString& error) const
{
    return FileLocations::writePrivateFile(path_, OrderedJsonObject::array(objects), &error);
}
