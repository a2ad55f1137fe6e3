#include "Base/FileLocations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {
QString xdgFolder(const char* variable, const QString& homeRelative)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == u"/")
        return {};
    return QDir::cleanPath(home + u'/' + homeRelative);
}

bool isAsciiAlphanumeric(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

constexpr auto privateFolderPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr auto privateFilePermissions = QFile::ReadOwner | QFile::WriteOwner;
} // namespace

QString FileLocations::applicationSupport()
{
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString FileLocations::state()
{
    return xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
}

QString FileLocations::config()
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString FileLocations::cache()
{
    return xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString FileLocations::temporary()
{
    return QDir::tempPath();
}

QString FileLocations::appFolder(const QString& base)
{
    return (base.isEmpty() ? temporary() : base) + QStringLiteral("/Ellowmarch");
}

bool FileLocations::makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, privateFolderPermissions);
}

bool FileLocations::writePrivateFile(const QString& path, const QByteArray& contents, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && !makePrivateFolder(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create folder %1").arg(folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(privateFilePermissions)
        || file.write(contents) != contents.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void FileLocations::removeStaleTemporaryFiles(const QString& path)
{
    const QFileInfo target(path);
    const QString prefix = target.fileName() + u'.';
    const QFileInfoList candidates =
        target.dir().entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& candidate : candidates) {
        const QString name = candidate.fileName();
        const QStringView suffix = QStringView(name).mid(prefix.size());
        if (std::all_of(suffix.begin(), suffix.end(), isAsciiAlphanumeric))
            QFile::remove(candidate.filePath());
    }
}

QString FileLocations::moveAside(const QString& path)
{
    const QString target = path + QStringLiteral(".corrupt-")
                           + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    return QFile::rename(path, target) ? target : QString();
}
