/*
 * Checks the shipped program folder as outside tools see it: the encrypted accounts database
 * through the sqlcipher shell, the velmora-cli tool run as a child process, the export templates
 * byte for byte, and the sample products through the storage queries. initTestCase copies the
 * staged folder and its config folder once, and every test shares that copy. The run helper starts
 * a program, feeds its standard input, waits under timeouts and returns its exit code and UTF-8
 * decoded output. The CLI tests point the tool at a folder through VELMORA_HOME or its --home
 * option.
 */
#include "common/charset.h"
#include "common/json.h"
#include "common/regex.h"
#include "startup/session.h"
#include "startup/settings.h"
#include "startup/connections.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/stagecopy.h"

#include <QFile>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

// exitCode stays -1 when the process does not start, times out or does not exit normally.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& arguments, const QByteArray& input,
        const QString& home = QString()) {
    QProcess process;
    // The environment is replaced only when a home is given, and then only VELMORA_HOME is added
    // to the system environment.
    if (!home.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_HOME"), home);
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    Run result;
    // Waits up to 10 seconds to start and 60 seconds to finish.
    if (!process.waitForStarted(10000)) return result;
    process.write(input);
    // Closing stdin gives the child an end of input, so a shell reading its script from stdin
    // exits after the last statement.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        // A hung child is killed and reaped before returning, so it does not outlive the test.
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash keeps the -1, whatever exitCode() would report.
    if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString sqlText(QString text) {
    // Quotes text as an SQL string literal by doubling single quotes: it's becomes 'it''s'.
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

// The shipped program folder as someone outside the program sees it: the
// database shell and the command-line tool.
class TestShippedData : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(test::copyStagedData(dir_.path()), "the staged program folder is missing");
        // The listing words states and categories by the configuration documents.
        QVERIFY(test::copyStagedFolders(dir_.path(), {QStringLiteral("config")}));
    }

    void accountsFileNeedsThePassword_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("readable");
        // The password from the default Settings must open the file; none, or any other, must not.
        QTest::newRow("default password") << Settings().value(Settings::databasePassword) << true;
        QTest::newRow("no password") << QString() << false;
        QTest::newRow("other password") << QStringLiteral("not-the-password") << false;
    }
    void accountsFileNeedsThePassword() {
        QFETCH(QString, key);
        QFETCH(bool, readable);
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        QVERIFY2(!shell.isEmpty(), "the sqlcipher shell is not installed");

        QString input;
        if (!key.isEmpty()) input = QStringLiteral("PRAGMA key = %1;\n").arg(sqlText(key));
        input += QStringLiteral("select acc from acc;\n");
        const Run result = run(shell, {dir_.filePath(QStringLiteral("data/sys.jpg"))}, input.toUtf8());
        if (readable) {
            QCOMPARE(result.exitCode, 0);
            // The acc table holds a single account, test.
            QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts), QStringList{QStringLiteral("test")});
        } else {
            QVERIFY(result.exitCode != 0);
            QVERIFY(result.out.isEmpty());
            // The shell's error for a wrong or missing key; it is printed into the failure message
            // when it differs.
            QVERIFY2(result.err.contains(QStringLiteral("file is encrypted or is not a database")),
                     qPrintable(result.err));
        }
    }

    void cliListsTheSampleProducts() {
        // The tool's folder comes from VELMORA_STAGE, while the copied folder is passed to it as
        // its home through the environment.
        const QString cli = qEnvironmentVariable("VELMORA_STAGE") + QStringLiteral("/velmora-cli");
        const Run accounts = run(cli, {QStringLiteral("accounts")}, QByteArray(), dir_.path());
        QCOMPARE(accounts.exitCode, 0);
        // Tab-separated output: a header line, then one line per account.
        QCOMPARE(accounts.out, QStringLiteral("acc\tdefault\ntest\tno\n"));

        const Run products =
            run(cli, {QStringLiteral("products"), QStringLiteral("test")}, QByteArray(), dir_.path());
        QCOMPARE(products.exitCode, 0);
        const QStringList lines = products.out.split(u'\n', Qt::SkipEmptyParts);
        // Seven lines: the summary, the column header and the five sample products.
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.at(0), QStringLiteral("account test: 5 products, page 1 of 1"));
        QCOMPARE(lines.at(1), QStringLiteral("id\ttitle\tcate\tuploadstatus\tcheckstatus\terr"));
        // The grid's words: a category path and the states' texts, never their codes.
        for (int i = 0; i < 5; ++i) {
            const QStringList fields = lines.at(i + 2).split(u'\t');
            QCOMPARE(fields.size(), 6);
            // Ids run from 5 down to 1.
            QCOMPARE(fields.at(0), QString::number(5 - i)); // newest first
            QVERIFY(fields.at(1).size() > 20);
            // toLongLong returns 0 for text that is not a number, so a non-empty category that is
            // not a numeric code passes.
            QVERIFY2(!fields.at(2).isEmpty() && fields.at(2).toLongLong() == 0, qPrintable(fields.at(2)));
            QVERIFY2(QStringList({QStringLiteral("未上传"), QStringLiteral("已上传"), QStringLiteral("上传失败")})
                         .contains(fields.at(3)),
                     qPrintable(fields.at(3)));
            QVERIFY2(QStringList({QStringLiteral("未提交"), QStringLiteral("审核中"), QStringLiteral("点击查看失败原因"),
                                  QStringLiteral("已下架"), QStringLiteral("正在销售")})
                         .contains(fields.at(4)),
                     qPrintable(fields.at(4)));
        }
    }

    // --home at a folder that is no program folder: the command fails and
    // writes nothing there, not even its log.
    void cliWritesNothingIntoAForeignFolder() {
        QTemporaryDir foreign;
        const QString cli = qEnvironmentVariable("VELMORA_STAGE") + QStringLiteral("/velmora-cli");
        // No VELMORA_HOME is set here; only --home names the folder.
        const Run accounts = run(cli, {QStringLiteral("--home"), foreign.path(), QStringLiteral("accounts")}, QByteArray());
        QCOMPARE(accounts.exitCode, 1);
        QVERIFY2(!accounts.err.isEmpty(), "the failure is told on the terminal");
        // The foreign folder is still empty after the failed run.
        QCOMPARE(QDir(foreign.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // The export templates are copied as they are into every export folder.
    void exportTemplates() {
        const QString header = QStringLiteral(
            "产品名称,产品图片,产品关键词,产品类目,产品属性,产品组,简要描述,详细描述,重量,长(厘米),"
            "宽(厘米),高(厘米),价格,运费设置,有效期,来源网址,计量单位,销售方式,每包数量,自定义计重,"
            "基本数量,每增加件数,增加的重量,运费模板,id,site,accname,采集货币,采集价格,采集运费");
        // product.csv must be exactly this header line encoded in GBK, with nothing after it.
        QCOMPARE(readFileBytes(dir_.filePath(QStringLiteral("data/product.csv"))),
                 textToBytes(header, QStringLiteral("GBK")));

        const QByteArray schema = readFileBytes(dir_.filePath(QStringLiteral("data/schema.ini")));
        // Every newline in schema.ini is part of a CRLF pair.
        QCOMPARE(schema.count('\n'), schema.count("\r\n"));
        const QList<QByteArray> lines = schema.trimmed().split('\n');
        // 33 lines: three section lines, then Col1 to Col30.
        QCOMPARE(lines.size(), 33);
        QCOMPARE(lines.at(0), QByteArray("[product.csv]\r"));
        QCOMPARE(lines.at(1), QByteArray("ColNameHeader=true\r"));
        QCOMPARE(lines.at(2), QByteArray("Format=Delimited(,)\r"));
        QCOMPARE(lines.at(3), QByteArray("Col1=name1 Char width 128\r"));
        QCOMPARE(lines.at(15), QByteArray("Col13=price memo\r"));
        QCOMPARE(lines.at(26), QByteArray("Col24=shiptemp memo\r"));
        QCOMPARE(lines.at(27), QByteArray("Col25=id Char width 50\r"));
        QCOMPARE(lines.at(29), QByteArray("Col27=accname Char width 50\r"));
        // The last line lacks the carriage return because trimmed() removed the final CRLF.
        QCOMPARE(lines.at(32), QByteArray("Col30=srcfreight Char width 30"));
    }

    // The sample account shows every kind of product the program handles.
    void sampleProducts() {
        // This session opens the folder copy shared by every test.
        Session session(dir_.path());
        QVERIFY(openConnections(session));
        const QString pictures = qEnvironmentVariable("VELMORA_STAGE") + QStringLiteral("/image/test/");
        // The parser accepts single-quoted JSON, and the parsed tiers are compared as a whole
        // against each product's price value.
        const Value example = json::parse(QStringLiteral(
            "{'':[{'min':1,'max':5,'pri':168.16,'days':14},{'min':6,'max':15,'pri':152.37,'days':20}]}"));
        bool hasExample = false;
        bool hasHalfPrice = false;
        bool hasLot = false;
        // The first page with a default filter holds all five sample products.
        RecordSet rs = productPage(session.prodConn, ProductFilter(), 1);
        QCOMPARE(rs.count(), 5);
        for (; !rs.atEnd(); rs.next()) {
            const Dict product = readRecord(rs);
            const QString id = product.text(QStringLiteral("id"));
            for (const char* column : {"name1", "pic", "k1", "cate", "attr", "custom", "group1", "des",
                                       "unit", "salemethod", "weight", "price", "avail", "uploadstatus"})
                QVERIFY2(!product.text(QString::fromLatin1(column)).isEmpty(), column);
            // A product needs either shipping settings or a shipping template.
            QVERIFY(!product.text(QStringLiteral("ship")).isEmpty() ||
                    !product.text(QStringLiteral("shiptemp")).isEmpty());
            // The product's category value must match exactly one row of cate with isyz=1.
            QCOMPARE(session.dataConn
                         .query(QStringLiteral("select id from cate where val=? and isyz=1"),
                                {product.text(QStringLiteral("cate"))})
                         .count(),
                     1);

            // pic holds a JSON list of picture file names, at least one per product.
            const List names = json::parse(product.text(QStringLiteral("pic"))).toList();
            QVERIFY2(names.count() > 0, qPrintable(id));
            for (const Value& name : names.items()) {
                QVERIFY2(regexTest(name.toText(), QStringLiteral("^[0-9A-F]{8}\\.jpg$")),
                         qPrintable(name.toText()));
                // Each named picture must exist in the stage's image/test folder and begin with
                // the header bytes checked here.
                QVERIFY2(readFileBytes(pictures + name.toText()).startsWith("\xFF\xD8\xFF"),
                         qPrintable(name.toText()));
            }

            const Value prices = json::parse(product.text(QStringLiteral("price")));
            hasExample = hasExample || prices == example;
            // price maps each option to a list of tiers, and each tier's pri is checked for 0.5.
            const Dict& options = prices.toDict();
            for (qsizetype i = 0; i < options.count(); ++i) {
                for (const Value& tier : options.valueAt(i).toList().items())
                    hasHalfPrice =
                        hasHalfPrice || tier.toDict().value(QStringLiteral("pri")).toNumber() == 0.5;
            }
            // A lot sale counts only with a lotnum above 1.
            hasLot =
                hasLot || (product.text(QStringLiteral("salemethod")) == QLatin1StringView("sell_by_lot") &&
                           product.text(QStringLiteral("lotnum")).toInt() > 1);
        }
        // Each flag needs at least one of the five products to have that feature.
        QVERIFY(hasExample);
        QVERIFY(hasHalfPrice);
        QVERIFY(hasLot);
    }
};

QTEST_GUILESS_MAIN(TestShippedData)
#include "tst_shippeddata.moc"
