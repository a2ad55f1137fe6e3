#pragma once

#include <QString>

#include <exception>
#include <string>

namespace SoftwareUpdate {

// Why a check, a download or an installation ended without an installed update. The
// detail names the cause in the words of the part that failed (a network message, a
// parser position, a file system error) and may be empty.
class UpdateError : public std::exception {
public:
    enum class Kind {
        configuration,    // the build's feed address or key cannot be used
        feedUnavailable,  // the feed could not be fetched
        feedMalformed,    // the feed is not a readable appcast
        insecureLink,     // an address that is not HTTPS
        downloadFailed,   // the archive could not be fetched
        sizeMismatch,     // the archive's size differs from the one the feed announced
        signatureMissing, // the feed gives no signature for the archive
        signatureInvalid, // the signature does not verify with the build's key
        downgrade,        // the archive is not newer than the running version
        installFailed,    // the verified archive could not take the old one's place
    };

    UpdateError(Kind kind, QString detail);

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Kind kind_;
    QString detail_;
    std::string what_;
};

} // namespace SoftwareUpdate
