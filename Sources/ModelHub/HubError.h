#pragma once

#include <QString>
#include <stdexcept>

namespace ModelHub {

// Why a listing or a download failed. what() is an English sentence fit to be shown to
// the user; kind() tells the cases apart.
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
        invalidResponse, // an answer the client cannot use
        unsafeFileName,  // the hub listed a name that would leave the destination folder
        integrity,       // size or checksum of a downloaded file differ from the listing
        fileSystem,      // the destination could not be written
        cancelled,
    };

    HubError(Kind kind, const QString& message, int httpStatus = 0);

    Kind kind() const { return kind_; }
    // The HTTP status of the answer behind the error; 0 when there was none.
    int httpStatus() const { return httpStatus_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
    int httpStatus_;
};

} // namespace ModelHub
