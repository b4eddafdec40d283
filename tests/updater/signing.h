#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sodium.h>

namespace velmora::test {

// The test key pair whose public half the updater trusts by default.
inline QByteArray testSecretKey() {
    QFile file(qEnvironmentVariable("VELMORA_TEST_DATA") + QStringLiteral("/updater/test-signing.key"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QByteArray::fromHex(file.readAll().trimmed());
}

inline QByteArray publicKeyOf(const QByteArray& secretKey) {
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES) return {};
    return secretKey.right(crypto_sign_PUBLICKEYBYTES); // an Ed25519 secret key ends with its public key
}

inline QByteArray sign(const QByteArray& bytes, const QByteArray& secretKey) {
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES) return {};
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

} // namespace velmora::test
