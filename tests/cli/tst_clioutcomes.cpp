// velmora-cli's exit status follows the outcome: commands that fail or do
// nothing say why and leave the account's products as they were; listings
// use the grid's words; local commands run without the configuration service.

#include "cli/command.h"
#include "sandbox/sandbox.h"
#include "startup/configuration.h"
#include "startup/session.h"
#include "storage/csv.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/clirun.h"
#include "support/stagecopy.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

using Run = test::CliRun;

// Runs velmora-cli against a sandbox in a temporary home where the seller owns the sample
// products, and checks exit codes, messages and listings. The failure cases take a text
// fingerprint of the account's product table before and after each run, so a failing command must
// leave every row and column as it was. QTest runs the slots in order: listingsInTheGridsWords
// marks one product as failed, and the offline slot that follows expects that row.
// withoutTheConfigurationService stops the sandbox and deletes the saved configuration, which is
// why it comes last. Several fixtures prepared in initTestCase, such as the closed port, sellerId_
// and the import files, feed the data rows.
const QString seller = QString(sandbox::demoSellerAccount);

} // namespace

class TestCliOutcomes : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    QTemporaryDir work_; // exports and files to import
    std::unique_ptr<sandbox::Sandbox> sandbox_;
    QString closedPort_; // a port nothing listens on
    QString sellerId_;   // a product of the seller

    // Unlike the back-office tests, no browser factory is passed here.
    Run runWith(const QStringList& arguments) {
        return test::runCliWith(QStringList{u"--home"_s, home_.path()} + arguments);
    }

    // Every product of the account, every column, in id order.
    QString fingerprint(const QString& account) {
        Session session(home_.path());
        Database prod;
        // Opens the account's product.jpg as a database with the session's password; each row is
        // written as one JSON line, and any change to any column changes the text.
        if (!openDatabase(prod, session.path(u"data/"_s + account + u"/product.jpg"_s), session.dbPassword()))
            return u"cannot open"_s;
        QString text;
        for (RecordSet rs = prod.query(u"select * from prod order by id"_s); !rs.atEnd(); rs.next())
            text += json::toJson(Value(readRecord(rs))) + u'\n';
        return text;
    }

    // Runs one update per key, binding the value as text, and returns false at the first failing
    // update; updates made before that failure stay. For example, three keys give three separate
    // updates of the same id.
    bool setColumns(const QString& account, qint64 id, const Dict& values) {
        Session session(home_.path());
        Database prod;
        if (!openDatabase(prod, session.path(u"data/"_s + account + u"/product.jpg"_s), session.dbPassword()))
            return false;
        for (qsizetype i = 0; i < values.count(); ++i) {
            if (!prod.exec(u"update prod set "_s + values.keyAt(i) + u"=? where id=?"_s,
                           {values.valueAt(i).toText(), id}))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        // The order matters: the sandbox is built on the copied home, and it has to be started
        // before the folder is configured and before the seller's products are listed.
        QVERIFY(test::copyProgramFolder(home_.path()));
        sandbox_ = std::make_unique<sandbox::Sandbox>(home_.path());
        QVERIFY(sandbox_->start());
        QVERIFY(sandbox_->configureProgramFolder(home_.path()));
        // The sample products become the seller's too.
        for (const QString& file : {u"product.jpg"_s, u"pic.jpg"_s}) {
            const QString target = home_.path() + u"/data/"_s + seller + u'/' + file;
            QFile::remove(target);
            QVERIFY(QFile::copy(home_.path() + u"/data/test/"_s + file, target));
        }
        // --no answers any prompt. The id is the text after the first "id": up to the next comma,
        // so output such as {"id":12,... gives 12.
        sellerId_ = runWith({u"--no"_s, u"products"_s, u"--json"_s}).out.section(u"\"id\":"_s, 1, 1).section(u',', 0, 0);
        QVERIFY2(sellerId_.toLongLong() > 0, qPrintable(sellerId_));
        // Listens on a free local port, keeps its number and closes it, so a later connection to
        // that port is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort_ = QString::number(probe.serverPort());
        probe.close();

        // Files the import refuses.
        QVERIFY(QDir().mkpath(work_.filePath(u"folder.csv"_s)));
        // A well-formed CSV whose title row is not the export's.
        QVERIFY(csv::writeFile(work_.filePath(u"titles.csv"_s), u"a,b\r\n1,2\r\n"_s, false));
        // Exports one real product into gb, then writes its product.csv again as UTF-8, giving a
        // file that differs from the export only in encoding.
        QCOMPARE(runWith({u"--account"_s, seller, u"export"_s, work_.filePath(u"gb"_s), sellerId_}).code, 0);
        QFile utf8(work_.filePath(u"utf8.csv"_s));
        QVERIFY(utf8.open(QIODevice::WriteOnly));
        utf8.write(csv::readFile(work_.filePath(u"gb/product.csv"_s)).toUtf8());
    }

    void failsAndChangesNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        // Each collect failure is expected as the shared prefix, then the address, a tab and the
        // reason.
        const QString taobao = sandbox_->baseUrl(sandbox::Host::Taobao);
        const QString refused = u"http://127.0.0.1:"_s + closedPort_ + u"/item.htm?id=1"_s;
        const QString unknownHost = u"http://no-such-shop.invalid/item.htm?id=1"_s;
        const QString dead = taobao + u"/item.htm?id=99999"_s;
        const QString collectFailed = u"velmora-cli: 0 products saved; nothing was collected from:\n  "_s;

        QTest::newRow("collect: refused connection")
            << QStringList{u"collect"_s, u"--site"_s, u"taobao"_s, refused} << seller << 1
            << collectFailed + refused + u"\t连接被拒绝\n"_s;
        QTest::newRow("collect: unknown host")
            << QStringList{u"collect"_s, u"--site"_s, u"taobao"_s, unknownHost} << seller << 1
            << collectFailed + unknownHost + u"\t找不到服务器\n"_s;
        QTest::newRow("collect: dead address")
            << QStringList{u"collect"_s, u"--site"_s, u"taobao"_s, dead} << seller << 1
            << collectFailed + dead + u"\t网址不存在（HTTP 404）\n"_s;
        const QString taobaoAsTmall = taobao + u"/item.htm?id=1"_s;
        QTest::newRow("collect: Taobao address as Tmall")
            << QStringList{u"collect"_s, u"--site"_s, u"tmall"_s, taobaoAsTmall} << seller << 1
            << collectFailed + taobaoAsTmall + u"\t页面中没有找到产品\n"_s;
        // One wait of the page time-out (30 seconds), not one per attempt.
        const QString silent = taobao + u"/item.htm?id=9002&seconds=33"_s;
        QTest::newRow("collect: server that never answers")
            << QStringList{u"collect"_s, u"--site"_s, u"taobao"_s, silent} << seller << 1
            << collectFailed + silent + u"\t服务器没有应答（超时）\n"_s;
        // The sample account "test" is refused before any collecting starts.
        QTest::newRow("collect: sample account")
            << QStringList{u"collect"_s, u"--site"_s, u"taobao"_s, taobao + u"/item.htm?id=1"_s} << u"test"_s << 1
            << u"velmora-cli: 当前账户是测试账户，不能搬家，请先在账户管理中设置您的账户\n"_s;
        QTest::newRow("collect: aliexpress unanswered")
            << QStringList{u"collect"_s, u"--site"_s, u"aliexpress"_s,
                           sandbox_->baseUrl(sandbox::Host::AliExpress) + u"/item/1.html"_s}
            << seller << 2
            << u"velmora-cli collect: collecting from aliexpress asks whether to download the description's "
               "pictures: give --yes or --no\n"_s;
        QTest::newRow("batch: unanswered")
            << QStringList{u"batch"_s, u"name1"_s, u"append"_s, u" new"_s, u"--all"_s} << seller << 2
            << u"velmora-cli batch: batch asks whether to upload the changed products: give --yes or --no\n"_s;
        // The one real id is listed with two missing ones; each missing id is reported on its own
        // line, and the run exits with 1.
        QTest::newRow("batch: missing id")
            << QStringList{u"--no"_s, u"batch"_s, u"name1"_s, u"append"_s, u" new"_s, sellerId_, u"99998"_s,
                           u"99999"_s}
            << seller << 1
            << u"velmora-cli: no product 99998 in account seller@shop.com\n"
               "velmora-cli: no product 99999 in account seller@shop.com\n"_s;
        QTest::newRow("export: missing id")
            << QStringList{u"export"_s, work_.filePath(u"missing"_s), u"99999"_s} << seller << 1
            << u"velmora-cli: no product 99999 in account seller@shop.com\n"_s;
        QTest::newRow("import: no such file")
            << QStringList{u"import"_s, work_.filePath(u"none.csv"_s)} << seller << 1
            << u"所选文件不存在，没有导入任何产品\n"_s;
        QTest::newRow("import: a folder")
            << QStringList{u"import"_s, work_.filePath(u"folder.csv"_s)} << seller << 1
            << u"所选路径不是文件，没有导入任何产品\n"_s;
        QTest::newRow("import: wrong title row")
            << QStringList{u"import"_s, work_.filePath(u"titles.csv"_s)} << seller << 1
            << u"所选文件不是导出的产品文件，没有导入任何产品\n"_s;
        QTest::newRow("import: saved as UTF-8")
            << QStringList{u"import"_s, work_.filePath(u"utf8.csv"_s)} << seller << 1
            << u"所选文件的编码不是导出时的GB18030编码（可能被另存为UTF-8），没有导入任何产品\n"_s;
        QTest::newRow("upload: unanswered")
            << QStringList{u"upload"_s, u"--all"_s} << seller << 2
            << u"velmora-cli upload: upload asks to confirm the upload: give --yes or --no\n"_s;
    }
    // The message may be on either stream. "saved " must not appear on stdout, and the product
    // table must read the same afterwards.
    void failsAndChangesNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, account);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString before = fingerprint(account);
        const Run run = runWith(QStringList{u"--account"_s, account} + arguments);
        QCOMPARE(run.code, code);
        QVERIFY2(QString(run.out + run.err).contains(message), qPrintable(run.out + u"\n--\n"_s + run.err));
        QVERIFY2(!run.out.contains(u"saved "_s), qPrintable(run.out));
        QCOMPARE(fingerprint(account), before);
    }

    // The general help keeps each command's first sentence whole.
    void helpLinesWhole() {
        const Run run = runWith({u"--help"_s});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains(u"  export             Exports products of the account into FOLDER (product.csv, "
                                  "schema.ini and image/): every product with --all, else the given ids.\n"_s),
                 qPrintable(run.out));
        QVERIFY(run.out.contains(u"  import             Imports the products of an exported product.csv (pictures "
                                 "from the image/ folder beside it) into the account.\n"_s));
    }

    // States and categories as the grid words them; a failed upload's reason.
    void listingsInTheGridsWords() {
        // Stored codes are turned into words: uploadstatus 3 shows as 上传失败, checkstatus 0 as 未提交,
        // and err is shown as written.
        QVERIFY(setColumns(seller, sellerId_.toLongLong(),
                           {{u"uploadstatus"_s, u"3"_s}, {u"checkstatus"_s, u"0"_s}, {u"err"_s, u"价格不正确"_s}}));
        const Run listed = runWith({u"--account"_s, seller, u"products"_s});
        QCOMPARE(listed.code, 0);
        const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
        // value() returns an empty string for a missing line instead of failing, so short output
        // fails the comparison instead of crashing. The header is the second line.
        QCOMPARE(lines.value(1), u"id\ttitle\tcate\tuploadstatus\tcheckstatus\terr"_s);
        // The pattern is anchored to the id and a tab, so an id that is a prefix of another id
        // does not match.
        const QString failedLine = lines.filter(QRegularExpression(u"^"_s + sellerId_ + u"\t"_s)).value(0);
        QVERIFY2(failedLine.endsWith(u"\t上传失败\t未提交\t价格不正确"_s), qPrintable(failedLine));
        // No raw codes: every state is a word, every category a path.
        for (const QString& line : lines.mid(2)) {
            const QStringList cells = line.split(u'\t');
            QCOMPARE(cells.size(), 6);
            QVERIFY2(cells[2].contains(u'>') || cells[2].isEmpty(), qPrintable(line));
            QVERIFY2(cells[3] == u"未上传"_s || cells[3] == u"已上传"_s || cells[3] == u"上传失败"_s, qPrintable(line));
        }

        const Run json = runWith({u"--account"_s, seller, u"products"_s, u"--failed"_s, u"--json"_s});
        QCOMPARE(json.code, 0);
        // The page's products count must equal the number of items, and with --failed every item
        // must be a failed upload.
        const QJsonObject page = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(page.value(u"account"_s).toString(), seller);
        const QJsonArray items = page.value(u"items"_s).toArray();
        QCOMPARE(page.value(u"products"_s).toInt(), items.size());
        QJsonObject item;
        for (const QJsonValue& each : items) {
            QCOMPARE(each.toObject().value(u"uploadstatus"_s).toString(), u"上传失败"_s);
            if (each.toObject().value(u"id"_s).toInteger() == sellerId_.toLongLong()) item = each.toObject();
        }
        QCOMPARE(item.value(u"err"_s).toString(), u"价格不正确"_s);
        QCOMPARE(item.value(u"checkstatus"_s).toString(), u"未提交"_s);

        const Run failures = runWith({u"--account"_s, seller, u"failures"_s});
        QCOMPARE(failures.code, 0);
        const QStringList failed = failures.out.split(u'\n', Qt::SkipEmptyParts);
        // Besides the heading, one more line comes before the products, so the listing has 2 + the
        // item count lines; the failed row must appear exactly as in the plain listing.
        QCOMPARE(failed.value(0), u"account seller@shop.com: "_s + QString::number(items.size()) +
                                      u" products whose upload failed, page 1 of 1"_s);
        QCOMPARE(failed.size(), 2 + items.size());
        QVERIFY(failed.contains(failedLine));
    }

    // With the configuration service gone, local commands run from the
    // configuration last loaded; a command that needs the services says so.
    void withoutTheConfigurationService() {
        // The offline runs below fall back to this saved file, so it must exist before the sandbox
        // stops.
        QVERIFY(QFile::exists(home_.path() + u'/' + lastConfigurationFile(seller)));
        // From here on no service is reachable. No slot follows, so nothing else depends on the
        // sandbox.
        sandbox_->stop();
        const QString note =
            u"velmora-cli: the configuration service cannot be reached; working from the configuration last loaded\n"_s;

        const Run listed = runWith({u"--account"_s, seller, u"products"_s});
        QCOMPARE(listed.code, 0);
        QVERIFY(listed.out.contains(u"\t上传失败\t未提交\t价格不正确\n"_s));
        QCOMPARE(listed.err, note);

        const Run exported = runWith({u"--account"_s, seller, u"export"_s, work_.filePath(u"offline"_s), u"--all"_s});
        QCOMPARE(exported.code, 0);
        // All five of the seller's products export without the service.
        QCOMPARE(exported.out, u"成功导出5个产品\n"_s);

        const Run edited = runWith({u"--account"_s, seller, u"--no"_s, u"batch"_s, u"weight"_s, u"set"_s, u"2"_s,
                                    sellerId_});
        QCOMPARE(edited.code, 0);

        // The check of local products is local too.
        const Run checked = runWith({u"--account"_s, seller, u"check"_s, sellerId_});
        // check prints the fallback note first and does not ask for the outside services.
        QVERIFY2(checked.err.startsWith(note), qPrintable(checked.err));
        QVERIFY2(!checked.err.contains(u"needs the outside services"_s), qPrintable(checked.err));

        // upload needs the outside services, so it exits with 1 and gives the service's message.
        const Run upload = runWith({u"--account"_s, seller, u"--yes"_s, u"upload"_s, sellerId_});
        QCOMPARE(upload.code, 1);
        QCOMPARE(upload.err, u"velmora-cli: upload needs the outside services, but the configuration service cannot "
                             "be reached: 服务器正忙，连接失败，请重新启动软件。\n"_s);

        // With the saved configuration gone there is nothing to fall back to, so even a local
        // listing exits with 1.
        QVERIFY(QFile::remove(home_.path() + u'/' + lastConfigurationFile(seller)));
        const Run never = runWith({u"--account"_s, seller, u"products"_s});
        QCOMPARE(never.code, 1);
        QCOMPARE(never.err, u"velmora-cli: the configuration service cannot be reached and no configuration was "
                            "loaded before: 服务器正忙，连接失败，请重新启动软件。\n"_s);
    }
};

QTEST_GUILESS_MAIN(TestCliOutcomes)
#include "tst_clioutcomes.moc"
