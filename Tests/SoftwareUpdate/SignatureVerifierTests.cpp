/*
 * Checks which public keys are accepted, then signs a short message with throwaway keys and checks
 * that only the exact message with its own signature passes, both from memory and from a file.
 */
#include "SoftwareUpdate/SignatureVerifier.h"

#include "TestSigningKey.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

using SoftwareUpdate::SignatureVerifier;

TEST(SignatureVerifier, AcceptsOnlyTheBase64TextOfA32ByteKey)
{
    const TestSigningKey key;
    EXPECT_TRUE(SignatureVerifier::fromBase64Key(key.publicKey()));
    EXPECT_TRUE(SignatureVerifier::fromBase64Key(QStringLiteral(" ") + key.publicKey() + QStringLiteral("\n")));
    // The keys of 31 and 33 bytes are proper Base64 and fail by length alone; the asterisk is
    // outside the Base64 alphabet, so that key must be refused and not read with the character
    // skipped.
    for (const QString& bad :
         {QString(), QString(QByteArray(31, 'k').toBase64()), QString(QByteArray(33, 'k').toBase64()),
          QString(key.publicKey()).replace(3, 1, u'*'), QStringLiteral("not a key at all")})
        EXPECT_FALSE(SignatureVerifier::fromBase64Key(bad)) << bad.toStdString();
}

TEST(SignatureVerifier, VerifiesTheWholeMessageWithItsOwnKey)
{
    const TestSigningKey key;
    const TestSigningKey otherKey;
    const auto verifier = SignatureVerifier::fromBase64Key(key.publicKey());
    const QByteArray archive = "the new program";
    const QString signature = key.sign(archive);

    EXPECT_TRUE(verifier->verifies(archive, signature));
    EXPECT_FALSE(verifier->verifies("the new programme", signature));
    EXPECT_FALSE(verifier->verifies(archive.left(5), signature));
    EXPECT_FALSE(verifier->verifies(archive, otherKey.sign(archive)));
    EXPECT_FALSE(verifier->verifies(archive, QString()));
    EXPECT_FALSE(verifier->verifies(archive, signature.left(40)));
    // An empty message is valid input and can have a genuine signature.
    EXPECT_TRUE(verifier->verifies({}, key.sign({})));

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(archive);
    file.flush();
    // The file's position is at its end after the write, so verifiesFile has to cover the content
    // from the start by itself.
    EXPECT_TRUE(verifier->verifiesFile(file, signature));
    file.write("!");
    file.flush();
    EXPECT_FALSE(verifier->verifiesFile(file, signature));
}
