/*
 * Plays a model hub with two servers over one shared state. The hub server answers listings and
 * small files itself and sends large files on to the storage server, which finds them by SHA-256
 * and applies the faults set for them. Both handlers hold mutex_ for the whole answer, so requests
 * are answered one at a time and a setting never changes halfway through one. The private helpers
 * take no lock and rely on their caller's.
 */
#include "ModelHub/Testing/LoopbackHub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace ModelHub {

namespace {

HttpResponse hubError(int status, const QByteArray& code)
{
    HttpResponse response;
    response.status = status;
    response.headers = {{"X-Error-Code", code}, {"X-Error-Message", code + " (loopback hub)"}};
    return response;
}

QString decoded(const QByteArray& encoded)
{
    return QUrl::fromPercentEncoding(encoded);
}

// Every branch stands for the same content, since a repository has just one commit at a time.
bool hasRevision(const HostedRepository& repository, const QString& revision)
{
    return repository.branches.contains(revision) || revision == repository.commit();
}

} // namespace

// The servers are the last members, so the state their handlers read exists before either starts;
// storage_ comes before hub_, whose answers need its origin.
LoopbackHub::LoopbackHub()
    : storage_(std::make_unique<HttpServer>([this](const HttpRequest& request) { return answerStorage(request); })),
      hub_(std::make_unique<HttpServer>([this](const HttpRequest& request) { return answerHub(request); }))
{
}

// The hub's handler reads both servers' origins: both stop before either goes.
LoopbackHub::~LoopbackHub()
{
    hub_->stop();
    storage_->stop();
}

QString LoopbackHub::endpoint() const
{
    return QString::fromLatin1(hub_->origin());
}

// The map holds a copy, so later changes to the caller's object are not served. Replacing a
// repository with changed files changes its commit, and requests for the old commit then get
// RevisionNotFound.
QString LoopbackHub::addRepository(const HostedRepository& repository)
{
    std::lock_guard lock(mutex_);
    repositories_.insert(repository.id, repository);
    return repository.commit();
}

void LoopbackHub::breakOffOnce(const QString& path, qint64 afterBytes)
{
    std::lock_guard lock(mutex_);
    breakOffs_.insert(path, afterBytes);
}

void LoopbackHub::serveWrongContent(const QString& path)
{
    std::lock_guard lock(mutex_);
    wrongContent_.insert(path);
}

void LoopbackHub::setIgnoresRange(bool ignores)
{
    std::lock_guard lock(mutex_);
    ignoresRange_ = ignores;
}

void LoopbackHub::setUnavailable(bool unavailable)
{
    std::lock_guard lock(mutex_);
    unavailable_ = unavailable;
}

// A sliceBytes of 0 turns the slicing off again.
void LoopbackHub::setPace(qint64 sliceBytes, int intervalMs)
{
    std::lock_guard lock(mutex_);
    sliceBytes_ = sliceBytes;
    sliceIntervalMs_ = intervalMs;
}

void LoopbackHub::redirectFile(const QString& path, const QByteArray& location)
{
    std::lock_guard lock(mutex_);
    redirects_.insert(path, location);
}

void LoopbackHub::setListingUnpackedSize(qint64 bytes)
{
    std::lock_guard lock(mutex_);
    listingUnpackedSize_ = bytes;
}

// Returns a copy taken under the lock, so the caller can read it while the servers go on
// recording.
QList<LoopbackHub::Request> LoopbackHub::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHub::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// Called with mutex_ held; locking here would deadlock, as std::mutex is not recursive.
void LoopbackHub::record(QByteArray server, const HttpRequest& request)
{
    requests_.append(Request{std::move(server), request.method, request.target, request.headers.value("range")});
}

// The pointer leads into repositories_ and holds only while the caller keeps mutex_ locked.
const HostedRepository* LoopbackHub::repository(const QString& id) const
{
    const auto found = repositories_.constFind(id);
    return found == repositories_.constEnd() ? nullptr : &*found;
}

HttpResponse LoopbackHub::answerHub(const HttpRequest& request)
{
    std::lock_guard lock(mutex_);
    // Recorded before any refusal, so requests during an outage are counted too.
    record("hub", request);
    if (unavailable_)
        return hubError(503, "ServiceUnavailable");
    const QByteArray path = request.path();
    static const QByteArray api = "/api/models/";
    if (path.startsWith(api)) {
        // In "/api/models/org/name/revision/main" the marker is at 20: the id is the 8 characters
        // from 12 on, and the revision starts at 30, after the marker's 10 characters.
        const qsizetype at = path.indexOf("/revision/");
        if (at < 0)
            return hubError(404, "EntryNotFound");
        const HostedRepository* found = repository(decoded(path.mid(api.size(), at - api.size())));
        if (!found)
            return hubError(401, "RepoNotFound");
        return listing(*found, decoded(path.mid(at + 10)));
    }
    const qsizetype at = path.indexOf("/resolve/");
    if (at < 0)
        return hubError(404, "EntryNotFound");
    const HostedRepository* found = repository(decoded(path.mid(1, at - 1)));
    if (!found)
        return hubError(401, "RepoNotFound");
    // For "/org/name/resolve/main/a/b.bin" this leaves "main/a/b.bin", split at the first slash
    // into revision and path. The split comes before decoding, so a branch named "feature/x" must
    // arrive as "feature%2Fx".
    const QByteArray rest = path.mid(at + 9);
    const qsizetype slash = rest.indexOf('/');
    HttpResponse response = resolve(*found, decoded(rest.left(slash)), decoded(rest.mid(slash + 1)), request.target);
    response.sendBody = request.method != "HEAD";
    return response;
}

HttpResponse LoopbackHub::listing(const HostedRepository& repository, const QString& revision) const
{
    if (!hasRevision(repository, revision))
        return hubError(404, "RevisionNotFound");
    QJsonArray siblings;
    for (const HostedRepository::File& file : repository.files) {
        // A listedSize of 0 also replaces the real size; only a negative one does not.
        const double size = double(file.listedSize >= 0 ? file.listedSize : file.content.size());
        QJsonObject sibling{{"rfilename", file.path}, {"size", size}};
        if (file.largeFile) {
            // Git stores a large file as this short pointer text, so its blob id is the hash of
            // the pointer and cannot be used to check the content. The pointer keeps the real size
            // even when the listing gives another.
            const QByteArray pointer = "version https://git-lfs.github.com/spec/v1\noid sha256:"
                                       + HostedRepository::sha256(file.content).toLatin1() + "\nsize "
                                       + QByteArray::number(file.content.size()) + '\n';
            sibling.insert("blobId", HostedRepository::gitBlobId(pointer));
            sibling.insert("lfs", QJsonObject{{"sha256", HostedRepository::sha256(file.content)},
                                              {"size", size},
                                              {"pointerSize", double(pointer.size())}});
        } else {
            sibling.insert("blobId", HostedRepository::gitBlobId(file.content));
        }
        siblings.append(sibling);
    }
    HttpResponse response;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = QJsonDocument(QJsonObject{{"id", repository.id},
                                              {"sha", repository.commit()},
                                              {"gated", repository.gated},
                                              {"siblings", siblings}})
                        .toJson(QJsonDocument::Compact);
    // JSON allows blanks after its end, so the padded listing still parses. A listing of 300 bytes
    // with a setting of 1,000,000 gets 999,700 blanks; a setting no larger than the listing
    // changes nothing.
    if (listingUnpackedSize_ > response.body.size()) {
        response.body.append(QByteArray(listingUnpackedSize_ - response.body.size(), ' '));
        // qCompress puts the unpacked size before the zlib stream that "deflate" stands for.
        response.body = qCompress(response.body, 9).mid(4);
        response.headers.append({QByteArray("Content-Encoding"), QByteArray("deflate")});
    }
    return response;
}

HttpResponse LoopbackHub::resolve(const HostedRepository& repository, const QString& revision, const QString& path,
                                  const QByteArray& target) const
{
    // The order decides which error wins: a file missing from a gated repository is EntryNotFound,
    // not GatedRepo.
    if (!hasRevision(repository, revision))
        return hubError(404, "RevisionNotFound");
    const HostedRepository::File* file = repository.file(path);
    if (!file)
        return hubError(404, "EntryNotFound");
    if (repository.gated)
        return hubError(403, "GatedRepo");
    HttpResponse response;
    // Redirects are kept by path alone and so apply to that path in every repository. The target
    // still has its query, so an empty location leads back to exactly the same address.
    if (const auto redirect = redirects_.constFind(path); redirect != redirects_.constEnd()) {
        response.status = 302;
        response.headers = {{"Location", redirect->isEmpty() ? hub_->origin() + target : *redirect}};
        return response;
    }
    // This is the content's real size, even where the listing gives another.
    response.headers = {{"X-Repo-Commit", repository.commit().toLatin1()},
                        {"X-Linked-Size", QByteArray::number(file->content.size())}};
    // The commit, size and checksum go with the redirect because the storage server's answer
    // carries none of them.
    if (file->largeFile) {
        const QByteArray sha256 = HostedRepository::sha256(file->content).toLatin1();
        response.status = 302;
        response.headers.append({"X-Linked-Etag", '"' + sha256 + '"'});
        response.headers.append({"Location", storage_->origin() + "/lfs/" + sha256});
    } else {
        response.headers.append({"ETag", '"' + HostedRepository::gitBlobId(file->content).toLatin1() + '"'});
        response.body = file->content;
    }
    return response;
}

HttpResponse LoopbackHub::answerStorage(const HttpRequest& request)
{
    std::lock_guard lock(mutex_);
    record("storage", request);
    // Drops the 5 characters of "/lfs/" and leaves the checksum.
    const QString sha256 = decoded(request.path().mid(5));
    // The storage knows contents, not names: a fault set for any file with this content applies.
    const HostedRepository::File* file = nullptr;
    QStringList paths;
    for (const HostedRepository& repository : std::as_const(repositories_)) {
        for (const HostedRepository::File& candidate : repository.files) {
            // Files with equal content share one address, so all their paths are gathered for the
            // fault checks below; whichever file is kept, the bytes are the same.
            if (candidate.largeFile && HostedRepository::sha256(candidate.content) == sha256) {
                file = &candidate;
                paths.append(candidate.path);
            }
        }
    }
    if (!file) {
        HttpResponse missing;
        missing.status = 404;
        return missing;
    }
    HttpResponse response;
    response.body = file->content;
    const auto hasFault = [&](const auto& faults) {
        return std::any_of(paths.begin(), paths.end(), [&](const QString& path) { return faults.contains(path); });
    };
    // Flipping bits of the middle byte always changes it but keeps the size, so only a checksum
    // can tell. The stored file stays intact, because the body detaches from it when written to.
    if (hasFault(wrongContent_) && !response.body.isEmpty())
        response.body[response.body.size() / 2] = char(response.body[response.body.size() / 2] ^ 0x5a);
    const QByteArray range = request.headers.value("range");
    if (range.startsWith("bytes=") && !ignoresRange_) {
        // Only the start of the range is used. For "bytes=100-" the dash is at 9, so 3 characters
        // are read; a file of 250 bytes then answers "bytes 100-249/250" with its last 150 bytes.
        const qint64 first = range.mid(6, range.indexOf('-') - 6).toLongLong();
        const qint64 size = response.body.size();
        // A client that already has the whole file ends here, as does any range of an empty file.
        // A break-off set for the file is not used up.
        if (first >= size) {
            response.status = 416;
            response.body.clear();
            return response;
        }
        response.status = 206;
        response.headers.append({"Content-Range", "bytes " + QByteArray::number(first) + '-'
                                                      + QByteArray::number(size - 1) + '/' + QByteArray::number(size)});
        response.body = response.body.mid(first);
    }
    for (const QString& path : paths) {
        // take removes the entry, so the next request gets the whole body. The count applies to
        // what is left after the range: 10 with a start at 100 sends bytes 100 to 109.
        if (breakOffs_.contains(path))
            response.breakOffAfter = breakOffs_.take(path);
    }
    response.sliceBytes = sliceBytes_;
    response.sliceIntervalMs = sliceIntervalMs_;
    response.sendBody = request.method != "HEAD";
    return response;
}

} // namespace ModelHub
