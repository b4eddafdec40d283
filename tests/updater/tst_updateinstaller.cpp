/*
 * Tests the updater's Downloader and UpdateInstaller against a local Sandbox web server that
 * serves one build and its signature. initTestCase must run first, since it loads the test secret
 * key and starts the shared sandbox; init returns the build kind to Good before every test, and
 * serve() publishes a build signed with that key. Each test picks a server behaviour through the
 * ?kind= query or setBuildKind, then checks the Downloader's progress and status signals or the
 * installer's outcome. Installer tests place a shell script named velmora in a temporary folder,
 * and waitForRun reads which build that script recorded.
 */
#include "sandbox/sandbox.h"
#include "signing.h"
#include "updater/downloader.h"
#include "updater/updateinstaller.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velmora;
using namespace velmora::updater;
using velmora::sandbox::Sandbox;

namespace {

// One entDLFileDowning emission without its path: bytes so far, announced size and speed.
struct Chunk {
    qint64 downloaded;
    qint64 fileSize;
    qint64 speed;
};

// A deterministic a..z pattern, e.g. bytesOf(28) is the alphabet followed by "ab", so a partial
// download can be compared against bytesOf(size).left(n).
QByteArray bytesOf(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// A main program that notes which build ran.
QByteArray programScript(const QByteArray& name) {
    // Run as a shell script, it writes its name into a file "ran" in its own directory, found
    // through $0, so the test learns which program was started.
    return "#!/bin/sh\necho " + name + " > \"$(dirname \"$0\")/ran\"\n";
}

// The write result is not checked; only the permission change is, and ExeOwner is added to the
// existing bits so the script can be started.
bool writeFile(const QString& path, const QByteArray& bytes, bool executable) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program started by the installer writes "ran" beside itself.
QByteArray waitForRun(const QString& folder) {
    // Polls every 50 ms for up to 10 seconds while processing events, and returns an empty array
    // if no program wrote the marker in time.
    const QString marker = folder + QStringLiteral("/ran");
    QDeadlineTimer deadline(10000);
    while (readFile(marker).isEmpty() && !deadline.hasExpired())
        QTest::qWait(50);
    return readFile(marker).trimmed();
}

} // namespace

class TestUpdateInstaller : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Sandbox> sandbox;
    // Test secret key from the test data folder; its public half is what each UpdateInstaller here
    // is given to trust.
    QByteArray secretKey;

    // The build URL on the sandbox, with ?kind=<kind> appended only when a kind is given, e.g.
    // "truncated" gives .../soft/vlm.jpg?kind=truncated.
    QString buildAddress(const QString& kind = QString()) const {
        return sandbox->baseUrl() + QStringLiteral("/soft/vlm.jpg") +
               (kind.isEmpty() ? QString() : QStringLiteral("?kind=") + kind);
    }
    void serve(const QByteArray& build) {
        sandbox->setBuild(build);
        // The signature always covers exactly the served bytes with the test key, so rows needing
        // a wrong or missing signature must override it after calling serve.
        sandbox->setBuildSignature(test::sign(build, secretKey));
    }

private Q_SLOTS:
    void initTestCase() {
        secretKey = test::testSecretKey();
        // An empty key means the key file could not be read and no build could be signed, so the
        // whole case stops here.
        QVERIFY(!secretKey.isEmpty());
        sandbox = std::make_unique<Sandbox>();
        QVERIFY(sandbox->start());
    }
    void init() { sandbox->setBuildKind(Sandbox::BuildKind::Good); }
    void cleanupTestCase() { sandbox.reset(); }

    void chunkEdges_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<qint64>>("downloaded");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<bool>("complete");
        // 2000 bytes arrive in 512-byte steps, three full chunks then the 464-byte rest, so
        // progress reports 512, 1024, 1536 and 2000, each with the announced 2000.
        QTest::newRow("announced size")
            << QStringLiteral("good") << 2000 << QList<qint64>{512, 1024, 1536, 2000} << qint64(2000) << true;
        // Without an announced length the reported file size stays 0, yet the download still
        // counts as complete.
        QTest::newRow("no size") << QStringLiteral("nolength") << 1000 << QList<qint64>{512, 1000}
                                 << qint64(0) << true;
        // 513 bytes test the edge just past one chunk: one 512-byte report and a one-byte tail.
        QTest::newRow("one byte past a chunk")
            << QStringLiteral("good") << 513 << QList<qint64>{512, 513} << qint64(513) << true;
        // The server announces 2000 but stops after 1000, so the download returns 1000, is not
        // complete and keeps just those bytes on disk.
        QTest::newRow("truncated") << QStringLiteral("truncated") << 2000 << QList<qint64>{512, 1000}
                                   << qint64(2000) << false;
    }
    void chunkEdges() {
        QFETCH(QString, kind);
        QFETCH(int, size);
        QFETCH(QList<qint64>, downloaded);
        QFETCH(qint64, announced);
        QFETCH(bool, complete);
        serve(bytesOf(size));
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("ls"));

        Downloader downloader;
        QList<Chunk> chunks;
        QList<int> statuses;
        connect(&downloader, &Downloader::entDLFileDowning, this,
                [&](const QString&, qint64 d, qint64 f, qint64 s) {
                    chunks.append({d, f, s});
                });
        connect(&downloader, &Downloader::entDLFileStatus, this, [&](int s) { statuses.append(s); });

        // DLFile returns the number of bytes written, which must equal the last progress value.
        const qint64 written = downloader.DLFile(buildAddress(kind), target);
        QCOMPARE(written, downloaded.last());
        QCOMPARE(downloader.lastDownloadComplete(), complete);
        QCOMPARE(readFile(target), bytesOf(size).left(int(written)));
        QCOMPARE(chunks.size(), downloaded.size());
        for (int i = 0; i < chunks.size(); ++i) {
            QCOMPARE(chunks.at(i).downloaded, downloaded.at(i));
            QCOMPARE(chunks.at(i).fileSize, announced);
            QCOMPARE(chunks.at(i).speed, qint64(1025)); // within the first second
        }
        // Every row, the truncated one included, must produce this same status sequence.
        QCOMPARE(statuses, (QList<int>{1, 2, 3, 4, 9, 6}));
    }

    // Compressed on the wire: the announced size counts fewer bytes than arrive.
    void moreBytesThanAnnounced() {
        const QByteArray build = bytesOf(20000);
        serve(build);
        QTemporaryDir folder;
        Downloader downloader;
        QList<Chunk> chunks;
        connect(&downloader, &Downloader::entDLFileDowning, this,
                [&](const QString&, qint64 d, qint64 f, qint64 s) {
                    chunks.append({d, f, s});
                });
        const qint64 written = downloader.DLFile(buildAddress(QStringLiteral("oversized")),
                                                 folder.filePath(QStringLiteral("ls")));
        // The announced size neither stops nor fails the download: all 20000 bytes are written and
        // it counts as complete.
        QCOMPARE(written, qint64(build.size()));
        QVERIFY(downloader.lastDownloadComplete());
        QCOMPARE(readFile(folder.filePath(QStringLiteral("ls"))), build);
        QVERIFY(!chunks.isEmpty());
        QVERIFY(chunks.last().fileSize > 0);
        QVERIFY(chunks.last().fileSize < chunks.last().downloaded);
    }

    void failedRequests_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("no build on the server") << QStringLiteral("/soft/none.jpg") << QList<int>{1, 2, 8, 6};
        QTest::newRow("nothing listening")
            << QStringLiteral("http://127.0.0.1:1/soft/vlm.jpg") << QList<int>{1, 2, 8, 6};
        QTest::newRow("no web address") << QStringLiteral("file:///bin/sh") << QList<int>{1, 7};
    }
    void failedRequests() {
        QFETCH(QString, address);
        QFETCH(QList<int>, statuses);
        QTemporaryDir folder;
        Downloader downloader;
        QList<int> seen;
        connect(&downloader, &Downloader::entDLFileStatus, this, [&](int s) { seen.append(s); });
        // Addresses starting with / are paths on the sandbox; others are used as they stand.
        const QString url = address.startsWith(u'/') ? sandbox->baseUrl() + address : address;
        QCOMPARE(downloader.DLFile(url, folder.filePath(QStringLiteral("ls"))), qint64(0));
        QCOMPARE(seen, statuses);
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("ls"))));
    }

    void stopAfterAChunk() {
        serve(bytesOf(5000));
        QTemporaryDir folder;
        Downloader downloader;
        QList<int> seen;
        // Stopping from the first progress signal ends the download after one 512-byte chunk of
        // the 5000.
        connect(&downloader, &Downloader::entDLFileDowning, &downloader, &Downloader::DLFileStop);
        connect(&downloader, &Downloader::entDLFileStatus, this, [&](int s) { seen.append(s); });
        QCOMPARE(downloader.DLFile(buildAddress(), folder.filePath(QStringLiteral("ls"))), qint64(512));
        QVERIFY(!downloader.lastDownloadComplete());
        QCOMPARE(seen, (QList<int>{1, 2, 3, 4, 5, 6}));
    }

    void goodBuildInstalledAndStarted() {
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("velmora"));
        QVERIFY(writeFile(program, programScript("old"), true));
        const QByteArray build = programScript("new");
        serve(build);

        // With no launcher given, the installer itself must start the program, seen through the
        // marker the new script writes.
        UpdateInstaller installer(folder.path(), test::publicKeyOf(secretKey));
        QCOMPARE(installer.run(buildAddress()), UpdateInstaller::Outcome::Installed);
        QCOMPARE(waitForRun(folder.path()), QByteArray("new"));
        QCOMPARE(readFile(program), build);
        // The installed build must be executable by owner and others, and the temporary download
        // "ls" must be gone.
        QVERIFY(QFile::permissions(program) & QFileDevice::ExeOwner);
        QVERIFY(QFile::permissions(program) & QFileDevice::ExeOther);
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("ls"))));
    }

    // A build that cannot be trusted is deleted and the old program runs on.
    void untrustedBuildRefused_data() {
        QTest::addColumn<Sandbox::BuildKind>("kind");
        QTest::addColumn<QByteArray>("signature"); // "other key", "none" or empty: the right one
        QTest::addColumn<UpdateInstaller::Outcome>("outcome");
        QTest::newRow("tampered") << Sandbox::BuildKind::Tampered << QByteArray()
                                  << UpdateInstaller::Outcome::Refused;
        QTest::newRow("signed by another key")
            << Sandbox::BuildKind::Good << QByteArray("other key") << UpdateInstaller::Outcome::Refused;
        QTest::newRow("no signature")
            << Sandbox::BuildKind::Good << QByteArray("none") << UpdateInstaller::Outcome::Refused;
        QTest::newRow("truncated") << Sandbox::BuildKind::Truncated << QByteArray()
                                   << UpdateInstaller::Outcome::DownloadFailed;
    }
    void untrustedBuildRefused() {
        QFETCH(Sandbox::BuildKind, kind);
        QFETCH(QByteArray, signature);
        QFETCH(UpdateInstaller::Outcome, outcome);
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("velmora"));
        QVERIFY(writeFile(program, programScript("old"), true));
        const QByteArray build = programScript("new") + bytesOf(3000);
        serve(build);
        // serve() has already called test::sign, which runs sodium_init, before
        // crypto_sign_keypair is used here.
        if (signature == "other key") {
            QByteArray otherKey(crypto_sign_SECRETKEYBYTES, '\0');
            QByteArray otherPublic(crypto_sign_PUBLICKEYBYTES, '\0');
            crypto_sign_keypair(reinterpret_cast<unsigned char*>(otherPublic.data()),
                                reinterpret_cast<unsigned char*>(otherKey.data()));
            sandbox->setBuildSignature(test::sign(build, otherKey));
        } else if (signature == "none") {
            sandbox->setBuildSignature(QByteArray());
        }
        // Set after serve, so each row serves the correctly signed build under its own kind.
        sandbox->setBuildKind(kind);

        UpdateInstaller installer(folder.path(), test::publicKeyOf(secretKey));
        // A truncated build ends as DownloadFailed, the others as Refused; in every row the old
        // program must still start and stay unchanged.
        QCOMPARE(installer.run(buildAddress()), outcome);
        QCOMPARE(waitForRun(folder.path()), QByteArray("old"));
        QCOMPARE(readFile(program), programScript("old"));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("ls"))));
    }

    void emptyAnswerReplacesNothing() {
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("velmora"));
        QVERIFY(writeFile(program, programScript("old"), true));
        // An empty build is a download failure, not a zero-byte program to install.
        serve(QByteArray());
        UpdateInstaller installer(folder.path(), test::publicKeyOf(secretKey));
        QCOMPARE(installer.run(buildAddress()), UpdateInstaller::Outcome::DownloadFailed);
        QCOMPARE(waitForRun(folder.path()), QByteArray("old"));
        QCOMPARE(readFile(program), programScript("old"));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("ls"))));
    }

    void unreachableServerStartsOldProgram() {
        QTemporaryDir folder;
        QStringList started;
        // The third argument takes the place of starting a program: it records each path and
        // reports success.
        UpdateInstaller installer(folder.path(), test::publicKeyOf(secretKey), [&](const QString& path) {
            started.append(path);
            return true;
        });
        QCOMPARE(installer.run(QStringLiteral("http://127.0.0.1:1/soft/vlm.jpg")),
                 UpdateInstaller::Outcome::DownloadFailed);
        // Even after a failed download the launcher is called exactly once, with the program path
        // in the install folder, though no program exists there.
        QCOMPARE(started, QStringList{folder.filePath(QStringLiteral("velmora"))});
    }

    void cancelDuringDownload() {
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("velmora"));
        QVERIFY(writeFile(program, programScript("old"), true));
        serve(programScript("new") + bytesOf(5000));
        QStringList started;
        UpdateInstaller installer(folder.path(), test::publicKeyOf(secretKey), [&](const QString& path) {
            started.append(path);
            return true;
        });
        // Cancelling on the first progress report must give Cancelled, start nothing, and leave
        // the old program and no download file.
        connect(&installer.downloader(), &Downloader::entDLFileDowning, this, [&] { installer.cancel(); });
        QCOMPARE(installer.run(buildAddress()), UpdateInstaller::Outcome::Cancelled);
        QVERIFY(started.isEmpty());
        QCOMPARE(readFile(program), programScript("old"));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("ls"))));
    }

    void downloadAddressFromTheFileBeside() {
        QTemporaryDir folder;
        UpdateInstaller installer(folder.path(), QByteArray());
        // With no address file in the folder, the built-in default address is used.
        QCOMPARE(installer.downloadAddress(), QString(UpdateInstaller::defaultAddress));
        // Only the first line of the address file counts; the line after it is ignored.
        QVERIFY(writeFile(folder.filePath(QString(UpdateInstaller::addressFileName)),
                          "http://127.0.0.1:9/soft/vlm.jpg\nignored\n", false));
        QCOMPARE(installer.downloadAddress(), QStringLiteral("http://127.0.0.1:9/soft/vlm.jpg"));
        // signatureAddress puts .sig before the query, not after it.
        QCOMPARE(UpdateInstaller::signatureAddress(QStringLiteral("http://h/soft/vlm.jpg?kind=good")),
                 QStringLiteral("http://h/soft/vlm.jpg.sig?kind=good"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateInstaller)
#include "tst_updateinstaller.moc"
