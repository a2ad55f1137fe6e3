#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace SoftwareUpdate {

// Checks Ed25519 signatures (RFC 8032, over the whole message) with the build's public key.
class SignatureVerifier {
public:
    // None when the key is not the Base64 text of exactly 32 bytes.
    static std::optional<SignatureVerifier> fromBase64Key(const QString& key);

    // Whether the Base64 signature of 64 bytes signs exactly these bytes.
    bool verifies(QByteArrayView message, const QString& signature) const;
    // The same for the whole content of an open file, read through a memory map.
    bool verifiesFile(QFile& file, const QString& signature) const;

private:
    explicit SignatureVerifier(QByteArray key);

    QByteArray key_;
};

} // namespace SoftwareUpdate
