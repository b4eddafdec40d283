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

Run runWith(const QStringList& arguments) {
    return test::runCliWith(arguments);
}

} // namespace

class TestCollectCli : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    std::unique_ptr<sandbox::Sandbox> sandbox_;

    qint64 productCount() {
        Session session(home_.path());
        Database prod;
        if (!openDatabase(prod, session.path(u"data/seller@shop.com/product.jpg"_s), session.dbPassword())) return -1;
        return countProducts(prod, ProductFilter());
    }

    // The newest products, as saved.
    QList<Dict> newestProducts(int n) {
        Session session(home_.path());
        Database prod;
        QList<Dict> rows;
        if (!openDatabase(prod, session.path(u"data/seller@shop.com/product.jpg"_s), session.dbPassword())) return rows;
        for (RecordSet rs = productPage(prod, ProductFilter(), 1, n); !rs.atEnd(); rs.next())
            rows.append(readRecord(rs));
        return rows;
    }

    QStringList base() const { return {u"--home"_s, home_.path(), u"--account"_s, u"seller@shop.com"_s}; }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test::copyProgramFolder(home_.path()));
        sandbox_ = std::make_unique<sandbox::Sandbox>(home_.path());
        QVERIFY(sandbox_->start());
        QVERIFY(sandbox_->configureProgramFolder(home_.path()));
    }

    // A Tmall shop group of three list pages: every product saved and printed.
    void collectsAShopGroup() {
        const qint64 before = productCount();
        QVERIFY(before >= 0);
        const QString group = sandbox_->baseUrl(sandbox::Host::Tmall) + u"/category.htm?catId=1"_s;
        const Run run = runWith(base() + QStringList{u"collect"_s, u"--site"_s, u"tmall"_s, group});
        QCOMPARE(run.code, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 14);
        for (int i = 0; i < 9; ++i) {
            QVERIFY2(lines[i].startsWith(u"saved "_s), qPrintable(lines[i]));
            QVERIFY(lines[i].contains(u"Style10"_s + QString::number(i + 1)));
        }
        QCOMPARE(lines[9], messages::collectDone);
        QCOMPARE(lines.mid(10), (QStringList{u"共保存 9 个产品，其中"_s, u"缺少价格：0 个"_s, u"缺少类目：0 个"_s,
                                             u"缺少描述：0 个"_s}));
        QCOMPARE(productCount(), before + 9);
        // Finished products: titles translated, the category mapped to a
        // back-office leaf, the page's attributes kept (matched, or custom
        // where the leaf has no such attribute).
        for (const Dict& product : newestProducts(9)) {
            const QString title = product.text(u"name1"_s);
            QVERIFY2(!title.isEmpty() && std::none_of(title.begin(), title.end(), [](QChar c) {
                         return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
                     }),
                     qPrintable(title));
            QVERIFY2(!product.text(u"cate"_s).isEmpty(), qPrintable(title));
            const Dict matched = json::parseDict(product.text(u"attr"_s));
            const Dict custom = json::parseDict(product.text(u"custom"_s));
            QVERIFY2(matched.count() + custom.count() >= 4, qPrintable(product.text(u"custom"_s)));
        }
        // The pictures are in the account's picture folder.
        QVERIFY(QDir(home_.path() + u"/image/seller@shop.com"_s).entryList({u"*.jpg"_s}, QDir::Files).size() >= 3);
    }

    void nothingFoundFails_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty list page") << u"/empty.htm"_s << messages::noProductFound + u'\n';
        QTest::newRow("not an address")
            << u"!"_s << messages::badAddress + u'\n' + messages::noProductFound + u'\n';
    }

    void nothingFoundFails() {
        QFETCH(QString, url);
        QFETCH(QString, out);
        const QString address = url == u"!"_s ? u"item"_s : sandbox_->baseUrl(sandbox::Host::Taobao) + url;
        const Run run = runWith(base() + QStringList{u"collect"_s, u"--site"_s, u"taobao"_s, address});
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, out);
    }

    // Without a browser to read pages in, every product page of the browser
    // mode fails with the reason; nothing is saved.
    void browserModeWithoutABrowserFails() {
        const qint64 before = productCount();
        const QString page = sandbox_->baseUrl(sandbox::Host::AliExpress) + u"/spa/en/item/43.html"_s;
        const Run run = runWith(base() + QStringList{u"--yes"_s, u"collect"_s, u"--site"_s, u"aliexpress"_s,
                                                     u"--browser"_s, page});
        QCOMPARE(run.code, 1);
        // After the progress lines.
        QVERIFY2(run.err.endsWith(u"\nvelmora-cli: 0 products saved; nothing was collected from:\n  "_s + page +
                                  u"\t此版本没有内置浏览器，不能用浏览器方式采集，请在Velmora窗口中采集或改用网页方式\n"_s),
                 qPrintable(run.err));
        QCOMPARE(productCount(), before);
    }

    void wrongUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no site") << QStringList{u"collect"_s, u"http://x/item.htm?id=1"_s};
        QTest::newRow("unknown site") << QStringList{u"collect"_s, u"--site"_s, u"nowhere"_s, u"http://x/"_s};
        QTest::newRow("no address") << QStringList{u"collect"_s, u"--site"_s, u"taobao"_s};
        QTest::newRow("browser and not")
            << QStringList{u"collect"_s, u"--site"_s, u"taobao"_s, u"--browser"_s, u"--no-browser"_s, u"http://x/"_s};
        QTest::newRow("no wait") << QStringList{u"collect"_s, u"--site"_s, u"taobao"_s, u"--browser"_s,
                                                u"--wait"_s, u"0"_s, u"http://x/"_s};
    }

    void wrongUsage() {
        QFETCH(QStringList, arguments);
        QCOMPARE(runWith(base() + arguments).code, 2);
    }
};

QTEST_GUILESS_MAIN(TestCollectCli)
#include "tst_collectcli.moc"
