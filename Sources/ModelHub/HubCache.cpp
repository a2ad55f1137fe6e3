/*
 * Maps repositories, revisions and etags to paths in the shared cache, and writes its refs and
 * snapshot links. The path methods only build strings; writeRef() and linkSnapshotFile() change
 * the disk. Both put the new entry in place by renaming, so that other clients reading the cache
 * see the old entry or the new one, never half of one.
 */
#include "ModelHub/HubCache.h"

#include "ModelHub/HubError.h"
#include "ModelHub/PathRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace ModelHub {

namespace {

// Qt does not expand a tilde, so "~/models" becomes the home folder plus "/models"; mid(1) keeps
// the slash. An unset variable gives an empty string, which the caller treats like one set to
// nothing.
QString environmentPath(const char* name)
{
    QString value = qEnvironmentVariable(name);
    if (value.startsWith(QLatin1String("~/")))
        value = QDir::homePath() + value.mid(1);
    return value;
}

} // namespace

// cleanPath drops a trailing slash, so the paths built with "/" after the root hold no double one.
HubCache::HubCache(QString root) : root_(QDir::cleanPath(std::move(root))) {}

QString HubCache::defaultRoot()
{
    if (const QString hubCache = environmentPath("HF_HUB_CACHE"); !hubCache.isEmpty())
        return hubCache;
    QString home = environmentPath("HF_HOME");
    if (home.isEmpty()) {
        QString cacheHome = environmentPath("XDG_CACHE_HOME");
        if (cacheHome.isEmpty())
            cacheHome = QDir::homePath() + QLatin1String("/.cache");
        home = cacheHome + QLatin1String("/huggingface");
    }
    // With HF_HOME set to /data the result is /data/hub, whereas HF_HUB_CACHE is returned above
    // without any suffix.
    return home + QLatin1String("/hub");
}

QString HubCache::repositoryFolder(const RepositoryId& repository) const
{
    return root_ + u'/' + repository.cacheFolderName();
}

QString HubCache::blobPath(const RepositoryId& repository, const QString& etag) const
{
    return repositoryFolder(repository) + QLatin1String("/blobs/") + etag;
}

QString HubCache::stagingPath(const RepositoryId& repository, const QString& etag) const
{
    // Lies beside the blob, so giving the finished file its final name is a rename within one
    // folder.
    return blobPath(repository, etag) + QLatin1String(".incomplete");
}

QString HubCache::lockPath(const RepositoryId& repository, const QString& etag) const
{
    return root_ + QLatin1String("/.locks/") + repository.cacheFolderName() + u'/' + etag + QLatin1String(".lock");
}

QString HubCache::snapshotFolder(const RepositoryId& repository, const QString& commit) const
{
    return repositoryFolder(repository) + QLatin1String("/snapshots/") + commit;
}

std::optional<QString> HubCache::cachedCommit(const RepositoryId& repository, const QString& revision) const
{
    if (PathRules::isCommitHash(revision))
        return revision;
    QFile ref(repositoryFolder(repository) + QLatin1String("/refs/") + revision);
    if (!ref.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The ref file comes from disk and may have been written by another client, so only 64 bytes
    // are read, a line end is trimmed, and anything that is no commit hash counts as no ref.
    const QString commit = QString::fromLatin1(ref.read(64)).trimmed();
    if (!PathRules::isCommitHash(commit))
        return std::nullopt;
    return commit;
}

void HubCache::writeRef(const RepositoryId& repository, const QString& revision, const QString& commit) const
{
    // A commit hash needs no ref, since cachedCommit() returns it as it is.
    if (revision == commit)
        return;
    const QString path = repositoryFolder(repository) + QLatin1String("/refs/") + revision;
    // A revision may contain slashes, in which case the ref lies in subfolders of refs.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    const QByteArray contents = commit.toLatin1();
    // Qt 6.4's commit renames the file into place even when its buffered bytes could not be
    // written, so they are flushed and checked first.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.flush()
        || !file.commit()) {
        throw HubError(HubError::Kind::fileSystem,
                       QStringLiteral("Could not write to the model cache at %1.").arg(path),
                       {.path = path, .reason = file.errorString()});
    }
}

bool HubCache::hasSnapshotFile(const RepositoryId& repository, const QString& commit, const QString& path) const
{
    // isFile() follows the link, so a link whose blob is gone counts as missing.
    return QFileInfo(snapshotFolder(repository, commit) + u'/' + path).isFile();
}

void HubCache::linkSnapshotFile(const RepositoryId& repository, const QString& commit, const QString& path,
                                const QString& etag) const
{
    const QString link = snapshotFolder(repository, commit) + u'/' + path;
    const QString folder = QFileInfo(link).path();
    // For "config.json" the target is "../../blobs/<etag>", and each folder in the path adds one
    // more "../". Being relative, the links survive moving the whole cache.
    const QString target = QDir(folder).relativeFilePath(blobPath(repository, etag));
    // A link made under a temporary name and renamed over the old one: readers never see
    // the name missing.
    const std::filesystem::path temporary = (link + QLatin1String(".link-") + etag).toStdString();
    std::error_code error;
    QDir().mkpath(folder);
    // create_symlink fails on an existing name, so a temporary link left by an interrupted run is
    // removed first.
    std::filesystem::remove(temporary, error);
    std::filesystem::create_symlink(target.toStdString(), temporary, error);
    if (!error)
        std::filesystem::rename(temporary, link.toStdString(), error);
    if (error) {
        // The message is taken before the clean-up, which overwrites error.
        const QString reason = QString::fromLocal8Bit(error.message());
        std::filesystem::remove(temporary, error);
        throw HubError(HubError::Kind::fileSystem, QStringLiteral("Could not link %1 in the model cache.").arg(path),
                       {.path = link, .reason = reason});
    }
}

} // namespace ModelHub
