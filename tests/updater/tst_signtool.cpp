// The release signing tool: its key pair, signature and key file, and the
// updater's own check accepting exactly what the tool signed.
#include "updater/signtool.h"
#include "updater/updateinstaller.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace velmora::updater;

namespace {

// Succeeds only when the file opened and every byte was written; an empty array writes zero bytes
// and still succeeds, which the "empty" key-file row needs.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the permission bits, including setuid, setgid and sticky, or -1 when stat fails; a
// regular file readable and writable by its owner alone gives 0100600 & 07777 = 0600.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// exitCode stays -1 when the run timed out or ended abnormally, so a hang or crash never matches
// an expected code.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to 30 seconds for the program named by VELMORA_SIGN_PROGRAM; output is read only after
// it finished, so out and err hold everything it printed.
ToolRun runTool(const QStringList& args) {
    QProcess process;
    process.start(qEnvironmentVariable("VELMORA_SIGN_PROGRAM"), args);
    ToolRun run;
    if (!process.waitForFinished(30000)) return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestSignTool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What the updater makes of a build signed with a fresh key after the
    // build or the key changed.
    void updaterChecksSignedBuild_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as signed") << QStringLiteral("none") << true;
        QTest::newRow("one byte changed") << QStringLiteral("byte") << false;
        QTest::newRow("one byte appended") << QStringLiteral("append") << false;
        QTest::newRow("checked with another key") << QStringLiteral("key") << false;
        QTest::newRow("signature cut short") << QStringLiteral("signature") << false;
    }
    // Signs 70000 bytes of a repeating pattern, applies the row's change, then requires the
    // installer's check and the tool's verifySignature to give the same answer.
    void updaterChecksSignedBuild() {
        QFETCH(QString, change);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("release.key"));
        const QString build = dir.filePath(QStringLiteral("vlm.jpg"));
        const KeyPair pair = generateKeyPair();
        // 64 and 32 are the Ed25519 secret and public key sizes, and the public key must be the
        // one derivable from the secret key.
        QCOMPARE(pair.secretKey.size(), 64);
        QCOMPARE(pair.publicKey.size(), 32);
        QCOMPARE(publicKeyOf(pair.secretKey), pair.publicKey);
        QVERIFY(writeSecretKeyFile(keyFile, pair.secretKey));
        QByteArray bytes(70000, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        QVERIFY(writeBytes(build, bytes));

        // Signing with the key read back from the file means a key altered on its way through the
        // file would break the "as signed" row.
        QByteArray signature = signFile(build, readSecretKeyFile(keyFile));
        QCOMPARE(signature.size(), 64);
        QByteArray publicKey = pair.publicKey;
        if (change == QLatin1StringView("byte")) {
            bytes[40000] = char(bytes.at(40000) ^ 1);
            QVERIFY(writeBytes(build, bytes));
        } else if (change == QLatin1StringView("append")) {
            QVERIFY(writeBytes(build, bytes + 'x'));
        } else if (change == QLatin1StringView("key")) {
            publicKey = generateKeyPair().publicKey;
        } else if (change == QLatin1StringView("signature")) {
            signature.chop(1);
        }
        QCOMPARE(UpdateInstaller::verifyFile(build, signature, publicKey), accepted);
        QCOMPARE(verifySignature(build, signature, publicKey), accepted);
    }

    void keyFileIsTheOwnersOnly() {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("release.key"));
        const KeyPair pair = generateKeyPair();
        QVERIFY(writeSecretKeyFile(keyFile, pair.secretKey));
        // 0600: only the owner may read or write the secret key.
        QCOMPARE(modeOf(keyFile), 0600);
        QCOMPARE(readSecretKeyFile(keyFile), pair.secretKey);
        // The only copy of a release key is never overwritten.
        QVERIFY(!writeSecretKeyFile(keyFile, generateKeyPair().secretKey));
        QCOMPARE(readSecretKeyFile(keyFile), pair.secretKey);
    }

    void unusableKeyFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        // 32 bytes as hex give 64 valid characters, half of what a 64-byte key needs.
        QTest::newRow("too short") << QByteArray(QByteArray(32, '\x11').toHex());
        QTest::newRow("not hex") << QByteArray(128, 'z');
        // Valid hex on both sides of one non-hex pair, so a reader that skipped bad characters
        // would still find 64 bytes.
        QTest::newRow("hex with other characters")
            << QByteArray(QByteArray(63, '\x11').toHex() + "zz" + QByteArray(1, '\x11').toHex());
    }
    void unusableKeyFiles() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("bad.key"));
        QVERIFY(writeBytes(keyFile, content));
        // Each bad file must yield an empty key, and signing with that empty key must yield no
        // signature.
        QVERIFY(readSecretKeyFile(keyFile).isEmpty());
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("build")), QByteArray("x")));
        QVERIFY(signFile(dir.filePath(QStringLiteral("build")), readSecretKeyFile(keyFile)).isEmpty());
    }

    // The program as a release is made with it: keygen, sign, verify.
    void programSignsWhatTheUpdaterAccepts() {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("release.key"));
        const QString build = dir.filePath(QStringLiteral("vlm.jpg"));
        QVERIFY(writeBytes(build, QByteArray(5000, 'b')));

        // keygen prints the public key as 64 hex characters, which must match the key stored in
        // the file it wrote.
        const ToolRun keygen = runTool({QStringLiteral("keygen"), keyFile});
        QCOMPARE(keygen.exitCode, 0);
        const QString publicHex = keygen.out.trimmed();
        QCOMPARE(publicHex.size(), 64);
        QCOMPARE(publicHex.toLatin1(), publicKeyOf(readSecretKeyFile(keyFile)).toHex());
        QCOMPARE(modeOf(keyFile), 0600);
        // A second keygen on an existing key file must fail with exit code 1 instead of replacing
        // the key.
        QCOMPARE(runTool({QStringLiteral("keygen"), keyFile}).exitCode, 1);

        // sign writes the signature beside the build as build + ".sig" and prints that path.
        const ToolRun signing = runTool({QStringLiteral("sign"), build, keyFile});
        QCOMPARE(signing.exitCode, 0);
        QCOMPARE(signing.out.trimmed(), build + QStringLiteral(".sig"));
        const QByteArray signature = readBytes(build + QStringLiteral(".sig"));
        QCOMPARE(signature.size(), 64);
        QVERIFY(UpdateInstaller::verifyFile(build, signature, QByteArray::fromHex(publicHex.toLatin1())));
        const ToolRun good = runTool({QStringLiteral("verify"), build, publicHex});
        QCOMPARE(good.exitCode, 0);
        QCOMPARE(good.out, QStringLiteral("good signature: ") + build + u'\n');

        // Same length, last byte changed from 'b' to 'c': the old signature must now fail in both
        // the tool and the installer.
        QVERIFY(writeBytes(build, QByteArray(4999, 'b') + 'c'));
        const ToolRun tampered = runTool({QStringLiteral("verify"), build, publicHex});
        QCOMPARE(tampered.exitCode, 1);
        QCOMPARE(tampered.err, QStringLiteral("bad signature: ") + build + u'\n');
        QVERIFY(!UpdateInstaller::verifyFile(build, signature, QByteArray::fromHex(publicHex.toLatin1())));

        // The test expects exit code 2 for a sign call without its key file and for a public key
        // that is not 64 hex characters, and 1 for a key file that does not exist.
        QCOMPARE(runTool({QStringLiteral("sign"), build}).exitCode, 2);
        QCOMPARE(runTool({QStringLiteral("verify"), build, QStringLiteral("abc")}).exitCode, 2);
        QCOMPARE(
            runTool({QStringLiteral("sign"), build, dir.filePath(QStringLiteral("missing.key"))}).exitCode,
            1);
    }
};

// Runs the slots under a QCoreApplication without a GUI; the moc include supplies the Q_OBJECT
// code for a class defined in this .cpp.
QTEST_GUILESS_MAIN(TestSignTool)
#include "tst_signtool.moc"
