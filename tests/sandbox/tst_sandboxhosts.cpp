// The sandbox as the outside world in miniature: a port per host, the
// program folder pointed at it, the catalog, and clients that send slowly.

#include "accounts/accounts.h"
#include "common/http.h"
#include "common/json.h"
#include "sandbox/sandbox.h"
#include "startup/configuration.h"
#include "startup/session.h"
#include "startup/supportsettings.h"
#include "storage/files.h"
#include "support/stagecopy.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace velmora;
using namespace velmora::sandbox;
using namespace Qt::StringLiterals;

class TestSandboxHosts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyHostHasItsOwnPort() {
        Sandbox sandbox;
        QVERIFY(sandbox.start());
        QSet<int> ports;
        for (int i = 0; i < hostCount; ++i)
            ports.insert(sandbox.port(Host(i)));
        QCOMPARE(ports.size(), hostCount);
        QVERIFY(!ports.contains(0));

        // Every host setting of the program names one of them.
        const auto settings = sandbox.settingsForProgram();
        QStringList keys;
        for (const auto& [key, value] : settings) {
            keys.append(key);
            QVERIFY2(value.startsWith(u"http://127.0.0.1:"_s), qPrintable(key));
        }
        for (const QString& key : Settings::hostKeys())
            QVERIFY2(keys.contains(key), qPrintable(key));
        QVERIFY(keys.contains(QString(Settings::configurationAddress)));
    }

    // As a demo run starts it: the folder's settings then lead to the
    // sandbox, its configuration loads, and the demo seller is the default.
    void configuresAProgramFolder() {
        QTemporaryDir folder;
        QVERIFY(test::copyProgramFolder(folder.path()));
        const QString program = qEnvironmentVariable("VELMORA_SANDBOX_PROGRAM");
        QProcess process;
        const auto stop = qScopeGuard([&process] {
            process.kill();
            process.waitForFinished(5000);
        });
        process.start(program, {u"--port"_s, u"0"_s, u"--root"_s, folder.path(), u"--configure"_s});
        QVERIFY(process.waitForStarted());
        QVERIFY(process.waitForReadyRead(10000));
        const int port = process.readLine().trimmed().toInt();
        QVERIFY(port > 0);

        Session session(folder.path());
        loadSupportSettings(session);
        const QString main = u"http://127.0.0.1:"_s + QString::number(port);
        QCOMPARE(session.settings.value(Settings::configurationAddress), main + u"/config"_s);
        QVERIFY(session.settings.value(Settings::backOfficeHost).startsWith(u"http://127.0.0.1:"_s));
        QVERIFY(session.settings.value(Settings::backOfficeHost) != main);
        // The support address and telephone stay.
        QCOMPARE(session.settings.value(Settings::supportTelephone), Settings().value(Settings::supportTelephone));

        QVERIFY(openDatabase(session.sysConn, session.path(u"data/sys.jpg"_s), session.dbPassword()));
        int defaults = 0;
        bool seller = false;
        for (const AccountRow& row : loadAccounts(session.sysConn)) {
            defaults += row.isDefault;
            if (row.name != QString(demoSellerAccount)) continue;
            seller = true;
            QCOMPARE(row.password, QString(demoSellerPassword));
            QVERIFY(row.isDefault);
        }
        QVERIFY(seller);
        QCOMPARE(defaults, 1);
        QVERIFY(QFileInfo::exists(folder.filePath(u"data/seller@shop.com/product.jpg"_s)));

        const ConfigurationResult configuration =
            loadConfiguration(session.network, session.settings, QString(demoSellerAccount), folder.path(), 0);
        QVERIFY(configuration.ok);
        QVERIFY(configuration.documents.siteDefs.contains(u"taobao"_s));
        // Host placeholders became the sandbox's hosts.
        QCOMPARE(configuration.documents.backofficeDefs.value(u"k"_s).toDict().text(u"url"_s),
                 session.settings.value(Settings::backOfficeHost) + u"/wsproduct/login_check.htm?rnd="_s);

        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
    }

    void catalogIsJson() {
        Sandbox sandbox;
        QVERIFY(sandbox.start());
        Network network;
        const Value catalog = json::parse(httpGet(network, sandbox.baseUrl() + u"/_catalog"_s, u"UTF-8"_s, true));
        QVERIFY(catalog.isDict());
        for (qsizetype i = 0; i < catalog.toDict().count(); ++i) {
            const Dict& kinds = catalog.toDict().valueAt(i).toDict();
            QVERIFY(kinds.value(u"products"_s).isList());
            QVERIFY(kinds.value(u"lists"_s).isList());
            QVERIFY(kinds.value(u"stores"_s).isList());
        }
    }

    // Clients that connect and then send nothing hold no more than their own
    // connection: others are still answered, and the silent ones are cut off.
    void slowClientsDoNotStopTheService() {
        Sandbox sandbox;
        QVERIFY(sandbox.start());
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < 12; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(u"127.0.0.1"_s, quint16(sandbox.port()));
            QVERIFY(socket->waitForConnected(5000));
            socket->write("GET /fixtures/text?body=x HTTP/1.1\r\nHost: 127.0.0.1\r\n");
            QVERIFY(socket->waitForBytesWritten(5000));
            silent.push_back(std::move(socket));
        }
        Network network;
        QCOMPARE(httpGet(network, sandbox.baseUrl() + u"/fixtures/text?body=answered"_s, u"UTF-8"_s, true),
                 u"answered"_s);
        // A client that never finishes its request is disconnected.
        QTRY_VERIFY_WITH_TIMEOUT(silent.front()->state() == QAbstractSocket::UnconnectedState, 15000);
    }
};

QTEST_GUILESS_MAIN(TestSandboxHosts)
#include "tst_sandboxhosts.moc"
