// The Alibaba.com collector against the sandbox's product-detail pages and a
// supplier's product list: every field read from the page's data.

#include "collect/collectmessages.h"
#include "collect/siteplugin.h"
#include "support/collectfixture.h"
#include "support/recordingpictures.h"

#include <QTest>

#include <optional>

using namespace velmora;
using namespace velmora::sandbox;
using namespace Qt::StringLiterals;

namespace {

// Builds the sandbox path of a product-detail page. The number after the underscore is
// 1600000000000 plus the id, so id 2 gives "..._1600000000002.html", which is the pid getUrls is
// expected to report for it.
QString detailPath(int id) {
    return u"/product-detail/Silicone-Keyboard-Cover-Model-"_s + QString::number(id) + u'_' +
           QString::number(1600000000000LL + id) + u".html"_s;
}

// Gives one price tier as JSON text with an empty "days". QString::number drops trailing zeros, so
// tierText(2, 99, 12.5) gives {"min":2,"max":99,"pri":12.5,"days":""} and a price of 11 gives
// "pri":11.
QString tierText(int min, int max, double price) {
    return u"{\"min\":"_s + QString::number(min) + u",\"max\":"_s + QString::number(max) + u",\"pri\":"_s +
           QString::number(price) + u",\"days\":\"\"}"_s;
}

} // namespace

class TestAlibabaComCollector : public QObject {
    Q_OBJECT

private:
    // Shared by every test function and set up once in initTestCase; init clears its records
    // between tests.
    test::CollectFixture fx_;
    // Empty until initTestCase has set the fixture up, because the context is taken from it.
    // collector dereferences it, so no test may build a collector before initTestCase has run.
    std::optional<CommandContext> cx_;

    // Makes a new plugin for each call by its site key. The recorder's hook is passed in, so every
    // picture address the plugin stores ends up in pictures.addresses.
    std::unique_ptr<SitePlugin> collector(test::RecordingPictures& pictures) {
        return createSitePlugin(u"alibabacom"_s, *cx_, pictures.hook());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(fx_.setUp());
        cx_.emplace(fx_.context());
    }

    // Clears the shown messages and the sandbox's request records, so the checks on requestTargets
    // and interaction.shown see only this test's traffic.
    void init() {
        fx_.interaction.shown.clear();
        fx_.sandbox.clearRecords();
    }

    // Product-detail addresses are products, read once each; a supplier's
    // list is read page by page, each product once though its card links it twice.
    void getUrls() {
        test::RecordingPictures pictures;
        const QString host = fx_.sandbox.baseUrl(Host::Alibaba);
        // Two input lines split by CRLF: a detail address carrying a query, then a supplier list
        // that continues onto a second page.
        const QList<Dict> items =
            collector(pictures)->getUrls(host + detailPath(2) + u"?spm=a2700.details\r\n"_s + host + u"/productlist.html"_s);
        QStringList pids;
        for (const Dict& item : items)
            pids.append(item.text(u"pid"_s));
        // The first pid comes from the detail address, and the six after it come from the list's
        // two pages. Pid ...002 is listed twice because both inputs name it. Duplicates are only
        // dropped within a single card.
        QCOMPARE(pids, (QStringList{u"1600000000002"_s, u"1600000000001"_s, u"1600000000002"_s, u"1600000000003"_s,
                                    u"1600000000004"_s, u"1600000000005"_s, u"1600000000006"_s}));
        // The address is kept exactly as given, query included.
        QCOMPARE(items.constFirst().text(u"url"_s), host + detailPath(2) + u"?spm=a2700.details"_s);
        // No product page is fetched while addresses are read, and no address is rewritten.
        QCOMPARE(fx_.sandbox.requestTargets(), (QStringList{u"/productlist.html"_s, u"/productlist-2.html"_s}));
        QCOMPARE(fx_.interaction.shown, QStringList());
    }

    void getProduct_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QStringList>("size");
        QTest::addColumn<QString>("attr");
        // A template for the attributes in which "ID" is replaced by the row's id, so row 1
        // expects "Model Number":"VK1". "ID" appears only in that value.
        const QString attr = uR"({"Material":"Silicone","Compatible Layout":"60%","Place of Origin":"Guangdong, China","Brand Name":"Velmora","Model Number":"VKID","Color":"Black,Clear,Pink"})"_s;
        QTest::newRow("SKUs priced apart from the ladder")
            << 1
            << u"{\"Black\":["_s + tierText(2, 9999, 12.5) + u"],\"Clear\":["_s + tierText(2, 9999, 13.5) +
                   u"],\"Pink\":["_s + tierText(2, 9999, 14.5) + u"]}"_s
            << u"0.467"_s << QStringList{u"32"_s, u"12"_s, u"3"_s} << QString(attr).replace(u"ID"_s, u"1"_s);
        // One ladder under an empty key, with three tiers: 2–99 at 12.5, 100–499 at 11 and
        // 500–9999 at 9.8.
        QTest::newRow("the order quantity ladder as quantity tiers")
            << 2
            << u"{\"\":["_s + tierText(2, 99, 12.5) + u',' + tierText(100, 499, 11) + u',' +
                   tierText(500, 9999, 9.8) + u"]}"_s
            << u"0.467"_s << QStringList{u"32"_s, u"12"_s, u"3"_s} << QString(attr).replace(u"ID"_s, u"2"_s);
        // Same prices as row 1, but the page names no packaging, so the weight and all three
        // dimensions are expected to be empty.
        QTest::newRow("no packaging named")
            << 3
            << u"{\"Black\":["_s + tierText(2, 9999, 12.5) + u"],\"Clear\":["_s + tierText(2, 9999, 13.5) +
                   u"],\"Pink\":["_s + tierText(2, 9999, 14.5) + u"]}"_s
            << QString() << QStringList{QString(), QString(), QString()} << QString(attr).replace(u"ID"_s, u"3"_s);
    }

    void getProduct() {
        QFETCH(int, id);
        QFETCH(QString, price);
        QFETCH(QString, weight);
        QFETCH(QStringList, size);
        QFETCH(QString, attr);
        const QString host = fx_.sandbox.baseUrl(Host::Alibaba);
        const QString sid = QString::number(id);
        test::RecordingPictures pictures;
        // The item starts with its address only; getProduct fills in the other fields.
        Dict item{{u"url"_s, QString(host + detailPath(id))}};
        collector(pictures)->getProduct(item);

        QCOMPARE(item.text(u"name1"_s), u"Silicone Keyboard Cover Model "_s + sid + u" for 60% Keyboards"_s);
        QCOMPARE(item.text(u"price"_s), price);
        QCOMPARE(item.text(u"currency"_s), u"USD"_s);
        // The pictures at their large size; the video is no picture.
        QCOMPARE(pictures.addresses, (QStringList{host + u"/kf/H"_s + sid + u"-1.jpg"_s, host + u"/kf/H"_s + sid + u"-2.jpg"_s,
                                                  host + u"/kf/H"_s + sid + u"-3.jpg"_s}));
        QCOMPARE(item.text(u"pic"_s), u"[\"P1.jpg\",\"P2.jpg\",\"P3.jpg\"]"_s);
        // The attributes are compared after a parse and a reserialisation through json::toJson.
        // This checks the data the attributes hold rather than the exact text stored.
        QCOMPARE(json::toJson(json::parse(item.text(u"attr"_s)), json::TextMode::Raw), attr);
        QCOMPARE(item.text(u"cate"_s), u"Consumer Electronics >> Computer Hardware & Software >> Keyboard Covers"_s);
        QCOMPARE(item.text(u"des"_s), u"<div class=\"detail-desc\"><p>Keyboard cover "_s + sid + u"</p><img src=\""_s + host +
                                          u"/kf/desc-"_s + sid + u".jpg\"></div>"_s);
        QCOMPARE(item.text(u"weight"_s), weight);
        // Length, width and height are compared together, in that order, against the row's size
        // list.
        QCOMPARE((QStringList{item.text(u"length"_s), item.text(u"width"_s), item.text(u"height"_s)}), size);
        QCOMPARE(item.text(u"unit"_s), u"piece"_s);
        QCOMPARE(item.text(u"avail"_s), u"30"_s);
    }

    // A page without the product's data gives no product.
    void pageWithoutDataGivesNoProduct() {
        test::RecordingPictures pictures;
        // Id 4242 points to a detail page that carries none of the product's data.
        Dict item{{u"url"_s, QString(fx_.sandbox.baseUrl(Host::Alibaba) + detailPath(4242))}};
        collector(pictures)->getProduct(item);
        // The item's only key is still its url, so nothing was added to it.
        QCOMPARE(item.keys(), std::vector<QString>{u"url"_s});
        QVERIFY(pictures.addresses.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAlibabaComCollector)
#include "tst_alibabacomcollector.moc"
