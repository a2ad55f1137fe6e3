#include "Base/FileLocations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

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

bool fail(QString* error, QString reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

// Qt 6.4's commit renames the new file into place even when the buffered bytes could not
// be written (a full disk leaves an empty or cut-off file where the old one was), and takes
// a write cut short for a success of fewer bytes; either way its error text is often "Unknown
// error". The bytes are flushed and checked before the commit, with errno as the reason. A
// file that is not committed is removed with the QSaveFile, and the old one stays.
bool commit(QSaveFile& file, const QByteArray& contents, QString* error)
{
    errno = 0;
    if (file.write(contents) != contents.size() || !file.flush() || !file.commit())
        return fail(error, errno != 0 ? qt_error_string(errno) : file.errorString());
    return true;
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
    errno = 0;
    if (!QFileInfo::exists(folder) && !makePrivateFolder(folder)) {
        const QString reason = QStringLiteral("Cannot create folder %1").arg(folder);
        return fail(error, errno != 0 ? reason + QStringLiteral(": ") + qt_error_string(errno) : reason);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(privateFilePermissions))
        return fail(error, file.errorString());
    return commit(file, contents, error);
}

bool FileLocations::writeFileAtomically(const QString& path, const QByteArray& contents, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    return commit(file, contents, error);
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
