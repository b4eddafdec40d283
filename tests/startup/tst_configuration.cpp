/*
 * Tests loadConfiguration and readConfigurationAnswer. The documents are loaded either from an
 * HTTP sandbox (the in-process Sandbox class or the standalone sandbox program) or from a program
 * folder when the configuration address is empty. A fresh Network is made before each test and
 * released in cleanup; several tests also release it themselves before their sandbox goes out of
 * scope. checkDocuments holds the expected content of the tests/data/config documents, including
 * host placeholder substitution and the screen-width-derived width. The failure cases expect
 * failureText together with ok false.
 */
#include "common/network.h"
#include "sandbox/sandbox.h"
#include "startup/configuration.h"
#include "startup/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velmora;
using velmora::sandbox::Sandbox;

namespace {

const QString failureText = QStringLiteral("服务器正忙，连接失败，请重新启动软件。");
// For this width, checkDocuments expects the des field's "e" to be 28800 - 1000 = 27800.
constexpr int screenWidth = 28800; // twips of a 1920-pixel screen

QString testData() {
    return QString::fromLocal8Bit(qgetenv("VELMORA_TEST_DATA"));
}

bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    // A write of zero bytes also counts as success, so an empty text gives an empty file.
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// A program folder whose config/ is a copy of the test documents, with one
// document replaced (or removed, for an empty text).
bool makeProgramFolder(const QTemporaryDir& dir, const QString& replacedFile, const QString& replacement) {
    // mkdir fails if config already exists, so each temporary directory is used once.
    if (!QDir(dir.path()).mkdir(QStringLiteral("config"))) return false;
    for (const QLatin1StringView name : configurationFileNames) {
        const QString target = dir.path() + QStringLiteral("/config/") + name;
        // An empty replacement skips both the copy and the write, so that document is absent from
        // the folder.
        if (name == replacedFile) {
            if (!replacement.isEmpty() && !writeText(target, replacement)) return false;
        } else if (!QFile::copy(testData() + QStringLiteral("/config/") + name, target)) {
            return false;
        }
    }
    return true;
}

// Points the configuration address at the sandbox's /config path and fixes the three hosts that
// checkDocuments expects in substituted URLs.
Settings sandboxSettings(const QString& baseUrl) {
    Settings settings;
    settings.setValue(QString(Settings::configurationAddress), baseUrl + QStringLiteral("/config"));
    settings.setValue(QString(Settings::backOfficeHost), QStringLiteral("http://bo.test"));
    settings.setValue(QString(Settings::loginHost), QStringLiteral("http://login.test"));
    settings.setValue(QString(Settings::fileUploadHost), QStringLiteral("http://upload.test"));
    return settings;
}

Settings sandboxSettings(const Sandbox& sandbox) {
    return sandboxSettings(sandbox.baseUrl());
}

} // namespace

class TestConfiguration : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Network> network;

    // What every successful load must give for the documents of tests/data/config.
    void checkDocuments(const ConfigurationResult& result) {
        QVERIFY(result.ok);
        QVERIFY(result.error.isEmpty());
        const ConfigurationDocuments& docs = result.documents;
        QCOMPARE(docs.fieldDefs.count(), 3);
        QCOMPARE(docs.fieldDefs.value(QStringLiteral("name1")).toDict().text(QStringLiteral("t")),
                 QStringLiteral("产品标题"));
        // The description spans the screen less 1000 twips.
        QCOMPARE(docs.fieldDefs.value(QStringLiteral("des")).toDict().value(QStringLiteral("e")).toInt(),
                 screenWidth - 1000);
        QCOMPARE(docs.settingsDoc.value(QStringLiteral("c")).toList().count(), 3);
        QCOMPARE(docs.settingsDoc.value(QStringLiteral("picsize")).toInt(), 204800);
        // keyAt(1) depends on the carriers keeping document order; CPAM is the second entry.
        QCOMPARE(docs.carrierDefs.keyAt(1), QStringLiteral("CPAM"));
        QCOMPARE(docs.carrierDefs.value(QStringLiteral("CPAM")).toDict().text(QStringLiteral("title")),
                 QStringLiteral("中国邮政小包"));
        // Host placeholders take the hosts of the settings, also inside texts of JSON.
        QCOMPARE(docs.backofficeDefs.value(QStringLiteral("g")).toDict().text(QStringLiteral("url")),
                 QStringLiteral("http://bo.test/product/post.htm"));
        QCOMPARE(docs.backofficeDefs.value(QStringLiteral("k")).toDict().text(QStringLiteral("url")),
                 QStringLiteral("http://login.test/check.htm"));
        QCOMPARE(docs.backofficeDefs.value(QStringLiteral("g")).toDict().text(QStringLiteral("dic")),
                 QStringLiteral("{\"from\":\"http://upload.test/x\"}"));
        QCOMPARE(docs.siteDefs.keyAt(0), QStringLiteral("taobao"));
        QCOMPARE(docs.siteDefs.value(QStringLiteral("taobao")).toDict().text(QStringLiteral("t")),
                 QStringLiteral("淘宝网"));
        QCOMPARE(docs.siteDefs.value(QStringLiteral("taobao")).toDict().text(QStringLiteral("n")),
                 QStringLiteral("a~b"));
    }

private Q_SLOTS:
    void init() { network = std::make_unique<Network>(); }
    void cleanup() { network.reset(); }

    void loadsFromTheService_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("query");
        QTest::newRow("mail address")
            << QStringLiteral("seller@shop.com") << QStringLiteral("a=seller@shop.com");
        // The account is percent-encoded in the query: "&" becomes %26 and "=" becomes %3D.
        QTest::newRow("ampersand and equals") << QStringLiteral("a&b=c") << QStringLiteral("a=a%26b%3Dc");
    }
    void loadsFromTheService() {
        QFETCH(QString, account);
        QFETCH(QString, query);
        Sandbox sandbox(testData());
        QVERIFY(sandbox.start());
        const ConfigurationResult result =
            loadConfiguration(*network, sandboxSettings(sandbox), account, QString(), screenWidth);
        checkDocuments(result);
        const QStringList targets = sandbox.requestTargets();
        // A good first answer needs exactly one request, whose target starts with a=, the encoded
        // account, c=0 and a rnd value beginning "0.".
        QCOMPARE(targets.size(), 1);
        QVERIFY2(
            targets.first().startsWith(QStringLiteral("/config?") + query + QStringLiteral("&c=0&rnd=0.")),
            qPrintable(targets.first()));
        network.reset();
    }

    // The sandbox program, as a demo run starts it, serves what the loader reads.
    void sandboxProgramServesTheConfiguration() {
        const QString program = qEnvironmentVariable("VELMORA_SANDBOX_PROGRAM");
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QProcess sandbox;
        // Port 0 lets the program pick a free port; it prints that port as its first output line,
        // which is read below.
        sandbox.start(program,
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--root"), testData()});
        QVERIFY(sandbox.waitForStarted());
        QVERIFY(sandbox.waitForReadyRead(10000));
        const int port = sandbox.readLine().trimmed().toInt();
        QVERIFY(port > 0);

        const QString baseUrl = QStringLiteral("http://127.0.0.1:") + QString::number(port);
        checkDocuments(loadConfiguration(*network, sandboxSettings(baseUrl),
                                         QStringLiteral("seller@shop.com"), QString(), screenWidth));
        network.reset();

        // The program must end with a normal exit and code 0 when terminated.
        sandbox.terminate();
        QVERIFY(sandbox.waitForFinished(10000));
        QCOMPARE(sandbox.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sandbox.exitCode(), 0);
    }

    void loadsFromTheConfigFolder() {
        Settings settings;
        // An empty configuration address makes the loader read the config folder under the given
        // program folder instead of the service.
        settings.setValue(QString(Settings::configurationAddress), QString());
        settings.setValue(QString(Settings::backOfficeHost), QStringLiteral("http://bo.test"));
        settings.setValue(QString(Settings::loginHost), QStringLiteral("http://login.test"));
        settings.setValue(QString(Settings::fileUploadHost), QStringLiteral("http://upload.test"));
        // Folders with either separator.
        checkDocuments(
            loadConfiguration(*network, settings, QStringLiteral("test"), testData(), screenWidth));
        // The same folder is given with backslashes and a trailing separator, and it must load the
        // same documents.
        QString backslashed = testData() + QLatin1Char('/');
        backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
        checkDocuments(
            loadConfiguration(*network, settings, QStringLiteral("test"), backslashed, screenWidth));
    }

    // The service and the folder give the same documents, for the test
    // documents and for the ones the program ships.
    void serviceAndFolderAgree_data() {
        QTest::addColumn<QString>("programFolder");
        QTest::newRow("test documents") << testData();
        // Two levels above the test data is the program folder with the shipped config documents.
        QTest::newRow("bundled documents") << testData() + QStringLiteral("/../..");
    }
    void serviceAndFolderAgree() {
        QFETCH(QString, programFolder);
        QVERIFY(QFile::exists(programFolder + QStringLiteral("/config/fields.json")));
        Sandbox sandbox(programFolder);
        QVERIFY(sandbox.start());
        const Settings fromService = sandboxSettings(sandbox);
        Settings fromFolder = fromService;
        // The only difference between the two settings is the empty address, so any difference in
        // the documents comes from the loading path.
        fromFolder.setValue(QString(Settings::configurationAddress), QString());

        const ConfigurationResult served =
            loadConfiguration(*network, fromService, QStringLiteral("seller"), QString(), screenWidth);
        const ConfigurationResult read =
            loadConfiguration(*network, fromFolder, QStringLiteral("seller"), programFolder, screenWidth);
        QVERIFY(served.ok);
        QVERIFY(read.ok);
        QCOMPARE(served.documents.fieldDefs, read.documents.fieldDefs);
        QCOMPARE(served.documents.settingsDoc, read.documents.settingsDoc);
        QCOMPARE(served.documents.carrierDefs, read.documents.carrierDefs);
        QCOMPARE(served.documents.backofficeDefs, read.documents.backofficeDefs);
        QCOMPARE(served.documents.siteDefs, read.documents.siteDefs);
        // Besides matching each other, the loaded documents must not be empty.
        for (const Dict* document : {&read.documents.settingsDoc, &read.documents.carrierDefs,
                                     &read.documents.backofficeDefs, &read.documents.siteDefs})
            QVERIFY(!document->isEmpty());
        network.reset();
    }

    void unusableDocuments_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // The field definitions must be a JSON object with a "des" object; each of these breaks
        // that rule and fails the whole load.
        QTest::newRow("field definitions a list")
            << QStringLiteral("fields.json") << QStringLiteral("[{\"des\": {}}]") << false;
        QTest::newRow("no des") << QStringLiteral("fields.json") << QStringLiteral("{\"name1\": {}}")
                                << false;
        QTest::newRow("des not an object")
            << QStringLiteral("fields.json") << QStringLiteral("{\"des\": 1}") << false;
        QTest::newRow("no field definitions") << QStringLiteral("fields.json") << QString() << false;
        QTest::newRow("field definitions not JSON")
            << QStringLiteral("fields.json") << QStringLiteral("<html>") << false;
        // The other documents are not checked: an unusable one stays empty.
        QTest::newRow("sites a list") << QStringLiteral("sites.json") << QStringLiteral("[1]") << true;
        QTest::newRow("no carriers") << QStringLiteral("carriers.json") << QString() << true;
    }
    void unusableDocuments() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        QVERIFY(makeProgramFolder(dir, file, text));

        Sandbox sandbox(dir.path());
        QVERIFY(sandbox.start());
        const Settings fromService = sandboxSettings(sandbox);
        Settings fromFolder = fromService;
        fromFolder.setValue(QString(Settings::configurationAddress), QString());

        // The folder path is passed in both runs; with an address set, the service is used
        // instead.
        for (const Settings& settings : {fromService, fromFolder}) {
            const ConfigurationResult result =
                loadConfiguration(*network, settings, QStringLiteral("seller"), dir.path(), screenWidth);
            QCOMPARE(result.ok, ok);
            QCOMPARE(result.error, ok ? QString() : failureText);
            if (ok) {
                QVERIFY(!result.documents.fieldDefs.isEmpty());
                // The replaced document is either sites or carriers, so one of the two ends up
                // empty.
                QVERIFY(result.documents.siteDefs.isEmpty() || result.documents.carrierDefs.isEmpty());
            }
        }
        network.reset();
    }

    void emptyServiceAnswer() {
        Sandbox sandbox(testData());
        QVERIFY(sandbox.start());
        // The sandbox answers /config with empty bodies four times; the loader must make exactly
        // four requests and then fail with failureText.
        sandbox.scriptEmptyAnswers(QStringLiteral("/config"), 4);
        const ConfigurationResult result = loadConfiguration(
            *network, sandboxSettings(sandbox), QStringLiteral("seller"), QString(), screenWidth);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, failureText);
        QCOMPARE(sandbox.requestCount(QStringLiteral("/config")), 4);
        // The fourth request carries a rnd3 parameter, so each retry is numbered in its target.
        QVERIFY(sandbox.requestTargets().last().contains(QStringLiteral("&rnd3=")));
        network.reset();
    }

    void readConfigurationAnswer_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no parts") << QStringLiteral("{\"des\":{}}") << false;
        // Parts are separated by "|$|$|", and the part after the first separator holds the field
        // definitions. An answer without a separator fails, and extra trailing parts are accepted.
        QTest::newRow("field definitions only") << QStringLiteral("x|$|$|{\"des\":{}}") << true;
        QTest::newRow("field definitions a list") << QStringLiteral("x|$|$|[{\"des\":{}}]|$|$|{}") << false;
        QTest::newRow("seven parts") << QStringLiteral("x|$|$|{\"des\":{}}|$|$|{}|$|$|{}|$|$|{}|$|$|{}|$|$|y")
                                     << true;
    }
    void readConfigurationAnswer() {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        // Default Settings are enough here, since only parsing and the result flags are checked.
        const ConfigurationResult result = velmora::readConfigurationAnswer(answer, Settings(), screenWidth);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.error, ok ? QString() : failureText);
    }

    void wrongScramblerSuffixFails() {
        Sandbox sandbox(testData());
        // When the sandbox uses a different scrambler suffix, its answer cannot be read and the
        // load ends in failureText.
        sandbox.setScramblerSuffix(QStringLiteral("zz!"));
        QVERIFY(sandbox.start());
        const ConfigurationResult result = loadConfiguration(
            *network, sandboxSettings(sandbox), QStringLiteral("seller"), QString(), screenWidth);
        QCOMPARE(result.error, failureText);
        network.reset();
    }
};

QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
