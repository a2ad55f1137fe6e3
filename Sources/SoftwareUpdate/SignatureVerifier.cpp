/*
 * Checks detached Ed25519 signatures with libsodium. fromBase64Key is the way in for callers: it
 * prepares the library and admits only a key of the right length, so both verifying methods can
 * rely on key_. Whatever cannot be decoded or mapped counts as not verified.
 */
#include "SoftwareUpdate/SignatureVerifier.h"

#include <QFile>

#include <sodium.h>

namespace SoftwareUpdate {

namespace {

std::optional<QByteArray> decodeBase64(const QString& text, qsizetype size)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // libsodium takes bare pointers and reads fixed lengths, so a shorter key or signature would
    // be read past its end.
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

SignatureVerifier::SignatureVerifier(QByteArray key) : key_(std::move(key)) {}

std::optional<SignatureVerifier> SignatureVerifier::fromBase64Key(const QString& key)
{
    // sodium_init returns 1 when the library was already initialised, which is fine too; the
    // static runs it once.
    static const bool sodiumReady = sodium_init() >= 0;
    if (!sodiumReady)
        return std::nullopt;
    auto decoded = decodeBase64(key, crypto_sign_PUBLICKEYBYTES);
    if (!decoded)
        return std::nullopt;
    return SignatureVerifier(std::move(*decoded));
}

bool SignatureVerifier::verifies(QByteArrayView message, const QString& signature) const
{
    const auto decoded = decodeBase64(signature, crypto_sign_BYTES);
    if (!decoded)
        return false;
    static const unsigned char empty = 0;
    // An empty view may carry a null pointer, so a real address is passed with length 0.
    const auto* bytes = message.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(decoded->constData()), bytes,
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(key_.constData()))
           == 0;
}

bool SignatureVerifier::verifiesFile(QFile& file, const QString& signature) const
{
    const qint64 size = file.size();
    // A mapping of zero length fails, so an empty file is checked as an empty message.
    if (size == 0)
        return verifies({}, signature);
    uchar* mapped = file.map(0, size);
    if (!mapped)
        return false;
    // The view points into the mapping, so the check must end before the unmap.
    const bool valid = verifies(QByteArrayView(mapped, size), signature);
    file.unmap(mapped);
    return valid;
}

} // namespace SoftwareUpdate
