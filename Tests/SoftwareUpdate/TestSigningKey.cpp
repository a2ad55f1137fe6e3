/*
 * Makes an Ed25519 key pair with libsodium on construction and gives out the public key and
 * detached signatures as Base64 text; each object draws its own random pair, so a signature by one
 * does not verify with the key of another.
 */
#include "TestSigningKey.h"

#include <sodium.h>

TestSigningKey::TestSigningKey()
    : publicKey_(crypto_sign_PUBLICKEYBYTES, '\0'), secretKey_(crypto_sign_SECRETKEYBYTES, '\0')
{
    // sodium_init returns 1 when the library is already running, so only a negative value is a
    // failure and a second key in the same process can be made.
    if (sodium_init() < 0)
        qFatal("libsodium cannot start");
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey_.data()),
                        reinterpret_cast<unsigned char*>(secretKey_.data()));
}

QString TestSigningKey::publicKey() const
{
    return QString::fromLatin1(publicKey_.toBase64());
}

QString TestSigningKey::sign(const QByteArray& message) const
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey_.constData()));
    return QString::fromLatin1(signature.toBase64());
}
