// velmora-cli collect, in-process, against the sandbox.

#include "cli/command.h"
#include "collect/collectmessages.h"
#include "sandbox/sandbox.h"
#include "startup/session.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/clirun.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::cli;
using namespace Qt::StringLiterals;

namespace {

using Run = test::CliRun;

// Hands the arguments to test::runCliWith, which runs the command in-process and gives back its
// exit code and its standard and error output.
Run runWith(const QStringList& arguments) {
    return test::runCliWith(arguments);
}

} // namespace

// Every slot runs velmora-cli over the one home_ folder and the one sandbox made in initTestCase,
// so products saved by one slot are still there for the slots after it.
class TestCollectCli : public QObject {
    Q_OBJECT

private:
    // Holds a copy of the program folder; the command, the Session and every database check read
    // the same folder.
    QTemporaryDir home_;
    // Made in initTestCase, so each slot can ask it for the base URL of a sandbox host.
    std::unique_ptr<sandbox::Sandbox> sandbox_;

    // Gives -1 when the account's product database does not open, so callers check for a count of
    // at least 0 before they compare counts.
    qint64 productCount() {
        Session session(home_.path());
        Database prod;
        if (!openDatabase(prod, session.path(u"data/seller@shop.com/product.jpg"_s), session.dbPassword())) return -1;
        return countProducts(prod, ProductFilter());
    }

    // The newest products, as saved.
    QList<Dict> newestProducts(int n) {
        // A Session over home_ gives the database path and password, as the command itself would
        // find them.
        Session session(home_.path());
        Database prod;
        QList<Dict> rows;
        // An empty list when the database does not open.
        if (!openDatabase(prod, session.path(u"data/seller@shop.com/product.jpg"_s), session.dbPassword())) return rows;
        // Reads page 1 of productPage with no filter and n rows to a page, and turns each row into
        // a Dict.
        for (RecordSet rs = productPage(prod, ProductFilter(), 1, n); !rs.atEnd(); rs.next())
            rows.append(readRecord(rs));
        return rows;
    }

    QStringList base() const { return {u"--home"_s, home_.path(), u"--account"_s, u"seller@shop.com"_s}; }

private Q_SLOTS:
    // The sandbox is made over the copied folder, so the copy must come first; a failed QVERIFY
    // here stops every slot of the class.
    void initTestCase() {
        QVERIFY(test::copyProgramFolder(home_.path()));
        sandbox_ = std::make_unique<sandbox::Sandbox>(home_.path());
        QVERIFY(sandbox_->start());
        QVERIFY(sandbox_->configureProgramFolder(home_.path()));
    }

    // A Tmall shop group of three list pages: every product saved and printed.
    void collectsAShopGroup() {
        // Taken before the run, because the copied program folder may already hold products.
        const qint64 before = productCount();
        QVERIFY(before >= 0);
        const QString group = sandbox_->baseUrl(sandbox::Host::Tmall) + u"/category.htm?catId=1"_s;
        const Run run = runWith(base() + QStringList{u"collect"_s, u"--site"_s, u"tmall"_s, group});
        QCOMPARE(run.code, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // 14 lines: 9 saved lines, the done line, then the 4 summary lines checked below.
        QCOMPARE(lines.size(), 14);
        for (int i = 0; i < 9; ++i) {
            QVERIFY2(lines[i].startsWith(u"saved "_s), qPrintable(lines[i]));
            // Product i is checked against the name Style10 followed by i + 1, so Style101 to
            // Style109, in the order the lines are printed.
            QVERIFY(lines[i].contains(u"Style10"_s + QString::number(i + 1)));
        }
        // Line index 9 is the tenth line, the first after the nine saved lines.
        QCOMPARE(lines[9], messages::collectDone);
        QCOMPARE(lines.mid(10), (QStringList{u"共保存 9 个产品，其中"_s, u"缺少价格：0 个"_s, u"缺少类目：0 个"_s,
                                             u"缺少描述：0 个"_s}));
        // Exactly nine new rows, so nothing was saved twice.
        QCOMPARE(productCount(), before + 9);
        // Finished products: titles translated, the category mapped to a
        // back-office leaf, the page's attributes kept (matched, or custom
        // where the leaf has no such attribute).
        for (const Dict& product : newestProducts(9)) {
            const QString title = product.text(u"name1"_s);
            // A translated title has no character in the CJK Unified Ideographs block, U+4E00 to
            // U+9FFF.
            QVERIFY2(!title.isEmpty() && std::none_of(title.begin(), title.end(), [](QChar c) {
                         return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
                     }),
                     qPrintable(title));
            QVERIFY2(!product.text(u"cate"_s).isEmpty(), qPrintable(title));
            const Dict matched = json::parseDict(product.text(u"attr"_s));
            const Dict custom = json::parseDict(product.text(u"custom"_s));
            // Attributes can land in either field, so only their sum has to reach 4.
            QVERIFY2(matched.count() + custom.count() >= 4, qPrintable(product.text(u"custom"_s)));
        }
        // The pictures are in the account's picture folder.
        QVERIFY(QDir(home_.path() + u"/image/seller@shop.com"_s).entryList({u"*.jpg"_s}, QDir::Files).size() >= 3);
    }

    // Both rows expect the same output: the no-products message and one newline.
    void nothingFoundFails_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("out");
        // A list page of the Taobao sandbox that holds no product links.
        QTest::newRow("empty list page") << u"/empty.htm"_s << messages::noProductFound + u'\n';
        QTest::newRow("not an address") << u"!"_s << messages::noProductFound + u'\n';
    }

    void nothingFoundFails() {
        QFETCH(QString, url);
        QFETCH(QString, out);
        // The row "!" is passed as the bare word item, with no base URL in front; every other row
        // is put after the Taobao base URL.
        const QString address = url == u"!"_s ? u"item"_s : sandbox_->baseUrl(sandbox::Host::Taobao) + url;
        const Run run = runWith(base() + QStringList{u"collect"_s, u"--site"_s, u"taobao"_s, address});
        // Exit code 1, and the message on standard output.
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, out);
    }

    // Mixed runs: every address that gave nothing named on the error output
    // with its own reason, and exit 1 unless every address gave its products.
    void mixedRuns_data() {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errEnd");
        // {taobao} stands where the sandbox base URL goes; mixedRuns replaces it in both the
        // addresses and the expected error.
        const QString good = u"{taobao}/item.htm?id=21"_s;
        // The one saved product comes from good; each bad address follows on its own indented line
        // with a tab before its reason.
        const QString failed = u"velmora-cli: 1 products saved; nothing was collected from:\n  "_s;
        QTest::newRow("good + 404 product") << QStringList{good, u"{taobao}/item.htm?id=1002"_s} << 1
                                            << failed + u"{taobao}/item.htm?id=1002\t网址不存在（HTTP 404）\n"_s;
        // The failing list page comes first here, so a failure before a good address is reported
        // as well.
        QTest::newRow("good + 404 list page") << QStringList{u"{taobao}/nope.htm"_s, good} << 1
                                              << failed + u"{taobao}/nope.htm\t网址不存在（HTTP 404）\n"_s;
        QTest::newRow("good + empty list page") << QStringList{good, u"{taobao}/empty.htm"_s} << 1
                                                << failed + u"{taobao}/empty.htm\t页面中没有找到产品链接\n"_s;
        // Port 1 on the local machine, so the connection is refused.
        QTest::newRow("good + refused") << QStringList{good, u"http://127.0.0.1:1/shop.htm"_s} << 1
                                        << failed + u"http://127.0.0.1:1/shop.htm\t连接被拒绝\n"_s;
        QTest::newRow("good + malformed line")
            << QStringList{good, u"shop"_s} << 1
            << failed + u"shop\t第2行不是正确的网址，已跳过（请输入单个产品页网址，或者店铺里的列表页网址）\n"_s;
        // An empty address gives no error: the expected error ending is empty, which every string
        // ends with, and exit code 0.
        QTest::newRow("trailing blank line") << QStringList{good, QString()} << 0 << QString();
        // The summary line counts the address stopped by a verification page on its own.
        QTest::newRow("a wall among good ones")
            << QStringList{good, u"{taobao}/item.htm?id=9001"_s} << 1
            << u"velmora-cli: 1 products saved, 1 stopped by a verification page; nothing was collected from:\n  "
               u"{taobao}/item.htm?id=9001\t验证页面拦截：网站要求先通过验证，请勾选\u201c用内置浏览器打开产品页\u201d"
               u"（命令行加 --browser）后再采集此地址\n"_s;
    }

    void mixedRuns() {
        QFETCH(QStringList, addresses);
        QFETCH(int, code);
        QFETCH(QString, errEnd);
        const QString taobao = sandbox_->baseUrl(sandbox::Host::Taobao);
        // The base URL is only known once the sandbox has started, so the placeholder is filled in
        // at run time.
        for (QString& address : addresses)
            address.replace(u"{taobao}"_s, taobao);
        errEnd.replace(u"{taobao}"_s, taobao);
        const Run run =
            runWith(base() + QStringList{u"collect"_s, u"--again"_s, u"--site"_s, u"taobao"_s} + addresses);
        QCOMPARE(run.code, code);
        QVERIFY2(run.out.startsWith(u"saved "_s), qPrintable(run.out));
        QVERIFY2(run.err.endsWith(errEnd), qPrintable(run.err));
        // A run that exits 0 prints no velmora-cli: summary on the error output.
        QVERIFY2(code == 1 || !run.err.contains(u"velmora-cli:"_s), qPrintable(run.err));
    }

    // Without a browser to read pages in, every product page of the browser
    // mode fails with the reason; nothing is saved.
    void browserModeWithoutABrowserFails() {
        const qint64 before = productCount();
        const QString page = sandbox_->baseUrl(sandbox::Host::AliExpress) + u"/spa/en/item/43.html"_s;
        // --yes is a global option, so it goes before collect.
        const Run run = runWith(base() + QStringList{u"--yes"_s, u"collect"_s, u"--site"_s, u"aliexpress"_s,
                                                     u"--browser"_s, page});
        QCOMPARE(run.code, 1);
        // After the progress lines.
        QVERIFY2(run.err.endsWith(u"\nvelmora-cli: 0 products saved; nothing was collected from:\n  "_s + page +
                                  u"\t此版本没有内置浏览器，不能用浏览器方式采集，请在Velmora窗口中采集或改用网页方式\n"_s),
                 qPrintable(run.err));
        // Unchanged count: the failed browser run saved nothing.
        QCOMPARE(productCount(), before);
    }

    // Each row is a wrong use of the command, and each must exit with code 2.
    void wrongUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no site") << QStringList{u"collect"_s, u"http://x/item.htm?id=1"_s};
        QTest::newRow("unknown site") << QStringList{u"collect"_s, u"--site"_s, u"nowhere"_s, u"http://x/"_s};
        QTest::newRow("no address") << QStringList{u"collect"_s, u"--site"_s, u"taobao"_s};
        QTest::newRow("browser and not")
            << QStringList{u"collect"_s, u"--site"_s, u"taobao"_s, u"--browser"_s, u"--no-browser"_s, u"http://x/"_s};
        // --wait 0 with --browser counts as a wrong use.
        QTest::newRow("no wait") << QStringList{u"collect"_s, u"--site"_s, u"taobao"_s, u"--browser"_s,
                                                u"--wait"_s, u"0"_s, u"http://x/"_s};
    }

    void wrongUsage() {
        QFETCH(QStringList, arguments);
        QCOMPARE(runWith(base() + arguments).code, 2);
    }
};

// Runs the tests with no GUI application.
QTEST_GUILESS_MAIN(TestCollectCli)
#include "tst_collectcli.moc"
