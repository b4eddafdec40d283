/*
 * Checks how loadSupportSettings fills a Session's settings from data/c.txt, which each test
 * writes in the doubly scrambled form built by scrambledTwice. Each row of readsDataCTxt prepares
 * a temporary program folder, with or without the file, loads it and compares the support address,
 * telephone and back-office host with the expected values, whose defaults come from a fresh
 * Settings. databasePasswordIsASetting copies the staged data, overrides only the database
 * password and checks that connections then fail.
 */
#include "common/json.h"
#include "common/scrambler.h"
#include "startup/session.h"
#include "startup/supportsettings.h"
#include "startup/connections.h"
#include "storage/files.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

class TestSupportSettings : public QObject {
    Q_OBJECT

    static QString scrambledTwice(const QString& text) {
        // Scrambles twice with the key and suffix a fresh Settings gives, so the text lies on disk
        // in the form the test expects loadSupportSettings to read.
        const QString key(Settings::supportFileKey);
        const QString suffix = Settings().value(Settings::scramblerSuffix);
        return scramble(scramble(text, key, suffix), key, suffix);
    }

private Q_SLOTS:
    void readsDataCTxt_data() {
        QTest::addColumn<QString>("file"); // plain text of c.txt; "<none>" for no file
        QTest::addColumn<QString>("burl");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("host");
        const QString defaultUrl = Settings().value(Settings::supportAddress);
        const QString defaultTel = Settings().value(Settings::supportTelephone);
        const QString defaultHost = Settings().value(Settings::backOfficeHost);
        QTest::newRow("no file") << QStringLiteral("<none>") << defaultUrl << defaultTel << defaultHost;
        // An empty file leaves all three defaults, but in the rows below burl and tel become empty
        // when absent or when the text is not a JSON object, while bohost keeps its default unless
        // given.
        QTest::newRow("empty file") << QString() << defaultUrl << defaultTel << defaultHost;
        QTest::newRow("object") << QStringLiteral(
                                       "{\"burl\":\"http://help.example/"
                                       "\",\"tel\":\"021-1234\",\"bohost\":\"http://127.0.0.1:8080\"}")
                                << QStringLiteral("http://help.example/") << QStringLiteral("021-1234")
                                << QStringLiteral("http://127.0.0.1:8080");
        QTest::newRow("object without tel")
            << QStringLiteral("{\"burl\":\"http://help.example/\"}") << QStringLiteral("http://help.example/")
            << QString() << defaultHost;
        QTest::newRow("not an object")
            << QStringLiteral("just text") << QString() << QString() << defaultHost;
    }
    void readsDataCTxt() {
        QFETCH(QString, file);
        QFETCH(QString, burl);
        QFETCH(QString, tel);
        QFETCH(QString, host);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
        if (file != QLatin1StringView("<none>"))
            QVERIFY(writeTextFile(scrambledTwice(file), dir.filePath(QStringLiteral("data/c.txt"))));
        // The Session is built on the temporary folder, so only the file written above is read.
        Session session(dir.path());
        loadSupportSettings(session);
        QCOMPARE(session.settings.value(Settings::supportAddress), burl);
        QCOMPARE(session.settings.value(Settings::supportTelephone), tel);
        QCOMPARE(session.settings.value(Settings::backOfficeHost), host);
    }

    void databasePasswordIsASetting() {
        QTemporaryDir dir;
        QVERIFY2(test::copyStagedData(dir.path()), "the staged program folder is missing");
        QVERIFY(writeTextFile(scrambledTwice(QStringLiteral("{\"dbpassword\":\"changed\"}")),
                              dir.filePath(QStringLiteral("data/c.txt"))));
        Session session(dir.path());
        loadSupportSettings(session);
        QCOMPARE(session.dbPassword(), QStringLiteral("changed"));
        QVERIFY(!openConnections(session)); // the shipped files carry the built-in password
        QVERIFY(!session.sysConn.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestSupportSettings)
#include "tst_supportsettings.moc"
