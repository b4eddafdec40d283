/*
 * Wraps libsodium's detached Ed25519 signatures for update builds. It makes key pairs, stores and
 * loads the secret key as one line of hex, and signs or verifies a whole file read into memory.
 * Signing and verifying refuse keys or signatures of the wrong length and files larger than
 * maxSignedSize. A build's signature is kept next to it under the same name plus .sig.
 */
#include "updater/signtool.h"

#include <QFile>

#include <sodium.h>

namespace velmora::updater {

namespace {

const unsigned char* bytesOf(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// The whole file, or nothing when it cannot be read in full or is too large.
bool readWhole(const QString& path, QByteArray& bytes) {
    QFile file(path);
    // The size check comes before reading, so an oversized file is never loaded. A file that
    // shrinks while being read fails the length comparison.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSignedSize) return false;
    bytes = file.readAll();
    return bytes.size() == file.size();
}

} // namespace

KeyPair generateKeyPair() {
    KeyPair pair;
    // When the library cannot start, the pair comes back with empty keys.
    if (sodium_init() < 0) return pair;
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.secretKey.data()));
    return pair;
}

bool writeSecretKeyFile(const QString& path, const QByteArray& secretKey) {
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES) return false;
    QFile file(path);
    // Created with the owner's rights only, so the key is never readable by
    // others, not even for a moment before a later change of mode.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    QByteArray text = secretKey.toHex() + '\n';
    const bool written = file.write(text) == text.size() && file.flush();
    // The hex copy of the key is wiped before its buffer is released.
    sodium_memzero(text.data(), size_t(text.size()));
    file.close();
    // A partly written key file is removed so no truncated key is left behind.
    if (!written) QFile::remove(path);
    return written;
}

QByteArray publicKeyOf(const QByteArray& secretKey) {
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES) return {};
    // libsodium's secret key ends with the 32-byte public key, so the public key is copied from
    // there.
    return secretKey.right(crypto_sign_PUBLICKEYBYTES);
}

QByteArray readSecretKeyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Reading is capped at 256 bytes; a valid file holds 128 hex digits plus a newline.
    QByteArray text = file.read(4 * crypto_sign_SECRETKEYBYTES).trimmed();
    QByteArray key = QByteArray::fromHex(text);
    sodium_memzero(text.data(), size_t(text.size()));
    // fromHex skips what is not a hex digit, so the text is checked as well.
    if (key.size() != crypto_sign_SECRETKEYBYTES || text.size() != 2 * crypto_sign_SECRETKEYBYTES) return {};
    return key;
}

QByteArray signFile(const QString& path, const QByteArray& secretKey) {
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES || sodium_init() < 0) return {};
    QByteArray bytes;
    if (!readWhole(path, bytes)) return {};
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr, bytesOf(bytes),
                         static_cast<unsigned long long>(bytes.size()), bytesOf(secretKey));
    return signature;
}

bool verifySignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey) {
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
    if (sodium_init() < 0) return false;
    QByteArray bytes;
    if (!readWhole(path, bytes)) return false;
    return crypto_sign_verify_detached(bytesOf(signature), bytesOf(bytes),
                                       static_cast<unsigned long long>(bytes.size()),
                                       bytesOf(publicKey)) == 0;
}

QString signaturePath(const QString& buildPath) {
    return buildPath + QStringLiteral(".sig");
}

} // namespace velmora::updater
