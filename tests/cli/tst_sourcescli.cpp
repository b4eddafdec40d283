// velmora-cli sources refresh, in-process, against the sandbox's Taobao
// pages: the change list, --no and --yes, --json, a source that cannot be
// read, and wrong usage.
#include "cli/command.h"
#include "sandbox/sandbox.h"
#include "startup/session.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "support/clirun.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::sandbox;
using namespace Qt::StringLiterals;

class TestSourcesCli : public QObject {
    Q_OBJECT

private:
    // One home and one sandbox serve every test of the class, set up once in initTestCase, so each
    // test puts back what it changes.
    QTemporaryDir home_;
    std::unique_ptr<Sandbox> sandbox_;
    QList<qint64> ids_; // products 3 and 7 of the Taobao host

    // Every run names the same account, whose product database the helpers below open directly.
    QStringList base() const { return {u"--home"_s, home_.path(), u"--account"_s, u"seller@shop.com"_s}; }
    test::CliRun cli(const QStringList& arguments) { return test::runCliWith(base() + arguments); }
    QStringList idArgs() const { return {QString::number(ids_[0]), QString::number(ids_[1])}; }

    // The first tier's price of a product.
    QString price(qint64 id) {
        Session session(home_.path());
        Database prod;
        // Opens the account's product file with the session's database password; an empty string
        // means it could not be opened.
        if (!openDatabase(prod, session.path(u"data/seller@shop.com/product.jpg"_s), session.dbPassword()))
            return QString();
        const Dict table = json::parseDict(productById(prod, id).text(u"price"_s));
        // valueAt(0) is the first option's tier list and front() its first tier, whose pri is the
        // price shown.
        return table.valueAt(0).toList().items().front().toDict().text(u"pri"_s);
    }
    // Points a product's source at another address; true only when the database opened and the
    // update ran.
    bool setAddress(qint64 id, const QString& url) {
        Session session(home_.path());
        Database prod;
        return openDatabase(prod, session.path(u"data/seller@shop.com/product.jpg"_s), session.dbPassword()) &&
               prod.exec(u"update prod set url=? where id=?"_s, {url, id});
    }
    // The item page of the sandbox host for the given number.
    QString item(int n) const { return sandbox_->baseUrl(Host::Taobao) + u"/item.htm?id="_s + QString::number(n); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test::copyProgramFolder(home_.path()));
        sandbox_ = std::make_unique<Sandbox>(home_.path());
        QVERIFY(sandbox_->start());
        QVERIFY(sandbox_->configureProgramFolder(home_.path()));
        // Rate 0.14 and one rule doubling with no ending, so a price is source × 0.14 × 2: 13.5 ×
        // 0.14 × 2 = 3.78.
        QCOMPARE(cli({u"pricing"_s, u"set"_s, u"rate"_s, u"CNY"_s, u"0.14"_s}).code, 0);
        QCOMPARE(cli({u"pricing"_s, u"set"_s, u"rules"_s, u"0:2:0:none:0"_s}).code, 0);
        // Collects the two item pages into the account's products; the prices above are applied
        // when collecting.
        const test::CliRun collected = cli({u"collect"_s, u"--site"_s, u"taobao"_s, item(3), item(7)});
        QCOMPARE(collected.code, 0);
        Session session(home_.path());
        Database prod;
        QVERIFY(openDatabase(prod, session.path(u"data/seller@shop.com/product.jpg"_s), session.dbPassword()));
        // Reads the first page of two rows; prepending each row reverses the page's order into
        // ids_.
        for (RecordSet rows = productPage(prod, ProductFilter(), 1, 2); !rows.atEnd(); rows.next())
            ids_.prepend(rows.number(u"id"_s));
        QCOMPARE(ids_.size(), 2);
        QCOMPARE(price(ids_[0]), u"3.78"_s);
    }

    void wrongUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        // Without --yes or --no the command stops before any source is read, since it would need
        // to ask.
        QTest::newRow("no answer") << QStringList{u"sources"_s, u"refresh"_s, u"--all"_s}
                                   << u"sources refresh asks whether to reprice the products whose source price "
                                      u"moved: give --yes or --no"_s;
        QTest::newRow("nothing to do") << QStringList{u"--no"_s, u"sources"_s} << u"give refresh"_s;
        QTest::newRow("other verb") << QStringList{u"--no"_s, u"sources"_s, u"check"_s, u"--all"_s}
                                    << u"give refresh"_s;
        QTest::newRow("no products") << QStringList{u"--no"_s, u"sources"_s, u"refresh"_s}
                                     << u"give --all or product ids, not both"_s;
        QTest::newRow("all and ids") << QStringList{u"--no"_s, u"sources"_s, u"refresh"_s, u"--all"_s, u"5"_s}
                                     << u"give --all or product ids, not both"_s;
        QTest::newRow("not an id") << QStringList{u"--no"_s, u"sources"_s, u"refresh"_s, u"x5"_s}
                                   << u"not a product id: x5"_s;
    }

    void wrongUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        const test::CliRun run = cli(arguments);
        QCOMPARE(run.code, 2);
        QVERIFY(run.out.isEmpty());
        // Only the first stderr line is the command prefix and the problem; the usage line
        // follows, and stdout stays empty.
        QCOMPARE(run.err.section(u'\n', 0, 0), u"velmora-cli sources: "_s + problem);
        QVERIFY(run.err.contains(u"usage: velmora-cli [global options] sources [options] refresh (--all | ID...)"_s));
    }

    // --no lists the change and keeps the price; --yes reprices from the new
    // cost; the next refresh finds nothing new.
    void listsThenReprices() {
        // The first item's source now costs 16.2 instead of 13.5, and the second is reported as
        // out of stock in the output below.
        sandbox_->setMarketItem(Host::Taobao, 3, MarketItem{16.2, -1, 0});
        sandbox_->setMarketItem(Host::Taobao, 7, MarketItem{0, 0, 0});
        const QString first = u"产品"_s + QString::number(ids_[0]) + u"："_s;
        const QString second = u"产品"_s + QString::number(ids_[1]) + u"："_s;

        const test::CliRun no = cli(QStringList{u"--no"_s, u"sources"_s, u"refresh"_s} + idArgs());
        QCOMPARE(no.code, 0);
        // 16.2 / 13.5 = 1.2, shown as a 20% rise; --no lists the changes but reprices nothing, so
        // the price stays 3.78.
        QCOMPARE(no.out, u"已读取2个产品的货源：涨价1个，降价0个，缺货1个，已下架0个。\n"_s + first +
                             u"采集价格上涨20%（13.5 → 16.2 CNY）\n"_s + second + u"货源缺货\n"_s);
        QCOMPARE(price(ids_[0]), u"3.78"_s);

        // --yes with --json reprices and prints the outcome as one JSON object with read, repriced
        // and changes.
        const test::CliRun yes = cli(QStringList{u"--yes"_s, u"sources"_s, u"refresh"_s, u"--json"_s} + idArgs());
        QCOMPARE(yes.code, 0);
        const Dict outcome = json::parseDict(yes.out);
        QCOMPARE(outcome.text(u"read"_s), u"2"_s);
        QCOMPARE(outcome.text(u"repriced"_s), u"1"_s);
        const List changes = outcome.value(u"changes"_s).toList();
        QCOMPARE(changes.items().size(), size_t(1)); // out of stock was listed before
        const Dict rose = changes.items().front().toDict();
        QCOMPARE(rose.text(u"change"_s), u"up"_s);
        QCOMPARE(rose.text(u"before"_s), u"13.5"_s);
        QCOMPARE(rose.text(u"after"_s), u"16.2"_s);
        QCOMPARE(rose.text(u"text"_s), first + u"采集价格上涨20%（13.5 → 16.2 CNY）"_s);
        // 16.2 × 0.14 × 2 = 4.536, shown as 4.54.
        QCOMPARE(price(ids_[0]), u"4.54"_s);

        // batch --undo takes the repricing back; the market items are then reset so the next test
        // reads the original pages.
        const test::CliRun undo = cli({u"--yes"_s, u"batch"_s, u"--undo"_s});
        QCOMPARE(undo.code, 0);
        QCOMPARE(price(ids_[0]), u"3.78"_s);
        sandbox_->setMarketItem(Host::Taobao, 3, MarketItem{});
        sandbox_->setMarketItem(Host::Taobao, 7, MarketItem{});
    }

    // One unreadable source: the others are read, it is named on stderr, exit 1.
    void unreadableSourceFails() {
        // The address is put back right after the run and before any check, so a failing check
        // does not leave the product pointing at it.
        QVERIFY(setAddress(ids_[1], item(9001)));
        const test::CliRun run = cli(QStringList{u"--no"_s, u"sources"_s, u"refresh"_s} + idArgs());
        QVERIFY(setAddress(ids_[1], item(7)));
        QCOMPARE(run.code, 1);
        // Only the readable source is counted as read on stdout.
        QVERIFY2(run.out.startsWith(u"已读取1个产品的货源："_s), qPrintable(run.out));
        // After the progress lines.
        QVERIFY2(run.err.endsWith(u"\n产品"_s + QString::number(ids_[1]) + u"：无法读取货源（货源网站要求验证，未能读取）\n"_s),
                 qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestSourcesCli)
#include "tst_sourcescli.moc"
