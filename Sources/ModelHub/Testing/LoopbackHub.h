#pragma once

#include "ModelHub/Testing/HostedRepository.h"
#include "ModelHub/Testing/HttpServer.h"

#include <QMap>
#include <QSet>
#include <memory>
#include <mutex>

namespace ModelHub {

// A model hub on loopback for tests, speaking the hub's HTTP API: repository listings at a
// revision with blob details, files resolved by the hub and, for large files, redirected to
// a second "storage" server that honours Range requests. Unknown repositories, revisions
// and files get the hub's error codes; a gated repository refuses its files. Faults of the
// storage server can be switched on to test what a client does with them. Both servers run
// on threads of their own; every method may be called from any thread.
class LoopbackHub {
public:
    // One request as a server received it.
    struct Request {
        QByteArray server; // "hub" or "storage"
        QByteArray method;
        QByteArray target;
        QByteArray range; // the Range header, if any
    };

    LoopbackHub();
    ~LoopbackHub();

    // The value for HF_ENDPOINT: "http://127.0.0.1:<port>".
    QString endpoint() const;

    // Serves the repository (replacing one of the same id) and returns its commit.
    QString addRepository(const HostedRepository& repository);

    // The storage server's next answer for the file sends this many bytes of the body and
    // then closes the connection.
    void breakOffOnce(const QString& path, qint64 afterBytes);
    // The storage server sends other bytes than the listing describes for the file.
    void serveWrongContent(const QString& path);
    // The storage server answers every Range request with 200 and the whole file.
    void setIgnoresRange(bool ignores);
    // The hub answers every request with 503, as during an outage.
    void setUnavailable(bool unavailable);
    // The storage server sends bodies in slices, one every intervalMs.
    void setPace(qint64 sliceBytes, int intervalMs);
    // The hub sends requests for the file on to location; an empty location sends them back
    // to the address they came to, in a loop.
    void redirectFile(const QString& path, const QByteArray& location);
    // The hub sends each listing compressed, padded with blanks to this many bytes once
    // unpacked; 0 sends it as it is.
    void setListingUnpackedSize(qint64 bytes);

    QList<Request> requests() const;
    void clearRequests();

private:
    HttpResponse answerHub(const HttpRequest& request);
    HttpResponse answerStorage(const HttpRequest& request);
    HttpResponse listing(const HostedRepository& repository, const QString& revision) const;
    HttpResponse resolve(const HostedRepository& repository, const QString& revision, const QString& path,
                         const QByteArray& target) const;
    const HostedRepository* repository(const QString& id) const;
    void record(QByteArray server, const HttpRequest& request);

    mutable std::mutex mutex_;
    QMap<QString, HostedRepository> repositories_;
    QMap<QString, qint64> breakOffs_;
    QMap<QString, QByteArray> redirects_;
    qint64 listingUnpackedSize_ = 0;
    QSet<QString> wrongContent_;
    bool ignoresRange_ = false;
    bool unavailable_ = false;
    qint64 sliceBytes_ = 0;
    int sliceIntervalMs_ = 0;
    QList<Request> requests_;
    std::unique_ptr<HttpServer> storage_;
    std::unique_ptr<HttpServer> hub_;
};

} // namespace ModelHub
