#pragma once

#include "ModelHub/RequestSubject.h"

#include <QString>
#include <stdexcept>

namespace ModelHub {

// Why a listing or a download failed. what() is an English sentence that says what
// happened; kind() tells the cases apart and detail() holds the parts of the sentence that a
// caller may put into words of its own.
class HubError : public std::runtime_error {
public:
    enum class Kind {
        invalidRepositoryId, // not of the form organisation/name
        invalidRevision,
        invalidEndpoint,
        repositoryNotFound, // missing, or private without access
        revisionNotFound,
        entryNotFound,   // the file is not in the repository at that revision
        gatedRepository, // needs the owner's approval
        httpStatus,      // any other answer that is not a success
        network,         // the hub or its storage could not be reached, or the transfer broke off
        timedOut,        // the hub or its storage was too slow: no connection, answer or data in time
        invalidResponse, // an answer the client cannot use
        unsafeFileName,  // the hub listed a name that would leave the destination folder
        integrity,       // size or checksum of a downloaded file differ from the listing
        fileSystem,      // the destination could not be written
        notEnoughSpace,  // the files do not fit on the destination's disk
        cancelled,
        redirectRefused,     // the server sent the request on to an address the client does not follow
        redirectLoop,        // the server kept sending the request on
        decompressionFailed, // a compressed answer could not be unpacked, or would unpack to far more than it holds
    };

    // Every field may be empty.
    struct Detail {
        RequestSubject subject{}; // the repository, revision and file asked for
        QString path{};           // the local file or folder involved
        QString address{};        // the web address involved: the hub's, or where it sent the request on to
        QString reason{};         // the words of the part that failed: the network library, the server, the file system
        int httpStatus = 0;       // the status of the answer behind the error; 0 when there was none
    };

    HubError(Kind kind, const QString& message);
    HubError(Kind kind, const QString& message, Detail detail);

    Kind kind() const { return kind_; }
    const Detail& detail() const { return detail_; }
    int httpStatus() const { return detail_.httpStatus; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
    Detail detail_;
};

} // namespace ModelHub
