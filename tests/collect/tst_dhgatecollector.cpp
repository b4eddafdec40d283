// The DHgate and Tradetang collectors against the sandbox, and DHgate's
// real block page.

#include "collect/collectmessages.h"
#include "collect/dhgatecollector.h"
#include "common/http.h"
#include "common/regex.h"
#include "support/collectfixture.h"
#include "support/recordingpictures.h"
#include "support/testdata.h"

#include <QFile>
#include <QTest>

#include <optional>

using namespace velmora;
using namespace velmora::sandbox;
using namespace Qt::StringLiterals;

namespace {

// Only "tradetang" maps to the Tradetang host; every other name, including misspellings, falls
// back to the DHgate host.
Host hostOf(const QString& site) {
    return site == u"tradetang"_s ? Host::Tradetang : Host::Dhgate;
}

// The product ids of the items found, in order.
QList<int> productIds(const QList<Dict>& items) {
    // Each url is expected to end in "/<digits>.html", and the digits are read as the id, so
    // ".../velmora-phone-case/7.html" gives 7.
    QList<int> ids;
    for (const Dict& item : items)
        ids.append(regexGroup(item.text(u"url"_s), u"/(\\d+)\\.html$"_s, 1).toInt());
    return ids;
}

// Both ends are included, so range(101, 109) gives nine ids; a first above the last gives an empty
// list.
QList<int> range(int first, int last) {
    QList<int> ids;
    for (int id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

// The product details both sites write, in one line for a table cell.
QString productDetails(const Dict& item) {
    // The fields are always written in this fixed order, and a missing field leaves an empty slot.
    // In "...|0.35||||sets|2|sell_by_lot", the empty slots mean no length, width or height.
    QStringList values;
    for (const char* key :
         {"name1", "summary", "weight", "length", "width", "height", "unit", "lotnum", "salemethod"})
        values.append(item.text(QLatin1StringView(key)));
    return values.join(u'|');
}

} // namespace

// Tests DHgateCollector for both site names against one shared sandbox fixture. The fixture is set
// up once, and its records are cleared before each row, so request counts and shown messages
// belong to the current row only.
class TestDhgateCollector : public QObject {
    Q_OBJECT

private:
    // Set up once in initTestCase and shared by every test function; init clears its shown
    // messages and sandbox records before each row.
    test::CollectFixture fx_;
    // Optional because the context can only be taken after fx_.setUp() succeeds. Every collector
    // below is built from *cx_, so all test functions rely on initTestCase having filled it.
    std::optional<CommandContext> cx_;

    // Turns a site name and a path into an absolute address on that site's sandbox host.
    QString url(const QString& site, const QString& path) const { return fx_.url(hostOf(site), path); }

private Q_SLOTS:
    // If setUp fails, QVERIFY returns before emplace, and Qt runs no test function after a failed
    // initTestCase, so *cx_ is never read while empty.
    void initTestCase() {
        QVERIFY(fx_.setUp());
        cx_.emplace(fx_.context());
    }

    // Runs before every row, so the checks on shown messages, requestCount and addresses see only
    // what that row caused.
    void init() {
        fx_.interaction.shown.clear();
        fx_.sandbox.clearRecords();
    }

    // A path is turned into an address on the row's site; a path starting with "!" is passed as
    // the literal rest of the line instead. No row expects a shown message.
    void getUrls_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QStringList>("paths"); // "!" followed by a literal line
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QStringList>("shown");
        // The group number is appended per row: group 1 spreads over three result pages (101 to
        // 109), group 2 fits on one (201 to 204).
        const QString dhgateStore = u"/store/products/20522858.html?group="_s;
        QTest::newRow("dhgate product page")
            << u"dhgate"_s << QStringList{u"/product/velmora-phone-case/7.html"_s} << QList<int>{7}
            << QStringList();
        QTest::newRow("dhgate search over three pages")
            << u"dhgate"_s << QStringList{u"/wholesale/search.do?searchkey=case"_s} << range(1, 12)
            << QStringList();
        QTest::newRow("dhgate store group over three pages")
            << u"dhgate"_s << QStringList{dhgateStore + u"1"_s} << range(101, 109) << QStringList();
        // Results follow the order of the input lines, so the store's ids come before product 3.
        QTest::newRow("dhgate store group on one page, then a product")
            << u"dhgate"_s << QStringList{dhgateStore + u"2"_s, u"/product/velmora-phone-case/3.html"_s}
            << QList<int>{201, 202, 203, 204, 3} << QStringList();
        // The page links back to itself, yet its one product is returned only once, so the walk
        // over pages ends.
        QTest::newRow("dhgate page linking to itself")
            << u"dhgate"_s << QStringList{u"/loop.html"_s} << QList<int>{1} << QStringList();
        QTest::newRow("dhgate empty list page")
            << u"dhgate"_s << QStringList{u"/empty.html"_s} << QList<int>() << QStringList();
        QTest::newRow("tradetang rows of three links over three pages")
            << u"tradetang"_s << QStringList{u"/store/index.php?m=list&cat=1"_s} << range(101, 109)
            << QStringList();
        QTest::newRow("tradetang a row with one link")
            << u"tradetang"_s << QStringList{u"/store/index.php?m=list&cat=2"_s} << range(201, 204)
            << QStringList();
        QTest::newRow("tradetang page linking to itself")
            << u"tradetang"_s << QStringList{u"/store/index.php?m=loop"_s} << QList<int>{1} << QStringList();
        QTest::newRow("tradetang empty list page")
            << u"tradetang"_s << QStringList{u"/store/index.php?m=empty"_s} << QList<int>() << QStringList();
        // "!bag" becomes the line "bag", which is no address; it yields nothing, while product 1
        // on the line before it is still returned.
        QTest::newRow("a line that is no address")
            << u"tradetang"_s << QStringList{u"/product/1.html"_s, u"!bag"_s} << QList<int>{1} << QStringList();
        // "!" becomes an empty last line, which the progress total does not count.
        QTest::newRow("a last empty line") << u"dhgate"_s << QStringList{u"/empty.html"_s, u"!"_s}
                                           << QList<int>() << QStringList();
    }

    // Builds the input text as the user would paste it, runs getUrls on it, and checks the ids,
    // the shown messages, the progress record and the form of each address.
    void getUrls() {
        QFETCH(QString, site);
        QFETCH(QStringList, paths);
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, shown);
        QStringList lines;
        // Addresses get a leading space, and lines are joined with "\r\n", so trimming and Windows
        // line ends are exercised in every row.
        for (const QString& path : paths)
            lines.append(path.startsWith(u'!') ? path.mid(1) : u" "_s + url(site, path));
        test::RecordingPictures pictures;
        const QList<Dict> items = DhgateCollector(site, *cx_, pictures.hook()).getUrls(lines.join(u"\r\n"_s));
        QCOMPARE(productIds(items), ids);
        QCOMPARE(fx_.interaction.shown, shown);
        // Progress is only checked when no message was expected; since no row here expects one,
        // every row goes on.
        if (!shown.isEmpty()) return;
        QCOMPARE(fx_.progress.title, messages::collectingAddresses);
        // The total counts only the non-empty lines: for "a line that is no address" it is 2
        // ("bag" counts), and for "a last empty line" it is 1.
        QCOMPARE(fx_.progress.total, int(lines.size() - lines.count(QString())));
        // Progress must be stopped once getUrls returns.
        QVERIFY(!fx_.progress.running);
        // Every product address is absolute, on the site's host.
        for (const Dict& item : items)
            QVERIFY2(item.text(u"url"_s).startsWith(fx_.sandbox.baseUrl(hostOf(site)) + u"/product/"_s),
                     qPrintable(item.text(u"url"_s)));
    }

    // values follows productDetails' order; price is a JSON object from option name to its
    // quantity tiers; attr holds the item specifics as JSON.
    void dhgateProduct_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("attr");
        const QString plain = u"{\"Brand\":\"Velmora\",\"Material\":\"TPU\"}"_s;
        // Black has three tiers and Clear has one. The last Black tier is open-ended on the page
        // and comes out with max equal to its min, 50.
        QTest::newRow("ten pieces a lot, two options, an open-ended tier")
            << 4
            << u"Velmora TPU Phone Case Model 4|Slim shockproof case 4|0.35|10|20|5|pieces|10|sell_by_lot"_s
            << u"{\"Black\":[{\"min\":1,\"max\":9,\"pri\":12.5,\"days\":7},{\"min\":10,\"max\":49,\"pri\":11."
               u"8,"
               u"\"days\":7},{\"min\":50,\"max\":50,\"pri\":10.9,\"days\":10}],\"Clear\":[{\"min\":1,\"max\":"
               u"9,"
               u"\"pri\":13,\"days\":5}]}"_s
            << u"{\"Brand\":\"Velmora\",\"Material\":\"TPU\",\"Sellers Note\":\"Gift box & film\"}"_s;
        // A product sold by the piece has an empty lot size, and its tiers sit under the empty
        // option name "".
        QTest::newRow("one piece, tiers without options under the default option")
            << 1
            << u"Velmora TPU Phone Case Model 1|Slim shockproof case 1|0.05|8.5|4|2|piece||sell_by_piece"_s
            << u"{\"\":[{\"min\":1,\"max\":99,\"pri\":3.2,\"days\":4}]}"_s << plain;
        QTest::newRow("options listed, tiers naming none of them under the default option")
            << 999
            << u"Velmora TPU Phone Case Model 999|Slim shockproof case 999|0.35||||sets|2|sell_by_lot"_s
            << u"{\"\":[{\"min\":1,\"max\":9,\"pri\":4.6,\"days\":5},{\"min\":10,\"max\":10,\"pri\":4.1,"
               u"\"days\":5}]}"_s
            << plain;
        // The option name appears twice on the page, but price holds a single "Red" entry.
        QTest::newRow("no package size, an option name given twice")
            << 2 << u"Velmora TPU Phone Case Model 2|Slim shockproof case 2|0.35||||sets|2|sell_by_lot"_s
            << u"{\"Red\":[{\"min\":5,\"max\":20,\"pri\":7.5,\"days\":6}]}"_s << plain;
        // When the first tier has no quantities, price is the empty object "{}", while the other
        // fields are still read.
        QTest::newRow("a first tier without quantities")
            << 3 << u"Velmora TPU Phone Case Model 3|Slim shockproof case 3|0.35|8.5|4|2|sets|2|sell_by_lot"_s
            << u"{}"_s << plain;
    }

    // Reads one DHgate product page and checks every field getProduct writes, plus the picture
    // addresses handed to the store hook.
    void dhgateProduct() {
        QFETCH(int, id);
        QFETCH(QString, values);
        QFETCH(QString, price);
        QFETCH(QString, attr);
        // Records each picture address the collector hands over, in order; pic is then compared
        // with the names P1.jpg, P2.jpg and P3.jpg.
        test::RecordingPictures store;
        const QString sid = QString::number(id);
        Dict item{{u"url"_s, url(u"dhgate"_s, u"/product/velmora-phone-case/"_s + sid + u".html"_s)}};
        DhgateCollector(u"dhgate"_s, *cx_, store.hook()).getProduct(item);

        QCOMPARE(productDetails(item), values);
        QCOMPARE(item.text(u"price"_s), price);
        QCOMPARE(item.text(u"attr"_s), attr);
        const QString host = fx_.sandbox.baseUrl(Host::Dhgate);
        // Exactly the three gallery pictures, in page order and absolute on the DHgate host; the
        // description's own image is not among them.
        QCOMPARE(store.addresses, (QStringList{host + u"/images/"_s + sid + u"-1.jpg"_s,
                                               host + u"/images/"_s + sid + u"-2.jpg"_s,
                                               host + u"/images/"_s + sid + u"-3.jpg"_s}));
        QCOMPARE(item.text(u"pic"_s), u"[\"P1.jpg\",\"P2.jpg\",\"P3.jpg\"]"_s);
        QCOMPARE(item.text(u"cate"_s),
                 u"Phones & Telecommunications >> Mobile Phone Accessories >> Phone Case & Covers"_s);
        // The description keeps its HTML, with the image address made absolute on the site's host.
        QCOMPARE(item.text(u"des"_s), u"<p>Phone case "_s + sid + u"</p><img src=\""_s + host +
                                          u"/images/d"_s + sid + u".jpg\">"_s);
        // Every row expects the same availability, "30".
        QCOMPARE(item.text(u"avail"_s), u"30"_s);
    }

    void tradetangProduct_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("attr");
        const QString plain = u"{\"Brand\":\"Velmora\",\"Material\":\"PU Leather\"}"_s;
        QTest::newRow("five pieces a lot")
            << 3 << u"Velmora Leather Shoulder Bag 3|Soft leather bag 3|1.2|30|20|10|pieces|5|sell_by_lot"_s
            << plain;
        QTest::newRow("by the piece")
            << 1 << u"Velmora Leather Shoulder Bag 1|Soft leather bag 1|1.2|30|20|10|piece||sell_by_piece"_s
            << plain;
        QTest::newRow("no package size, an attribute with an apostrophe")
            << 2 << u"Velmora Leather Shoulder Bag 2|Soft leather bag 2|1.2||||piece||sell_by_piece"_s
            << u"{\"Brand\":\"Velmora\",\"Material\":\"PU Leather\",\"Makers Mark\":\"V & Co\"}"_s;
    }

    // Same checks as dhgateProduct for Tradetang, with one picture refused by the store hook and
    // the description read from a script of its own.
    void tradetangProduct() {
        QFETCH(int, id);
        QFETCH(QString, values);
        QFETCH(QString, attr);
        test::RecordingPictures store;
        // Pictures whose address ends in "-2.jpg" are refused, so one of the three fails to store.
        store.refused = {u"-2.jpg"_s};
        const QString sid = QString::number(id);
        Dict item{{u"url"_s, url(u"tradetang"_s, u"/product/"_s + sid + u".html"_s)}};
        DhgateCollector(u"tradetang"_s, *cx_, store.hook()).getProduct(item);

        QCOMPARE(productDetails(item), values);
        QCOMPARE(item.text(u"attr"_s), attr);
        // The header row of the tier table is left out; an open-ended tier ends where it starts.
        QCOMPARE(item.text(u"price"_s),
                 u"{\"\":[{\"min\":1,\"max\":9,\"pri\":25,\"days\":5},{\"min\":10,\"max\":10,"
                 u"\"pri\":23.5,\"days\":5}]}"_s);
        // All three addresses are still asked for, the refused one included.
        QCOMPARE(store.addresses.size(), 3);
        QCOMPARE(item.text(u"pic"_s), u"[\"P1.jpg\",\"P3.jpg\"]"_s); // the refused one leaves no gap
        QCOMPARE(item.text(u"cate"_s), u"Luggage & Bags >> Women's Handbags >> Shoulder Bags"_s);
        const QString host = fx_.sandbox.baseUrl(Host::Tradetang);
        QCOMPARE(item.text(u"des"_s), u"<p>Shoulder bag "_s + sid + u"</p><img src=\""_s + host +
                                          u"/images/d"_s + sid + u".jpg\">"_s);
        // The description comes from "/desc/<id>.js", which must be fetched exactly once per
        // product.
        QCOMPARE(fx_.sandbox.requestCount(u"/desc/"_s + sid + u".js"_s), 1);
        QCOMPARE(item.text(u"avail"_s), u"30"_s);
    }

    // Pages that are no product page give no product: nothing is read from
    // them and no picture is asked for.
    void troublePagesGiveNoProduct_data() {
        // The ids select sandbox pages: 9001 answers 403, 9000 is empty and 4242 does not exist;
        // the saved block page is served with status 200.
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("path");
        QTest::newRow("dhgate refused with 403") << u"dhgate"_s << u"/product/velmora-phone-case/9001.html"_s;
        QTest::newRow("dhgate saved block page, sent with 200") << u"dhgate"_s << u"/saved/blocked.html"_s;
        QTest::newRow("dhgate empty page") << u"dhgate"_s << u"/product/velmora-phone-case/9000.html"_s;
        QTest::newRow("tradetang empty page") << u"tradetang"_s << u"/product/9000.html"_s;
        QTest::newRow("tradetang missing page") << u"tradetang"_s << u"/product/4242.html"_s;
    }

    void troublePagesGiveNoProduct() {
        QFETCH(QString, site);
        QFETCH(QString, path);
        // The block page is read and served in every row, but only the row that fetches it demands
        // the real data file, so the other rows still run without it.
        const QByteArray blockPage = test::realData(u"dhgate/dhgate-store-access-denied.html"_s);
        if (path == u"/saved/blocked.html"_s) VELMORA_REQUIRE_REALDATA(u"dhgate/dhgate-store-access-denied.html"_s);
        fx_.sandbox.servePage(Host::Dhgate, u"/saved/blocked.html"_s, blockPage, u"text/html"_s);
        test::RecordingPictures store;
        Dict item{{u"url"_s, url(site, path)}};
        DhgateCollector(site, *cx_, store.hook()).getProduct(item);
        // Nothing but the url may be left in the item, not even empty fields.
        QCOMPARE(item.keys(), std::vector<QString>{u"url"_s});
        QVERIFY(store.addresses.isEmpty());
        // The query is cut off before counting, and at least one request shows the page was really
        // fetched rather than skipped beforehand.
        QVERIFY(fx_.sandbox.requestCount(path.section(u'?', 0, 0)) >= 1);
    }

    // The sample addresses the sandbox lists for these sites lead to
    // products: every product address is one, every store page gives some.
    void catalogAddressesLeadToProducts_data() {
        // Each site's catalog is expected to list two store addresses.
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("stores");
        QTest::newRow("ebay") << u"ebay"_s << 2;
        QTest::newRow("dhgate") << u"dhgate"_s << 2;
        QTest::newRow("tradetang") << u"tradetang"_s << 2;
    }

    // Checks, for each site, that every product address in the sandbox catalog gives exactly one
    // item and that every store address gives at least one.
    void catalogAddressesLeadToProducts() {
        QFETCH(QString, site);
        QFETCH(int, stores);
        // The catalog is JSON keyed by site name; each site has "stores", "lists" and "products"
        // arrays.
        const Dict catalog = json::parseDict(
            httpGet(fx_.session->network, fx_.sandbox.baseUrl() + u"/_catalog"_s, u"UTF-8"_s, true));
        const Dict kinds = catalog.value(site).toDict();
        QCOMPARE(kinds.value(u"stores"_s).toList().count(), stores);
        QVERIFY(!kinds.value(u"lists"_s).toList().isEmpty());
        test::RecordingPictures pictures;
        // The plugin is chosen by site name, so this test covers eBay through the same factory as
        // the two DHgate sites.
        const std::unique_ptr<SitePlugin> plugin = createSitePlugin(site, *cx_, pictures.hook());
        QVERIFY(plugin);
        QStringList products;
        for (const Value& address : kinds.value(u"products"_s).toList().items())
            products.append(address.toText());
        // All product addresses go in as one text joined with "\r\n"; an equal count means none
        // was dropped or merged.
        QCOMPARE(plugin->getUrls(products.join(u"\r\n"_s)).size(), products.size());
        // Each store address is tried on its own, so an empty result can be traced to the address
        // printed.
        for (const Value& address : kinds.value(u"stores"_s).toList().items())
            QVERIFY2(!plugin->getUrls(address.toText()).isEmpty(), qPrintable(address.toText()));
    }

    // The "seconds=1" page answers after a delay; getProduct must still wait for it and read the
    // name.
    void slowPageIsWaitedFor() {
        test::RecordingPictures store;
        Dict item{{u"url"_s, url(u"dhgate"_s, u"/product/velmora-phone-case/9002.html?seconds=1"_s)}};
        DhgateCollector(u"dhgate"_s, *cx_, store.hook()).getProduct(item);
        QCOMPARE(item.text(u"name1"_s), u"Velmora TPU Phone Case Model 9002"_s);
    }
};

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestDhgateCollector)
#include "tst_dhgatecollector.moc"
