/*
 * Turns a request for repository files into a checked, locked list of transfers and runs it. Both
 * snapshot(), which fills the shared cache, and download(), which fills a plain folder, first
 * validate their input with check(), then fetch the listing that fixes commit, sizes and
 * checksums. Files already in place only count towards progress; the others become TransferJobs
 * whose install step moves the staging file to its final name. TransferSession runs the jobs while
 * the locks are held, and failures reach the caller as HubError.
 */
#include "ModelHub/HubClient.h"

#include "ModelHub/FileLock.h"
#include "ModelHub/NetworkAccess.h"
#include "ModelHub/PathRules.h"
#include "ModelHub/TransferJob.h"
#include "ModelHub/TransferSession.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QtNumeric>

#include <cerrno>
#include <cstdio>
#include <map>
#include <vector>

namespace ModelHub {

namespace {

QString trimmedEndpoint(QString endpoint)
{
    // Strips every trailing slash, so that the URLs built below have exactly one after the
    // endpoint.
    while (endpoint.endsWith(u'/'))
        endpoint.chop(1);
    return endpoint;
}

QByteArray encodedPath(const QString& path)
{
    QByteArrayList parts;
    // Each part is encoded on its own so that the slashes between them stay: "a b/c#.bin" becomes
    // "a%20b/c%23.bin".
    for (const QString& part : path.split(u'/'))
        parts.append(QUrl::toPercentEncoding(part));
    return parts.join('/');
}

void throwIfCancelled(const Cancellation* cancellation)
{
    if (cancellation && cancellation->isCancelled())
        throw HubError(HubError::Kind::cancelled, QStringLiteral("The download was cancelled."));
}

void renameInto(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    // std::rename replaces an existing target in one step, whereas QFile::rename refuses to. Both
    // paths must lie on the same file system.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw HubError(HubError::Kind::fileSystem, QStringLiteral("Could not move the download to %1.").arg(to),
                       {.path = to, .reason = qt_error_string(errno)});
}

} // namespace

// The transfers of one request and the bytes it needs, with the locks held meanwhile.
struct HubClient::Plan {
    QList<TransferJob> jobs;
    // Part of totalBytes: the bytes of files that need no transfer, so progress starts from them
    // instead of 0.
    qint64 completedBytes = 0;
    qint64 totalBytes = 0;
    // Released when the plan is destroyed, so the plan has to outlive the session that runs its
    // jobs.
    std::vector<std::unique_ptr<FileLock>> locks;

    // Each listed size fits on its own; a hostile listing may still add up beyond 64 bits.
    void count(const RepositoryFile& file)
    {
        if (qAddOverflow(totalBytes, file.size, &totalBytes)) {
            throw HubError(HubError::Kind::invalidResponse,
                           QStringLiteral("The model hub lists files that add up to more bytes than any disk holds."),
                           {.reason = QStringLiteral("the listed sizes add up to more than 64 bits hold")});
        }
    }
};

// An empty endpoint or cache root stands for the default, which is read from the environment at
// this moment and then kept.
HubClient::HubClient(const QString& endpoint, const QString& cacheRoot, NetworkLimits::TimeLimits limits)
    : endpoint_(trimmedEndpoint(endpoint.isEmpty() ? defaultEndpoint() : endpoint)),
      cache_(cacheRoot.isEmpty() ? HubCache::defaultRoot() : cacheRoot),
      limits_(limits)
{
}

QString HubClient::defaultEndpoint()
{
    const QString endpoint = qEnvironmentVariable("HF_ENDPOINT");
    return endpoint.isEmpty() ? QStringLiteral("https://huggingface.co") : endpoint;
}

// Runs before any network or disk access. The other methods take a Checked instead of raw strings
// and build URLs and paths from it without testing them again.
HubClient::Checked HubClient::check(const QString& repository, const QString& revision) const
{
    const QUrl endpoint(endpoint_, QUrl::StrictMode);
    if (!endpoint.isValid() || endpoint.host().isEmpty()
        || (endpoint.scheme() != QLatin1String("https") && endpoint.scheme() != QLatin1String("http"))) {
        throw HubError(HubError::Kind::invalidEndpoint,
                       QStringLiteral("The model hub address “%1” is not a web address.").arg(endpoint_),
                       {.address = endpoint_});
    }
    const std::optional<RepositoryId> id = RepositoryId::parse(repository);
    if (!id) {
        throw HubError(HubError::Kind::invalidRepositoryId,
                       QStringLiteral("“%1” is not a valid model repository name.").arg(repository),
                       {.subject = {.repository = repository}});
    }
    if (!PathRules::isValidRevision(revision)) {
        throw HubError(HubError::Kind::invalidRevision,
                       QStringLiteral("“%1” is not a valid revision of a model repository.").arg(revision),
                       {.subject = {.repository = repository, .revision = revision}});
    }
    return Checked{*id, revision};
}

RepositoryListing HubClient::listing(const QString& repository, const QString& revision,
                                     const std::shared_ptr<Cancellation>& cancellation) const
{
    const Checked checked = check(repository, revision);
    throwIfCancelled(cancellation.get());
    return fetchListing(checked, cancellation.get());
}

RepositoryListing HubClient::fetchListing(const Checked& checked, Cancellation* cancellation) const
{
    // The revision is encoded whole, slashes included, because it must form a single path segment:
    // "refs/pr/1" becomes "refs%2Fpr%2F1".
    const QByteArray url = endpoint_.toUtf8() + "/api/models/" + checked.repository.text().toUtf8() + "/revision/"
                           + QUrl::toPercentEncoding(checked.revision) + "?blobs=true";
    QNetworkRequest request(QUrl::fromEncoded(url, QUrl::StrictMode));
    // Stricter than the policy for the files themselves, which may be redirected to another host:
    // the listing decides the checksums, so it has to come from the endpoint's own origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const RequestSubject subject{checked.repository.text(), checked.revision, QString()};
    return RepositoryListing::fromJson(NetworkAccess::fetch(*NetworkAccess::makeManager(), request, subject, limits_,
                                                            maximumListingBytes, cancellation));
}

QUrl HubClient::fileUrl(const Checked& checked, const QString& commit, const QString& path) const
{
    // Names the commit and not the revision, so all files belong to the state that was listed even
    // if a branch moves during the download.
    return QUrl::fromEncoded(endpoint_.toUtf8() + '/' + checked.repository.text().toUtf8() + "/resolve/"
                                 + commit.toLatin1() + '/' + encodedPath(path),
                             QUrl::StrictMode);
}

TransferJob HubClient::transferJob(const Checked& checked, const QString& commit, const RepositoryFile& file,
                                   const QString& stagingPath, std::function<void()> install) const
{
    // The subject carries the revision the caller asked for, so that error messages name it rather
    // than the commit.
    return TransferJob{RequestSubject{checked.repository.text(), checked.revision, file.path},
                       fileUrl(checked, commit, file.path),
                       stagingPath,
                       file.size,
                       file.sha256,
                       file.blobId,
                       std::move(install)};
}

QString HubClient::snapshot(const QString& repository, const QString& revision, const QStringList& patterns,
                            const DownloadOptions& options) const
{
    const Checked checked = check(repository, revision);
    throwIfCancelled(options.cancellation.get());
    RepositoryListing listing;
    try {
        listing = fetchListing(checked, options.cancellation.get());
    } catch (const HubError& error) {
        // Only a failed listing may fall back to the cache; errors from the steps below go
        // straight to the caller.
        return cachedSnapshot(checked, error);
    }
    cache_.writeRef(checked.repository, revision, listing.commit);
    const QString folder = cache_.snapshotFolder(checked.repository, listing.commit);
    QDir().mkpath(folder);
    // Kept in a variable until the function returns, because it owns the blob locks the session
    // depends on.
    const Plan plan = planSnapshot(checked, listing, patterns, options.cancellation.get());
    TransferSession(plan.jobs, plan.completedBytes, plan.totalBytes, limits_, options).run();
    return folder;
}

QString HubClient::cachedSnapshot(const Checked& checked, const HubError& error) const
{
    // Only a hub that is out of reach or failing itself allows the cached copy. A 503 does, while
    // a 404 is thrown on even when a snapshot exists, as it is the hub's actual answer.
    const bool hubUnavailable = error.kind() == HubError::Kind::network || error.kind() == HubError::Kind::timedOut
                                || (error.kind() == HubError::Kind::httpStatus && error.httpStatus() >= 500);
    const std::optional<QString> commit = cache_.cachedCommit(checked.repository, checked.revision);
    if (!hubUnavailable || !commit || !QFileInfo(cache_.snapshotFolder(checked.repository, *commit)).isDir())
        throw error;
    return cache_.snapshotFolder(checked.repository, *commit);
}

HubClient::Plan HubClient::planSnapshot(const Checked& checked, const RepositoryListing& listing,
                                        const QStringList& patterns, const Cancellation* cancellation) const
{
    const RepositoryId& id = checked.repository;
    // Files with equal content share one blob, and one transfer fetches it.
    std::map<QString, QList<RepositoryFile>> blobs;
    for (const RepositoryFile& file : listing.files) {
        if (PathRules::matchesAnyPattern(patterns, file.path))
            blobs[file.etag()].append(file);
    }
    Plan plan;
    // The map yields etags in sorted order, so runs of this code take their locks in the same
    // order and cannot end up waiting for each other.
    for (const auto& [etag, files] : blobs) {
        const RepositoryFile& file = files.first();
        const QString blob = cache_.blobPath(id, etag);
        // Captures copies of the commit, etag and file list, since it runs during the session,
        // long after this loop has ended. It links every path that shares the blob.
        const auto link = [this, id, commit = listing.commit, etag = etag, files = files] {
            for (const RepositoryFile& file : files) {
                if (!cache_.hasSnapshotFile(id, commit, file.path))
                    cache_.linkSnapshotFile(id, commit, file.path, etag);
            }
        };
        // Counted once per blob: two paths with the same 10 MB of content add 10 MB, matching the
        // single transfer.
        plan.count(file);
        // A blob has its final name only when complete, so an existing one needs no lock.
        if (!QFileInfo(blob).isFile()) {
            plan.locks.push_back(std::make_unique<FileLock>(cache_.lockPath(id, etag)));
            // lock() returns false only after a cancellation, and the flag is never lowered, so
            // the call below does throw.
            if (!plan.locks.back()->lock(cancellation))
                throwIfCancelled(cancellation);
        }
        // Checked again under the lock: another client may have finished it meanwhile.
        if (QFileInfo(blob).isFile()) {
            link();
            plan.completedBytes += file.size;
            continue;
        }
        const QString staging = cache_.stagingPath(id, etag);
        plan.jobs.append(transferJob(checked, listing.commit, file, staging, [staging, blob, link] {
            // The blob has to be in place before the links, or readers of the snapshot would meet
            // links that lead nowhere.
            renameInto(staging, blob);
            link();
        }));
    }
    return plan;
}

QStringList HubClient::download(const QString& repository, const QString& revision, const QList<FileRequest>& files,
                                const QString& folder, const DownloadOptions& options) const
{
    const Checked checked = check(repository, revision);
    throwIfCancelled(options.cancellation.get());
    // Names are checked before the listing is fetched and before any path is built from them,
    // because they are appended to the folder below.
    for (const FileRequest& request : files) {
        if (!PathRules::isSafeRelativePath(request.path)) {
            throw HubError(HubError::Kind::unsafeFileName,
                           QStringLiteral("The file name “%1” is not allowed.").arg(request.path),
                           {.subject = {.repository = repository, .revision = revision, .file = request.path}});
        }
    }
    const RepositoryListing listing = fetchListing(checked, options.cancellation.get());
    const QList<RepositoryFile> selected = requestedFiles(checked, listing, files);

    // The folder must exist before it is locked: FileLock locks an existing folder itself, but
    // would create a lock file at a path where there is none.
    QDir().mkpath(folder);
    // Taken before looking at the files present, so that what another run holding the lock has
    // just finished is seen. It is held until the function returns, after the transfers.
    FileLock lock(folder);
    if (!lock.lock(options.cancellation.get()))
        throwIfCancelled(options.cancellation.get());
    QStringList paths;
    Plan plan;
    for (const RepositoryFile& file : selected) {
        const QString target = folder + u'/' + file.path;
        paths.append(target);
        plan.count(file);
        const QFileInfo present(target);
        if (present.isFile() && present.size() == file.size) {
            plan.completedBytes += file.size;
            continue;
        }
        // For "model.bin" with etag "ab12" this is ".model.bin.ab12.incomplete" beside the target.
        // With the etag in the name, bytes of an older content are never continued as the new one.
        const QString staging = present.path() + QLatin1String("/.") + present.fileName() + u'.' + file.etag()
                                + QLatin1String(".incomplete");
        plan.jobs.append(
            transferJob(checked, listing.commit, file, staging, [staging, target] { renameInto(staging, target); }));
    }
    TransferSession(plan.jobs, plan.completedBytes, plan.totalBytes, limits_, options).run();
    return paths;
}

QList<RepositoryFile> HubClient::requestedFiles(const Checked& checked, const RepositoryListing& listing,
                                                const QList<FileRequest>& files) const
{
    QList<RepositoryFile> selected;
    for (const FileRequest& request : files) {
        const RepositoryFile* file = listing.find(request.path);
        if (!file) {
            throw HubError(HubError::Kind::entryNotFound,
                           QStringLiteral("The file “%1” is not in the model repository “%2” at revision “%3”.")
                               .arg(request.path, checked.repository.text(), checked.revision),
                           {.subject = {checked.repository.text(), checked.revision, request.path}});
        }
        // The expected value is lowered first, so upper-case hex digits are accepted. A file
        // listed without a SHA-256 fails as well when one is expected.
        if (!request.sha256.isEmpty() && file->sha256 != request.sha256.toLower()) {
            throw HubError(HubError::Kind::integrity,
                           QStringLiteral("The model hub lists another checksum for %1 than this program expects.")
                               .arg(request.path),
                           {.subject = {checked.repository.text(), checked.revision, request.path}});
        }
        // A file requested twice is selected once, as two transfers would write to the same
        // staging file. The checksum test above still runs for every request, so a repeated one
        // with a wrong checksum fails.
        const bool repeated = std::any_of(selected.begin(), selected.end(),
                                          [&](const RepositoryFile& f) { return f.path == file->path; });
        if (!repeated)
            selected.append(*file);
    }
    return selected;
}

} // namespace ModelHub
