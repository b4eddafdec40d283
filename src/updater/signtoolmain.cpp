// velmora-sign: makes the release key and signs builds for the updater.
//   velmora-sign keygen OUT.key          new key pair; prints the public key
//   velmora-sign sign BUILD KEYFILE      writes BUILD.sig
//   velmora-sign verify BUILD PUBKEYHEX  checks BUILD.sig
// Exit codes: 0 done, 1 failed, 2 wrong usage.
#include "updater/signtool.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

using namespace velmora::updater;

namespace {

int usage(QTextStream& err) {
    err << "usage: velmora-sign keygen OUT.key\n"
           "       velmora-sign sign BUILD KEYFILE\n"
           "       velmora-sign verify BUILD PUBKEYHEX\n";
    return 2;
}

int keygen(const QString& keyPath, QTextStream& out, QTextStream& err) {
    const KeyPair pair = generateKeyPair();
    if (pair.secretKey.isEmpty()) {
        err << "the crypto library did not start\n";
        return 1;
    }
    if (!writeSecretKeyFile(keyPath, pair.secretKey)) {
        err << "cannot create " << keyPath << " (an existing key file is never replaced)\n";
        return 1;
    }
    out << pair.publicKey.toHex() << '\n';
    return 0;
}

int sign(const QString& build, const QString& keyPath, QTextStream& out, QTextStream& err) {
    const QByteArray secretKey = readSecretKeyFile(keyPath);
    if (secretKey.isEmpty()) {
        err << "not a key file: " << keyPath << '\n';
        return 1;
    }
    const QByteArray signature = signFile(build, secretKey);
    // The signature is checked against the key's own public half before it
    // is written, so a damaged key file cannot produce a signature the
    // updater would refuse.
    const QByteArray publicKey = publicKeyOf(secretKey);
    if (signature.isEmpty() || !verifySignature(build, signature, publicKey)) {
        err << "cannot sign " << build << '\n';
        return 1;
    }
    QSaveFile file(signaturePath(build));
    if (!file.open(QIODevice::WriteOnly) || file.write(signature) != signature.size() || !file.commit()) {
        err << "cannot write " << signaturePath(build) << '\n';
        return 1;
    }
    out << signaturePath(build) << '\n';
    return 0;
}

int verify(const QString& build, const QString& publicKeyHex, QTextStream& out, QTextStream& err) {
    const QByteArray publicKey = QByteArray::fromHex(publicKeyHex.toLatin1());
    if (publicKeyHex.size() != 64 || publicKey.size() != 32) {
        err << "the public key must be 64 hex digits\n";
        return 2;
    }
    QFile file(signaturePath(build));
    const QByteArray signature = file.open(QIODevice::ReadOnly) ? file.read(1024) : QByteArray();
    if (!verifySignature(build, signature, publicKey)) {
        err << "bad signature: " << build << '\n';
        return 1;
    }
    out << "good signature: " << build << '\n';
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1StringView("keygen") && args.size() == 2) return keygen(args.at(1), out, err);
    if (command == QLatin1StringView("sign") && args.size() == 3)
        return sign(args.at(1), args.at(2), out, err);
    if (command == QLatin1StringView("verify") && args.size() == 3)
        return verify(args.at(1), args.at(2), out, err);
    return usage(err);
}
