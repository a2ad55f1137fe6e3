#pragma once

#include <QByteArray>
#include <QString>

// A fresh Ed25519 key pair that signs test archives the way the release tooling does.
class TestSigningKey {
public:
    TestSigningKey();

    QString publicKey() const;
    QString sign(const QByteArray& message) const;

private:
    QByteArray publicKey_;
    QByteArray secretKey_;
};
