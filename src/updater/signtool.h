#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::updater {

// Signing of release builds with the Ed25519 key whose public half the
// updater trusts. The updater fetches the signature beside the build
// ("vlm.jpg.sig" beside "vlm.jpg") and checks it before it replaces anything.
struct KeyPair {
    QByteArray secretKey; // raw, 64 bytes (the seed followed by the public key)
    QByteArray publicKey; // raw, 32 bytes
};

// The updater refuses larger builds, so none is signed either.
inline constexpr qint64 maxSignedSize = qint64(512) * 1024 * 1024;

// A new key pair; empty keys when the crypto library cannot start.
KeyPair generateKeyPair();

// Writes the secret key as hex into a new file that only its owner may read
// or write. An existing file is never replaced (it may be the only copy of
// the release key); false then, or when the file cannot be written.
bool writeSecretKeyFile(const QString& path, const QByteArray& secretKey);

// The public half of a secret key (its last 32 bytes); empty for a text that
// is no secret key.
QByteArray publicKeyOf(const QByteArray& secretKey);

// The secret key of a key file; empty when it is unreadable or not a key.
QByteArray readSecretKeyFile(const QString& path);

// The detached signature (64 bytes) of the file's bytes; empty when the file
// cannot be read, is too large, or the key is not a secret key.
QByteArray signFile(const QString& path, const QByteArray& secretKey);

// Whether the signature of the file's bytes is valid for the public key.
bool verifySignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey);

// Where the signature of a build is written and served: the build's path
// with ".sig" added.
QString signaturePath(const QString& buildPath);

} // namespace velmora::updater
