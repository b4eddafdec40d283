// velmora-cli collect of Alibaba and AliExpress stores, in-process, against
// the sandbox: three list pages into the account's products, with their
// pictures, mapped categories and attributes, and the picture question; and
// today's AliExpress product pages and the saved real one, each saved whole.

#include "cli/command.h"
#include "collect/collectmessages.h"
#include "common/json.h"
#include "common/number.h"
#include "sandbox/sandbox.h"
#include "startup/session.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/clirun.h"
#include "support/stagecopy.h"
#include "support/testdata.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestAlibabaCli : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    std::unique_ptr<sandbox::Sandbox> sandbox_;

    // The products saved since `known`, oldest first.
    QList<Dict> productsAfter(const QList<qint64>& known) {
        Session session(home_.path());
        Database prod;
        QList<Dict> products;
        if (!openDatabase(prod, session.path(u"data/seller@shop.com/product.jpg"_s), session.dbPassword()))
            return products;
        for (qint64 id : productIds(prod, ProductFilter())) {
            if (known.contains(id)) continue;
            RecordSet row = productById(prod, id);
            products.prepend(readRecord(row));
        }
        return products;
    }

    QList<qint64> productIdsNow() {
        Session session(home_.path());
        Database prod;
        if (!openDatabase(prod, session.path(u"data/seller@shop.com/product.jpg"_s), session.dbPassword())) return {};
        return productIds(prod, ProductFilter());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test::copyProgramFolder(home_.path()));
        sandbox_ = std::make_unique<sandbox::Sandbox>(home_.path());
        QVERIFY(sandbox_->start());
        QVERIFY(sandbox_->configureProgramFolder(home_.path()));
    }

    void collectsAStore_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("asked"); // the first line printed, empty when nothing is asked
        QTest::addColumn<bool>("remoteDescriptionPictures");
        const QString question = messages::aliexpressPictureQuestion;
        QTest::newRow("aliexpress, description pictures downloaded")
            << u"aliexpress"_s << u"--yes"_s << question + u" [yes]"_s << false;
        QTest::newRow("aliexpress, description pictures left where they are")
            << u"aliexpress"_s << u"--no"_s << question + u" [no]"_s << true;
        QTest::newRow("alibaba asks nothing") << u"alibaba"_s << u"--no"_s << QString() << false;
    }

    void collectsAStore() {
        QFETCH(QString, site);
        QFETCH(QString, answer);
        QFETCH(QString, asked);
        QFETCH(bool, remoteDescriptionPictures);
        const QList<qint64> before = productIdsNow();
        const sandbox::Host host = site == u"alibaba"_s ? sandbox::Host::Alibaba : sandbox::Host::AliExpress;
        const QString store = sandbox_->baseUrl(host) + u"/store/1234"_s;
        // The rows collect the same store into one folder.
        const test::CliRun run = test::runCliWith({u"--home"_s, home_.path(), u"--account"_s, u"seller@shop.com"_s,
                                                   answer, u"collect"_s, u"--again"_s, u"--site"_s, site, store});
        QCOMPARE(run.code, 0);
        QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        if (!asked.isEmpty()) QCOMPARE(lines.takeFirst(), asked);
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines[9], messages::collectDone);
        QCOMPARE(lines[10], u"共保存 9 个产品，其中"_s);

        const QList<Dict> products = productsAfter(before);
        QCOMPARE(products.size(), 9);
        const QString pictureFolder = home_.path() + u"/image/seller@shop.com/"_s;
        for (int i = 0; i < 9; ++i) {
            const Dict& product = products[i];
            const QString id = QString::number(101 + i);
            QVERIFY2(lines[i].startsWith(u"saved "_s) &&
                         lines[i].endsWith(u"/product-gs/"_s + id + u"-P-wholesalers.html"_s),
                     qPrintable(lines[i]));
            QVERIFY(product.text(u"name1"_s).endsWith(u"Phone Case for iPhone Style "_s + id));
            // The mapped leaf category and its attributes; what has no
            // attribute there stays a custom attribute.
            QCOMPARE(product.text(u"cate"_s), u"300003001"_s);
            const Dict attributes = json::parseDict(product.text(u"attr"_s));
            QCOMPARE(attributes.text(u"s2"_s), u"Velmora"_s);           // Brand Name, free text
            QCOMPARE(attributes.text(u"s200001031"_s), u"200004561"_s); // Compatible Brand: Apple iPhones
            QVERIFY(attributes.contains(u"s200000639"_s));              // Material
            const Dict custom = json::parseDict(product.text(u"custom"_s));
            QCOMPARE(custom.count(), 3);
            QCOMPARE(custom.text(u"Model Number"_s), u"PC"_s + id);
            QCOMPARE(custom.text(u"Color"_s), u"Black,White,Kid's Blue"_s);
            QCOMPARE(custom.text(u"Fits"_s), u"iPhone 11,iPhone 12"_s);
            // Unit (pair/pairs or piece/pieces), lots, group and summary of the store list.
            const bool byLot = (101 + i) % 3 == 2;
            QCOMPARE(product.text(u"unit"_s), byLot ? u"100000017"_s : u"100000015"_s);
            QCOMPARE(product.text(u"salemethod"_s), byLot ? u"sell_by_lot"_s : u"sell_by_piece"_s);
            QCOMPARE(product.text(u"group1"_s), i % 2 ? u"Stands & Holders"_s : u"Phone Cases"_s);
            QCOMPARE(product.text(u"summary"_s),
                     u"Case "_s + id + u" for daily use\r\nFits & protects\r\nwell"_s);
            // The freight service's carriers; product 103's answer is no
            // freight XML, so it takes the field's default.
            const std::vector<QString> carriers =
                id == u"103"_s ? std::vector<QString>{u"cpam"_s, u"ems"_s}
                               : std::vector<QString>{u"ems"_s, u"epacket"_s, u"dhl"_s};
            QCOMPARE(json::parseDict(product.text(u"ship"_s)).keys(), carriers);
            // Every main picture is in the account's picture folder.
            const List pictures = json::parse(product.text(u"pic"_s)).toList();
            QCOMPARE(pictures.count(), 3);
            for (const Value& picture : pictures.items())
                QVERIFY(QFileInfo::exists(pictureFolder + picture.toText()));
            // The description's picture: the remote address, or a stored copy.
            const QString des = product.text(u"des"_s);
            const QString remote = sandbox_->baseUrl(host) + u"/kf/desc-"_s + id + u".jpg"_s;
            const QString source = des.section(u"<img src=\""_s, 1).section(u'"', 0, 0);
            if (remoteDescriptionPictures) {
                QCOMPARE(source, remote);
            } else {
                QVERIFY2(!source.contains(u"http"_s), qPrintable(des));
                QVERIFY(QFileInfo::exists(pictureFolder + source));
            }
        }
    }

    // Product pages of today's layout in four languages and the saved real
    // page of 2020, its pictures and description served by the sandbox: every
    // product has a title, a price, pictures, a leaf category, attributes, a
    // description (but the one whose address answers 404) and the page's weight.
    void collectsProductPagesWhole() {
        const QString base = sandbox_->baseUrl(sandbox::Host::AliExpress);
        VELMORA_REQUIRE_REALDATA(u"opengraphscraperpages/aliexpress.html"_s);
        QByteArray real = test::realData(u"opengraphscraperpages/aliexpress.html"_s);
        real.replace("https://aeproductsourcesite.alicdn.com/", (base + u"/saved/"_s).toUtf8());
        real.replace("https://ae01.alicdn.com/", (base + u'/').toUtf8());
        sandbox_->servePage(sandbox::Host::AliExpress, u"/saved/item/32993251330.html"_s, real,
                            u"text/html; charset=utf-8"_s);
        sandbox_->servePage(sandbox::Host::AliExpress, u"/saved/product/description/pc/v2/iw_IL/desc.htm"_s,
                            "<p>Apple iPhone SE</p><img src=\"/kf/desc-real.jpg\">", u"text/html"_s);
        struct Page {
            QString target;
            QString leaf;
            double weight; // 0: the page names none
            bool described;
            QString brand; // the matched Brand Name, empty where the name is no English one
        };
        // One address per source item: a run keeps one product of an item (the
        // init-data form of item 1 is read in the collector's own suite).
        const QList<Page> pages{
            {u"/en/item/1.html"_s, u"300003001"_s, 0.3, true, u"Velmora"_s},
            {u"/es/item/2.html"_s, u"300003001"_s, 0.35, true, QString()},
            {u"/fr/item/3.html"_s, u"300003001"_s, 0, true, QString()},
            {u"/ru/item/5.html"_s, u"300003001"_s, 0.3, true, QString()},
            {u"/en/item/7.html"_s, u"5090301"_s, 0.4, true, QString()},
            {u"/es/item/11.html"_s, u"300003001"_s, 0.4, false, QString()},
            {u"/saved/item/32993251330.html"_s, u"5090301"_s, 0, true, QString()},
            {u"/en/item/13.html"_s, u"300003001"_s, 0.467, true, u"Velmora"_s},
        };
        QStringList args{u"--home"_s, home_.path(), u"--account"_s, u"seller@shop.com"_s,
                         u"--yes"_s,  u"collect"_s, u"--again"_s,   u"--site"_s, u"aliexpress"_s};
        for (const Page& page : pages)
            args.append(base + page.target);
        const QList<qint64> before = productIdsNow();
        const test::CliRun run = test::runCliWith(args);
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.split(u'\n', Qt::SkipEmptyParts).contains(messages::collectDone));

        const QList<Dict> products = productsAfter(before);
        QCOMPARE(products.size(), pages.size());
        const QString pictureFolder = home_.path() + u"/image/seller@shop.com/"_s;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const Page& page = pages[i];
            const Dict& product = products[i];
            const QByteArray target = page.target.toUtf8();
            const char* where = target.constData();
            QVERIFY2(!product.text(u"name1"_s).trimmed().isEmpty(), where);
            const Dict price = json::parseDict(product.text(u"price"_s));
            QVERIFY2(!price.isEmpty(), where);
            for (qsizetype k = 0; k < price.count(); ++k)
                QVERIFY2(readNumber(price.valueAt(k).toList().at(1).toDict().text(u"pri"_s)) > 0, where);
            const List pictures = json::parse(product.text(u"pic"_s)).toList();
            QVERIFY2(pictures.count() >= 3, where);
            for (const Value& picture : pictures.items())
                QVERIFY2(QFileInfo::exists(pictureFolder + picture.toText()), where);
            QCOMPARE(product.text(u"cate"_s), page.leaf);
            const Dict attributes = json::parseDict(product.text(u"attr"_s));
            const Dict custom = json::parseDict(product.text(u"custom"_s));
            QVERIFY2(attributes.count() + custom.count() >= 3, where);
            if (!page.brand.isEmpty()) {
                QCOMPARE(attributes.text(u"s2"_s), page.brand);             // Brand Name, free text
                QCOMPARE(attributes.text(u"s200001031"_s), u"200004561"_s); // Compatible Brand: Apple iPhones
            }
            QCOMPARE(product.text(u"des"_s).isEmpty(), !page.described);
            if (page.described) QVERIFY2(product.text(u"des"_s).contains(u"<img"_s), where);
            // Weights are kept to the gram.
            if (page.weight > 0) QCOMPARE(product.text(u"weight"_s), QString::number(page.weight));
        }
    }
};

QTEST_GUILESS_MAIN(TestAlibabaCli)
#include "tst_alibabacli.moc"
