// velmora-cli collect for eBay, DHgate and Tradetang, in-process, against
// the sandbox: a store group of three list pages into the account's products.

#include "collect/collectmessages.h"
#include "common/regex.h"
#include "sandbox/sandbox.h"
#include "startup/session.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/clirun.h"
#include "support/stagecopy.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

// Each data row collects one store group into the shared home_ folder, then checks each printed
// product line against its row in the account's product database.
class TestCollectSitesCli : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    std::unique_ptr<sandbox::Sandbox> sandbox_;

    QStringList base() const { return {u"--home"_s, home_.path(), u"--account"_s, u"seller@shop.com"_s}; }

private Q_SLOTS:
    // Copy first, because the sandbox is made over the copied folder.
    void initTestCase() {
        QVERIFY(test::copyProgramFolder(home_.path()));
        sandbox_ = std::make_unique<sandbox::Sandbox>(home_.path());
        QVERIFY(sandbox_->start());
        QVERIFY(sandbox_->configureProgramFolder(home_.path()));
    }

    void collectsAStoreGroup_data() {
        QTest::addColumn<QString>("site");
        // The host is kept as an int and turned back into sandbox::Host when the address is built.
        QTest::addColumn<int>("host");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("leaf");
        QTest::addColumn<QString>("summary");
        // Product i is expected to be named title plus i + 1; for eBay that gives "Velmora Quartz
        // Watch Steel Model 101".
        QTest::newRow("ebay") << u"ebay"_s << int(sandbox::Host::EbayStores)
                              << u"/velmora-watches/_i.html?_fsub=1"_s
                              << u"Velmora Quartz Watch Steel Model 10"_s << u"300005001"_s
                              << u"共保存 9 个产品，其中\n缺少价格：0 个\n缺少类目：0 个\n缺少描述：0 个"_s;
        // Products 103 and 107 show a first tier without quantities.
        QTest::newRow("dhgate") << u"dhgate"_s << int(sandbox::Host::Dhgate)
                                << u"/store/products/20522858.html?group=1"_s
                                << u"Velmora TPU Phone Case Model 10"_s << u"300003001"_s
                                << u"共保存 9 个产品，其中\n缺少价格：2 个\n缺少类目：0 个\n缺少描述：0 个"_s;
        // Each site has its own category leaf, which every one of its nine products must be mapped
        // to.
        QTest::newRow("tradetang") << u"tradetang"_s << int(sandbox::Host::Tradetang)
                                   << u"/store/index.php?m=list&cat=1"_s
                                   << u"Velmora Leather Shoulder Bag 10"_s << u"300006001"_s
                                   << u"共保存 9 个产品，其中\n缺少价格：0 个\n缺少类目：0 个\n缺少描述：0 个"_s;
    }

    // Nine products of three list pages, each saved with its pictures in the
    // account's picture folder, its category mapped to a leaf and its attributes.
    void collectsAStoreGroup() {
        QFETCH(QString, site);
        QFETCH(int, host);
        QFETCH(QString, group);
        QFETCH(QString, title);
        QFETCH(QString, leaf);
        QFETCH(QString, summary);
        const QString address = sandbox_->baseUrl(sandbox::Host(host)) + group;
        const test::CliRun run =
            test::runCliWith(base() + QStringList{u"collect"_s, u"--site"_s, site, address});
        QCOMPARE(run.code, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // 9 saved lines, the done line and 4 summary lines; the summary is joined with \n to
        // compare it with the summary column.
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines[9], messages::collectDone);
        QCOMPARE(lines.mid(10).join(u'\n'), summary);

        Session session(home_.path());
        Database prod;
        QVERIFY(openDatabase(prod, session.path(u"data/seller@shop.com/product.jpg"_s), session.dbPassword()));
        const QString pictureFolder = home_.path() + u"/image/seller@shop.com/"_s;
        for (int i = 0; i < 9; ++i) {
            // A saved line has a tab between "saved <id>" and the title.
            const QStringList fields = lines[i].split(u'\t');
            QVERIFY2(fields.value(0).startsWith(u"saved "_s), qPrintable(lines[i]));
            QCOMPARE(fields.value(1), title + QString::number(i + 1));
            // mid(6) drops "saved " and leaves the id, so "saved 42" gives 42.
            RecordSet row = productById(prod, fields.value(0).mid(6).toLongLong());
            QCOMPARE(row.count(), 1);
            const Dict record = readRecord(row);
            QCOMPARE(record.text(u"cate"_s), leaf);
            // Attributes may land in either field; at least one of the two must be non-empty.
            QVERIFY2(!json::parseDict(record.text(u"attr"_s)).isEmpty() ||
                         !json::parseDict(record.text(u"custom"_s)).isEmpty(),
                     qPrintable(lines[i]));
            // pic holds a JSON list of file names, relative to the account's picture folder.
            const List pictures = json::parse(record.text(u"pic"_s)).toList();
            QVERIFY2(!pictures.isEmpty(), qPrintable(lines[i]));
            for (const Value& picture : pictures.items())
                QVERIFY2(QFile::exists(pictureFolder + picture.toText()), qPrintable(picture.toText()));
        }
    }
};

QTEST_GUILESS_MAIN(TestCollectSitesCli)
#include "tst_collectsitescli.moc"
