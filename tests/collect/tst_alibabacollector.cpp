// The Alibaba and AliExpress collectors against the sandbox's two hosts and
// the saved real AliExpress page: store lists, groups and summaries, the
// option blocks of the price tables, the freight XML and the product fields.

#include "collect/alibabacollector.h"
#include "collect/collectmessages.h"
#include "collect/pagedata.h"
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

Host hostOf(const QString& site) {
    // Any site name other than alibaba maps to the other host.
    return site == u"alibaba"_s ? Host::Alibaba : Host::AliExpress;
}

QStringList valuesOf(const QList<Dict>& items, const QString& key) {
    QStringList values;
    for (const Dict& item : items)
        values.append(item.text(key));
    return values;
}

// The tier tables of the sandbox's product pages.
const QString blackTiers =
    u"[{\"min\":1,\"max\":9,\"pri\":12.5,\"days\":3},{\"min\":10,\"max\":49,\"pri\":11,\"days\":5},"
    u"{\"min\":50,\"max\":999,\"pri\":9.8,\"days\":7}]"_s;
// The second option's tiers differ from the first in count and prices, so a test can tell which
// block was given to which option.
const QString blueTiers =
    u"[{\"min\":1,\"max\":9,\"pri\":13.5,\"days\":3},{\"min\":10,\"max\":99,\"pri\":12,\"days\":5}]"_s;

// The price table of a component page: one tier per option, at the regular
// price (or at the one price given); no purchase limit on the page, no
// shipping days.
QString componentPrices(const QStringList& colors, bool perOption, double only = 0, int most = 999) {
    // One tier from 1 to most pieces at the given price, with empty shipping days.
    const auto tier = [most](double price) {
        return List{
            Dict{{u"min"_s, 1}, {u"max"_s, most}, {u"pri"_s, plainNumber(price)}, {u"days"_s, QString()}}};
    };
    Dict table;
    // Without per-option prices the table holds one entry under the empty name at 4.5.
    if (!perOption) {
        table.set(QString(), tier(4.5));
    } else {
        // Four option names, two colours by the suffixes 12 and 13, priced 4.5 + c + 0.5m: first
        // colour 4.5 and 5, second 5.5 and 6; a positive only replaces all four.
        for (int c = 0; c < 2; ++c)
            for (int m = 0; m < 2; ++m)
                table.set(colors[c] + u" / iPhone 1"_s + QString::number(2 + m),
                          tier(only > 0 ? only : 4.5 + c + m * 0.5));
    }
    // Written as JSON text, the form the collector stores in the price field.
    return json::toJson(Value(table));
}

} // namespace

class TestAlibabaCollector : public QObject {
    Q_OBJECT

private:
    // Set up once in initTestCase and shared by every test; init only clears what it recorded.
    test::CollectFixture fx_;
    // Optional because the context can be built only after the fixture is set up.
    std::optional<CommandContext> cx_;

    AlibabaCollector collector(const QString& site, test::RecordingPictures& pictures) {
        // A new collector for each call, all on the same context, passing the pictures through the
        // recording hook.
        return AlibabaCollector(site, *cx_, pictures.hook());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(fx_.setUp());
        cx_.emplace(fx_.context());
    }

    void init() {
        // Clearing shown messages and request records makes each test count only its own requests.
        fx_.interaction.shown.clear();
        fx_.sandbox.clearRecords();
    }

    void getUrls_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("urls"); // on the site's host
        QTest::addColumn<QStringList>("pids");
        QTest::addColumn<QString>("firstListPage"); // "" when no list page is read
        QTest::addColumn<QStringList>("shown");
        QStringList store;
        QStringList storeUrls;
        // The sandbox store lists products 101 to 109; the store rows expect all nine in this
        // order.
        for (int id = 101; id <= 109; ++id) {
            store.append(QString::number(id));
            storeUrls.append(u"/product-gs/"_s + QString::number(id) + u"-P-wholesalers.html"_s);
        }
        // The first list page read for a store root, with ?g=y appended.
        const QString storeList = u"/store/1234/all-wholesale-products.html?g=y"_s;
        QTest::newRow("product page")
            << u"aliexpress"_s << QStringList{u"/item/7.html"_s} << QStringList{u"/item/7.html"_s}
            << QStringList{u"7"_s} << QString() << QStringList();
        // A store product link is turned into the product-gs address, taking the id after the
        // underscore: 1234_5 gives 5.
        QTest::newRow("store product link")
            << u"alibaba"_s << QStringList{u"/store/product/Phone-Case-5/1234_5.html"_s}
            << QStringList{u"/product-gs/5-P-wholesalers.html"_s} << QStringList{u"5"_s} << QString()
            << QStringList();
        QTest::newRow("other product link") << u"aliexpress"_s << QStringList{u"/item/Phone-Case/8.html"_s}
                                            << QStringList{u"/product-fm/8-P-wholesalers.html"_s}
                                            << QStringList{u"8"_s} << QString() << QStringList();
        // Nine products over three list pages, with or without the trailing slash below.
        QTest::newRow("store root over three pages") << u"aliexpress"_s << QStringList{u"/store/1234"_s}
                                                     << storeUrls << store << storeList << QStringList();
        QTest::newRow("store root ending in a slash") << u"alibaba"_s << QStringList{u"/store/1234/"_s}
                                                      << storeUrls << store << storeList << QStringList();
        // The group lists only the odd products 101, 103, 105, 107 and 109, spread over two pages.
        QTest::newRow("store group over two pages")
            << u"aliexpress"_s << QStringList{u"/store/group/Phone-Cases/1234_11.html"_s}
            << QStringList{storeUrls[0], storeUrls[2], storeUrls[4], storeUrls[6], storeUrls[8]}
            << QStringList{u"101"_s, u"103"_s, u"105"_s, u"107"_s, u"109"_s}
            << u"/store/group/Phone-Cases/1234_11.html?g=y"_s << QStringList();
        // The same product given twice is kept twice.
        QTest::newRow("product found twice is listed twice")
            << u"alibaba"_s << QStringList{u"/item/3.html"_s, u"/item/3.html"_s}
            << QStringList{u"/item/3.html"_s, u"/item/3.html"_s} << QStringList{u"3"_s, u"3"_s} << QString()
            << QStringList();
        // A list page linking to itself is requested once and its one product is kept.
        QTest::newRow("a page linking to itself is read once")
            << u"aliexpress"_s << QStringList{u"/loop.html"_s}
            << QStringList{u"/product-gs/1-P-wholesalers.html"_s} << QStringList{u"1"_s}
            << u"/loop.html?g=y"_s << QStringList();
        QTest::newRow("an Alibaba.com product-detail page is that product, not a store")
            << u"alibaba"_s << QStringList{u"/product-detail/Silicone-Keyboard-Cover-Model-1_1600000000001.html"_s}
            << QStringList{u"/product-detail/Silicone-Keyboard-Cover-Model-1_1600000000001.html"_s}
            << QStringList{u"1600000000001"_s} << QString() << QStringList();
        // An empty list page is still requested and yields no items.
        QTest::newRow("empty list page") << u"alibaba"_s << QStringList{u"/empty.html"_s} << QStringList()
                                         << QStringList() << u"/empty.html?g=y"_s << QStringList();
        // A line without an address is skipped, and no message is shown for it.
        QTest::newRow("a line that is no address")
            << u"aliexpress"_s << QStringList{u"/item/1.html"_s, u"!bad"_s} << QStringList{u"/item/1.html"_s}
            << QStringList{u"1"_s} << QString() << QStringList();
    }

    void getUrls() {
        QFETCH(QString, site);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, urls);
        QFETCH(QStringList, pids);
        QFETCH(QString, firstListPage);
        QFETCH(QStringList, shown);
        QStringList lines;
        for (const QString& target : targets)
            lines.append(target == u"!bad"_s ? u"no address"_s
                                             : u" "_s + fx_.url(hostOf(site), target) + u" "_s);
        test::RecordingPictures pictures;
        const QList<Dict> items = collector(site, pictures).getUrls(lines.join(u"\r\n"_s));

        QStringList expected;
        for (const QString& url : urls)
            expected.append(fx_.url(hostOf(site), url));
        QCOMPARE(valuesOf(items, u"url"_s), expected);
        QCOMPARE(valuesOf(items, u"pid"_s), pids);
        QCOMPARE(fx_.interaction.shown, shown);
        // The request targets in the order the sandbox received them.
        QStringList requested = fx_.sandbox.requestTargets();
        if (firstListPage.isEmpty()) {
            QCOMPARE(requested, QStringList());
        } else {
            QCOMPARE(requested.constFirst(), firstListPage);
            // Each page once; an empty answer is asked again by the HTTP client.
            if (!urls.isEmpty()) QCOMPARE(requested.removeDuplicates(), 0);
        }
        // When nothing is shown the progress still names the address step, counts one per input
        // line, two for the bad-line row, and ends stopped.
        if (shown.isEmpty()) {
            QCOMPARE(fx_.progress.title, messages::collectingAddresses);
            QCOMPARE(fx_.progress.total, int(lines.size()));
            QVERIFY(!fx_.progress.running);
        }
    }

    // Products of a store list carry their group and summary, so reading
    // them asks the store's search nothing.
    void storeProductsCarryGroupAndSummary() {
        test::RecordingPictures pictures;
        AlibabaCollector reader = collector(u"aliexpress"_s, pictures);
        // The store root gives all nine products with their list data.
        QList<Dict> items = reader.getUrls(fx_.url(Host::AliExpress, u"/store/1234"_s));
        QCOMPARE(items.size(), 9);
        QCOMPARE(valuesOf(items, u"group1"_s).mid(0, 3),
                 (QStringList{u"Phone Cases"_s, u"Stands & Holders"_s, u"Phone Cases"_s}));
        // The summary keeps its CRLF line breaks.
        QCOMPARE(items[1].text(u"summary"_s), u"Case 102 for daily use\r\nFits & protects\r\nwell"_s);

        // Cleared so only the requests of getProduct are counted.
        fx_.sandbox.clearRecords();
        reader.getProduct(items[1]);
        QCOMPARE(items[1].text(u"name1"_s), u"Silicone Phone Case for iPhone Style 102"_s);
        QCOMPARE(items[1].text(u"group1"_s), u"Stands & Holders"_s);
        // The product already carries group and summary from the list, so getProduct keeps Stands
        // & Holders and never asks the store search.
        QCOMPARE(fx_.sandbox.requestCount(u"/store/1234/search"_s), 0);
    }

    // Price blocks restart their quantities for the next option. AliExpress
    // pages show every block twice, so block n belongs to option ⌈n/2⌉;
    // Alibaba pages show it once.
    void priceTable_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("pageSite"); // whose host serves the page
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("price"); // empty: no price, and nothing read after it
        // Doubled blocks read two per option: both options get their own tables.
        QTest::newRow("aliexpress page, two options")
            << u"aliexpress"_s << u"aliexpress"_s << 1
            << u"{\"Black\":"_s + blackTiers + u",\"Kids Blue\":"_s + blueTiers + u'}';
        QTest::newRow("alibaba page, two options")
            << u"alibaba"_s << u"alibaba"_s << 1
            << u"{\"Black\":"_s + blackTiers + u",\"Kids Blue\":"_s + blueTiers + u'}';
        // Single blocks read as doubled: blocks 1 and 2 both go to option ⌈1/2⌉ = ⌈2/2⌉ = 1, so
        // Black ends with the second block's blueTiers and Kids Blue gets none.
        QTest::newRow("aliexpress reading single blocks takes option 1 twice")
            << u"aliexpress"_s << u"alibaba"_s << 1 << u"{\"Black\":"_s + blueTiers + u'}';
        // Doubled blocks read one per option: four blocks for two options leave block 3 without an
        // option, so no price is kept and reading stops there.
        QTest::newRow("alibaba reading doubled blocks runs out of options")
            << u"alibaba"_s << u"aliexpress"_s << 1 << QString();
        // A page naming no options keys its one table by the empty name.
        QTest::newRow("no option names")
            << u"aliexpress"_s << u"aliexpress"_s << 3 << u"{\"\":"_s + blackTiers + u'}';
        QTest::newRow("one option shown twice")
            << u"aliexpress"_s << u"aliexpress"_s << 2 << u"{\"Standard\":"_s + blackTiers + u'}';
        QTest::newRow("one option on alibaba")
            << u"alibaba"_s << u"alibaba"_s << 5 << u"{\"Standard\":"_s + blackTiers + u'}';
    }

    void priceTable() {
        QFETCH(QString, site);
        QFETCH(QString, pageSite);
        QFETCH(int, id);
        QFETCH(QString, price);
        test::RecordingPictures pictures;
        // A bare item with url and pid, as getUrls would give.
        Dict item{{u"url"_s, fx_.url(hostOf(pageSite), u"/item/"_s + QString::number(id) + u".html"_s)},
                  {u"pid"_s, QString::number(id)}};
        collector(site, pictures).getProduct(item);
        // The name is read whatever happens to the price.
        QVERIFY(!item.text(u"name1"_s).isEmpty());
        QCOMPARE(item.text(u"price"_s), price);
        // The table reads back whole (option names carry no quotes).
        if (!price.isEmpty()) QCOMPARE(json::toJson(json::parse(price)), price);
        // The keys after "price" in the collect field list.
        for (const QString& later : {u"ship"_s, u"weight"_s, u"length"_s, u"avail"_s})
            QCOMPARE(item.contains(later), !price.isEmpty());
    }

    // Through the alibaba site an Alibaba.com product-detail page is read by
    // the Alibaba.com reader.
    void alibabaComPageThroughAlibaba() {
        test::RecordingPictures pictures;
        // A product-detail page on the alibaba host, read without getUrls.
        Dict item{{u"url"_s, fx_.url(Host::Alibaba, u"/product-detail/Silicone-Keyboard-Cover-Model-2_1600000000002.html"_s)},
                  {u"pid"_s, u"1600000000002"_s}};
        collector(u"alibaba"_s, pictures).getProduct(item);
        QCOMPARE(item.text(u"name1"_s), u"Silicone Keyboard Cover Model 2 for 60% Keyboards"_s);
        QCOMPARE(item.text(u"currency"_s), u"USD"_s);
        QCOMPARE(item.text(u"weight"_s), u"0.467"_s);
        // Three pictures are passed to the hook, and this reader never asks the freight service.
        QCOMPARE(pictures.addresses.size(), 3);
        QCOMPARE(fx_.sandbox.requestCount(u"/freight.htm"_s), 0);
    }

    void getProduct_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("lotnum");
        QTest::addColumn<QString>("salemethod");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("group1");
        // Each row gives the site, the product page number and the fields that page yields.
        QTest::newRow("aliexpress, sold by lots")
            << u"aliexpress"_s << 2 << u"pair"_s << u"5"_s << u"sell_by_lot"_s << u"0.12"_s << u"3"_s
            << u"Stands & Holders"_s;
        QTest::newRow("alibaba, sold by pieces")
            << u"alibaba"_s << 7 << u"piece"_s << QString() << u"sell_by_piece"_s << u"0.17"_s << u"4"_s
            << u"Phone Cases"_s;
    }

    void getProduct() {
        QFETCH(QString, site);
        QFETCH(int, id);
        QFETCH(QString, unit);
        QFETCH(QString, lotnum);
        QFETCH(QString, salemethod);
        QFETCH(QString, weight);
        QFETCH(QString, height);
        QFETCH(QString, group1);
        const QString sid = QString::number(id);
        const QString base = fx_.sandbox.baseUrl(hostOf(site));
        test::RecordingPictures pictures;
        // Pictures whose address ends in -2.jpg are refused by the hook; the product keeps the
        // others.
        pictures.refused = {u"-2.jpg"_s};
        // getUrls first, so the item has its pid before getProduct reads the page.
        QList<Dict> items = collector(site, pictures).getUrls(base + u"/item/"_s + sid + u".html"_s);
        QCOMPARE(items.size(), 1);
        Dict& item = items.first();
        collector(site, pictures).getProduct(item);

        // The name's first word differs per page, so it is compared from the second word.
        QCOMPARE(item.text(u"name1"_s).section(u' ', 1), u"Phone Case for iPhone Style "_s + sid);
        // Three keywords; the third is the name's first word in lower case followed by case.
        QCOMPARE(json::parse(item.text(u"keywords"_s)).toList(),
                 (List{QString(u"Velmora PC"_s + sid), u"phone case & cover"_s,
                       QString(item.text(u"name1"_s).section(u' ', 0, 0).toLower() + u" case"_s)}));
        const Dict attributes = json::parseDict(item.text(u"attr"_s));
        // Attribute names in page order, with the two option names last.
        QCOMPARE(QStringList(attributes.keys().begin(), attributes.keys().end()),
                 (QStringList{u"Brand Name"_s, u"Compatible Brand"_s, u"Material"_s, u"Model Number"_s,
                              u"Color"_s, u"Fits"_s}));
        QCOMPARE(attributes.text(u"Model Number"_s), u"PC"_s + sid);
        QCOMPARE(attributes.text(u"Color"_s), u"Black,White,Kid's Blue"_s);
        QCOMPARE(attributes.text(u"Fits"_s), u"iPhone 11,iPhone 12"_s);
        QCOMPARE(item.text(u"cate"_s),
                 u"Cellphones & Telecommunications >> Mobile Phone Accessories >> Phone Case & Covers"_s);
        // The description keeps its entity and gets its picture on the host's full address.
        QCOMPARE(item.text(u"des"_s), u"<p>Description "_s + sid + u" &amp; details</p><p><img src=\""_s +
                                          base + u"/kf/desc-"_s + sid + u".jpg\" alt=\"detail\"></p>"_s);
        // Three pictures, the protocol-relative one on the page's scheme; the
        // refused one leaves no gap.
        QCOMPARE(pictures.addresses,
                 (QStringList{base + u"/kf/"_s + sid + u"-1.jpg"_s, base + u"/kf/"_s + sid + u"-2.jpg"_s,
                              base + u"/kf/"_s + sid + u"-3.jpg"_s}));
        // Picture names follow their position, P1 and P3, without renumbering past the refused
        // one.
        QCOMPARE(item.text(u"pic"_s), u"[\"P1.jpg\",\"P3.jpg\"]"_s);
        QCOMPARE(item.text(u"unit"_s), unit);
        QCOMPARE(item.text(u"lotnum"_s), lotnum);
        QCOMPARE(item.text(u"salemethod"_s), salemethod);
        QCOMPARE(item.text(u"weight"_s), weight);
        QCOMPARE(item.text(u"length"_s), u"16"_s);
        QCOMPARE(item.text(u"width"_s), u"9"_s);
        QCOMPARE(item.text(u"height"_s), height);
        QCOMPARE(item.text(u"avail"_s), u"30"_s);
        // Group and summary from the store's search for the first keyword,
        // which lists a neighbour first.
        QCOMPARE(item.text(u"group1"_s), group1);
        QCOMPARE(item.text(u"summary"_s), u"Case "_s + sid + u" for daily use\r\nFits & protects\r\nwell"_s);
        // The store search asks for the first keyword, spaces as plus signs, with empty price
        // bounds.
        QVERIFY(fx_.sandbox.requestTargets().contains(u"/store/1234/search?SearchText=Velmora+PC"_s + sid +
                                                      u"&minPrice=&maxPrice="_s));
        // ems is free at discount 100, epacket is standard at 10 + id (12 for id 2, 17 for id 7),
        // dhl is standard at 0.
        QCOMPARE(item.text(u"ship"_s),
                 u"{\"ems\":{\"type\":\"all_free\",\"discount\":100},\"epacket\":{\"type\":"
                 u"\"all_standard\",\"discount\":"_s +
                     QString::number(10 + id) + u"},\"dhl\":{\"type\":\"all_standard\",\"discount\":0}}"_s);
    }

    // The product id is looked for as text in the store's search page: one
    // that looks like a pattern finds no product there.
    void productIdIsNoPattern() {
        test::RecordingPictures pictures;
        // A pid of .* would match anything if used as a pattern; as text it is found on no search
        // row.
        Dict item{{u"url"_s, fx_.url(Host::AliExpress, u"/item/2.html"_s)}, {u"pid"_s, u".*"_s}};
        collector(u"aliexpress"_s, pictures).getProduct(item);
        QCOMPARE(item.text(u"name1"_s), u"PC Phone Case for iPhone Style 2"_s);
        // The search is still asked once, and finding nothing leaves group and summary empty.
        QCOMPARE(fx_.sandbox.requestCount(u"/store/1234/search"_s), 1);
        QCOMPARE(item.text(u"group1"_s), QString());
        QCOMPARE(item.text(u"summary"_s), QString());
    }

    void readFreight_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("ship");
        // Company names are trimmed and lower-cased; a discount of 100 gives all_free, any other
        // all_standard with its number, an empty one 0.
        QTest::newRow("free, discounted and empty discount")
            << u"<?xml version=\"1.0\"?><list><freight><company> China Post "
               u"</company><discount>100</discount>"
               u"</freight><freight><company>UPS</company><discount> 45 </discount></freight><freight>"
               u"<company>DHL</company><discount></discount></freight></list>"_s
            << u"{\"china post\":{\"type\":\"all_free\",\"discount\":100},\"ups\":{\"type\":\"all_standard\","
               u"\"discount\":45},\"dhl\":{\"type\":\"all_standard\",\"discount\":0}}"_s;
        // A list with no carriers gives {}, while anything that is not readable freight XML below
        // gives an empty text.
        QTest::newRow("no carriers") << u"<list></list>"_s << u"{}"_s;
        QTest::newRow("a page, not XML") << u"<html><body>busy</body></html>"_s << QString();
        QTest::newRow("broken XML") << u"<list><freight><company>EMS</company>"_s << QString();
        QTest::newRow("empty answer") << QString() << QString();
    }

    void readFreight() {
        QFETCH(QString, xml);
        QFETCH(QString, ship);
        // readFreight is static and needs no collector or network.
        QCOMPARE(AlibabaCollector::readFreight(xml), ship);
    }

    void freightServiceBusy() {
        test::RecordingPictures pictures;
        // For ids ending in 3 the freight service gives no freight XML, so ship is present but
        // empty.
        Dict item{{u"url"_s, fx_.url(Host::AliExpress, u"/item/13.html"_s)}, {u"pid"_s, u"13"_s}};
        collector(u"aliexpress"_s, pictures).getProduct(item);
        QVERIFY(!item.text(u"name1"_s).isEmpty());
        QVERIFY(item.contains(u"ship"_s));
        QCOMPARE(item.text(u"ship"_s), QString());
        // The freight service is asked once, not again after the unusable answer.
        QCOMPARE(fx_.sandbox.requestCount(u"/freight.htm"_s), 1);
    }

    void troublePages_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name1");
        // Each row gives a page and the name expected; an empty name means the page yields
        // nothing.
        QTest::newRow("empty page") << u"/item/9000.html"_s << QString();
        QTest::newRow("missing page") << u"/item/5000.html"_s << QString();
        QTest::newRow("slow page") << u"/item/9002.html?seconds=1"_s
                                   << u"PC Phone Case for iPhone Style 9002"_s;
    }

    void troublePages() {
        QFETCH(QString, target);
        QFETCH(QString, name1);
        test::RecordingPictures pictures;
        Dict item{{u"url"_s, fx_.url(Host::Alibaba, target)}};
        collector(u"alibaba"_s, pictures).getProduct(item);
        QCOMPARE(item.text(u"name1"_s), name1);
        // A page that gives no product leaves the item with only its url key and passes no
        // pictures.
        if (name1.isEmpty()) {
            QCOMPARE(item.keys(), std::vector<QString>{u"url"_s});
            QVERIFY(pictures.addresses.isEmpty());
        }
    }

    // Today's pages in four languages: every field comes from the page's
    // components, however the page writes them.
    void componentPage_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("cate");
        QTest::addColumn<QString>("attr");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QStringList>("size");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("lotnum");
        QTest::addColumn<QString>("des"); // BASE stands for the host's address
        QTest::addColumn<QString>("activityPrice");
        const QString cases =
            u"Phones & Telecommunications >> Mobile Phone Accessories >> Phone Case & Covers"_s;
        const QString phones = u"Phones & Telecommunications >> Mobile Phones"_s;
        // Three empty texts for pages that name no package size.
        const QStringList noSize{QString(), QString(), QString()};
        // Builds the expected description; BASE is replaced with the host's address in
        // componentPage.
        const auto des = [](const QString& text, int id) -> QString {
            const QString sid = QString::number(id);
            return u"<div class=\"detailmodule_html\"><p>"_s + text + u' ' + sid +
                   u"</p><p><img src=\"BASE/kf/cdesc-"_s + sid + u"-1.jpg\"><img src=\"BASE/kf/cdesc-"_s +
                   sid + u"-2.jpg\" alt=\"\"></p></div>"_s;
        };
        // Each row gives the page, name, price table, category, attributes, weight, size, unit,
        // lot, description and activity price expected.
        QTest::newRow("en, option prices named in skuAttr, spread over lines")
            << u"/en/item/1.html"_s << u"Silicone Phone Case for iPhone 13 Style 1"_s
            << componentPrices({u"Black"_s, u"Blue"_s}, true) << cases
            << uR"({"Brand Name":"Velmora","Compatible Brand":"Apple iPhones","Material":"Silicone","Function":"Anti-knock,With Stand","Model Number":"VC1","Color":"Black,Blue","Fits":"iPhone 12,iPhone 13"})"_s
            << u"0.3"_s << QStringList{u"18"_s, u"10"_s, u"3"_s} << u"piece/pieces"_s << QString()
            << des(u"Soft case that protects your phone"_s, 1) << QString();
        QTest::newRow("es, one price, numbers as texts")
            << u"/es/item/2.html"_s << u"Funda de silicona para iPhone 13 estilo 2"_s
            << componentPrices({}, false) << cases
            << uR"({"Nombre de la marca":"Velmora","Marca compatible":"Apple iPhones","Material":"Silicona","Función":"Antigolpes,Con soporte","Número de modelo":"VC2","Color":"Negro,Azul","Compatible con":"iPhone 12,iPhone 13"})"_s
            << u"0.35"_s << QStringList{u"18"_s, u"10"_s, u"4"_s} << u"pieza/piezas"_s << QString()
            << des(u"Funda suave que protege tu teléfono"_s, 2) << QString();
        // The fr pages price in EUR, and without a package block the weight and size stay empty.
        QTest::newRow("fr, prices as euro texts, no package")
            << u"/fr/item/3.html"_s << u"Coque en silicone pour iPhone 13 style 3"_s
            << componentPrices({u"Noir"_s, u"Bleu"_s}, true) << cases
            << uR"({"Nom de marque":"Velmora","Marque compatible":"Apple iPhones","Matière":"Silicone","Fonction":"Anti-choc,Avec support","Numéro de modèle":"VC3","Couleur":"Noir,Bleu","Compatible avec":"iPhone 12,iPhone 13"})"_s
            << QString() << noSize << u"pièce/pièces"_s << QString()
            << des(u"Coque souple qui protège votre téléphone"_s, 3) << QString();
        // A lot of 10 makes salemethod sell_by_lot in componentPage.
        QTest::newRow("ru, components at the top, sold by lots")
            << u"/ru/item/5.html"_s << u"Силиконовый чехол для iPhone 13, модель 5"_s
            << componentPrices({u"Черный"_s, u"Синий"_s}, true) << cases
            << uR"({"Название бренда":"Velmora","Совместимый бренд":"Apple iPhones","Материал":"Силикон","Функция":"Противоударный,С подставкой","Номер модели":"VC5","Цвет":"Черный,Синий","Совместимость":"iPhone 12,iPhone 13"})"_s
            << u"0.3"_s << QStringList{u"18"_s, u"10"_s, u"4"_s} << u"штука/штуки"_s << u"10"_s
            << des(u"Мягкий чехол защищает ваш телефон"_s, 5) << QString();
        QTest::newRow("en, category below the tree's leaf")
            << u"/en/item/7.html"_s << u"Silicone Phone Case for iPhone 13 Style 7"_s
            << componentPrices({u"Black"_s, u"Blue"_s}, true) << phones
            << uR"({"Brand Name":"Velmora","Compatible Brand":"Apple iPhones","Material":"Silicone","Function":"Anti-knock,With Stand","Model Number":"VC7","Color":"Black,Blue","Fits":"iPhone 12,iPhone 13"})"_s
            << u"0.4"_s << QStringList{u"18"_s, u"10"_s, u"3"_s} << u"piece/pieces"_s << QString()
            << des(u"Soft case that protects your phone"_s, 7) << QString();
        // Without a description address the description stays empty.
        QTest::newRow("es, description address missing")
            << u"/es/item/11.html"_s << u"Funda de silicona para iPhone 13 estilo 11"_s
            << componentPrices({u"Negro"_s, u"Azul"_s}, true) << cases
            << uR"({"Nombre de la marca":"Velmora","Marca compatible":"Apple iPhones","Material":"Silicona","Función":"Antigolpes,Con soporte","Número de modelo":"VC11","Color":"Negro,Azul","Compatible con":"iPhone 12,iPhone 13"})"_s
            << u"0.4"_s << QStringList{u"18"_s, u"10"_s, u"4"_s} << u"pieza/piezas"_s << QString()
            << QString() << QString();
        QTest::newRow("fr, lots named only in the product info")
            << u"/fr/item/15.html"_s << u"Coque en silicone pour iPhone 13 style 15"_s
            << componentPrices({u"Noir"_s, u"Bleu"_s}, true) << cases
            << uR"({"Nom de marque":"Velmora","Marque compatible":"Apple iPhones","Matière":"Silicone","Fonction":"Anti-choc,Avec support","Numéro de modèle":"VC15","Couleur":"Noir,Bleu","Compatible avec":"iPhone 12,iPhone 13"})"_s
            << QString() << noSize << u"pièce/pièces"_s << u"10"_s
            << des(u"Coque souple qui protège votre téléphone"_s, 15) << QString();
        // A new buyer's price of 0.47 (97 % off) beside the regular prices:
        // the regular ones price the product, the other is kept beside them.
        const QString newBuyer = componentPrices({u"Black"_s, u"Blue"_s}, true, 0.47);
        // The init-data page names the most a buyer may order: 50.
        const QString initPrices = componentPrices({u"Black"_s, u"Blue"_s}, true, 0, 50);
        // Both the 0.47 price and the purchase limit of 50.
        const QString initNewBuyer = componentPrices({u"Black"_s, u"Blue"_s}, true, 0.47, 50);
        const QString enAttr =
            uR"({"Brand Name":"Velmora","Compatible Brand":"Apple iPhones","Material":"Silicone","Function":"Anti-knock,With Stand","Model Number":"VCID","Color":"Black,Blue","Fits":"iPhone 12,iPhone 13"})"_s;
        // Replacing ID gives the model number VC13.
        QTest::newRow("en, a new buyer's price beside the regular ones")
            << u"/en/item/13.html"_s << u"Silicone Phone Case for iPhone 13 Style 13"_s
            << componentPrices({u"Black"_s, u"Blue"_s}, true) << cases << QString(enAttr).replace(u"ID"_s, u"13"_s)
            << u"0.467"_s << QStringList{u"18"_s, u"10"_s, u"3"_s} << u"piece/pieces"_s << QString()
            << des(u"Soft case that protects your phone"_s, 13) << newBuyer;
        QTest::newRow("init-data page of 2022, numbered blocks")
            << u"/init/item/1.html"_s << u"Silicone Phone Case for iPhone 13 Style 1"_s
            << initPrices << cases << QString(enAttr).replace(u"ID"_s, u"1"_s)
            << QString() << noSize << u"piece/pieces"_s << QString()
            << des(u"Soft case that protects your phone"_s, 1) << initNewBuyer;
    }

    void componentPage() {
        QFETCH(QString, target);
        QFETCH(QString, name1);
        QFETCH(QString, price);
        QFETCH(QString, cate);
        QFETCH(QString, attr);
        QFETCH(QString, weight);
        QFETCH(QStringList, size);
        QFETCH(QString, unit);
        QFETCH(QString, lotnum);
        QFETCH(QString, des);
        QFETCH(QString, activityPrice);
        const QString base = fx_.sandbox.baseUrl(Host::AliExpress);
        // The id from the target: /en/item/1.html splits on slashes into "", en, item and 1.html,
        // and 1.html up to its dot is 1.
        const QString sid = target.section(u'/', 3).section(u'.', 0, 0);
        test::RecordingPictures pictures;
        QList<Dict> items = collector(u"aliexpress"_s, pictures).getUrls(base + target);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].text(u"pid"_s), sid);
        collector(u"aliexpress"_s, pictures).getProduct(items[0]);
        const Dict& item = items[0];

        QCOMPARE(item.text(u"name1"_s), name1);
        QCOMPARE(item.text(u"price"_s), price);
        // Only the fr pages price in EUR.
        QCOMPARE(item.text(u"currency"_s), target.startsWith(u"/fr/"_s) ? u"EUR"_s : u"USD"_s);
        QCOMPARE(item.text(u"activityPrice"_s), activityPrice);
        QCOMPARE(item.text(u"cate"_s), cate);
        // Written back in raw text mode, the attributes compare in order with their non-ASCII text
        // as the page gives it.
        QCOMPARE(json::toJson(json::parse(item.text(u"attr"_s)), json::TextMode::Raw), attr);
        QCOMPARE(pictures.addresses,
                 (QStringList{base + u"/kf/c"_s + sid + u"-1.jpg"_s, base + u"/kf/c"_s + sid + u"-2.jpg"_s,
                              base + u"/kf/c"_s + sid + u"-3.jpg"_s}));
        QCOMPARE(item.text(u"pic"_s), u"[\"P1.jpg\",\"P2.jpg\",\"P3.jpg\"]"_s);
        QCOMPARE(item.text(u"weight"_s), weight);
        QCOMPARE((QStringList{item.text(u"length"_s), item.text(u"width"_s), item.text(u"height"_s)}), size);
        QCOMPARE(item.text(u"unit"_s), unit);
        QCOMPARE(item.text(u"lotnum"_s), lotnum);
        // salemethod follows lotnum: any lot means sell_by_lot.
        QCOMPARE(item.text(u"salemethod"_s), lotnum.isEmpty() ? u"sell_by_piece"_s : u"sell_by_lot"_s);
        QCOMPARE(item.text(u"des"_s), QString(des).replace(u"BASE"_s, base));
        QCOMPARE(item.text(u"avail"_s), u"30"_s);
        // The freight service is asked once (its answer for ids ending in 3 is no freight XML).
        QCOMPARE(fx_.sandbox.requestCount(u"/freight.htm"_s), 1);
        // Ids ending in 3, here 3 and 13, get an empty ship that parses to no carriers.
        const std::vector<QString> carriers{u"ems"_s, u"epacket"_s, u"dhl"_s};
        QCOMPARE(json::parseDict(item.text(u"ship"_s)).keys(),
                 sid.endsWith(u'3') ? std::vector<QString>() : carriers);
    }

    // The answer of a description address: the markup of its body without
    // scripts, its pictures by their full address; anything else is none.
    void descriptionHtml_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("des");
        // The address the answer came from; relative picture addresses are resolved against it.
        const QString url = u"https://desc.example/product/d.htm?id=1"_s;
        QTest::newRow("a page")
            << u"<html><head><title>x</title></head><body class=\"a\"><p>Hi</p><img "
               u"src=\"//img.example/a.jpg\">"
               u"<IMG alt='b' SRC='b.jpg'><img src=\"https://img.example/c.jpg\"><script>var t;</script></body></html>"_s
            << u"<p>Hi</p><img src=\"https://img.example/a.jpg\"><IMG alt='b' "
               u"SRC='https://desc.example/product/b.jpg'>"
               u"<img src=\"https://img.example/c.jpg\">"_s;
        // Markup with no body is kept whole after trimming.
        QTest::newRow("markup without a body")
            << u" <div>Only <b>this</b></div> "_s << u"<div>Only <b>this</b></div>"_s;
        // Plain text, binary bytes, replacement characters and an empty answer all give no
        // description.
        QTest::newRow("plain text") << u"Description unavailable"_s << QString();
        QTest::newRow("binary") << u"\x89PNG\r\n\x1a<p>\x01"_s << QString();
        QTest::newRow("undecodable bytes") << u"<p>\ufffd\ufffd</p>"_s << QString();
        QTest::newRow("empty answer") << QString() << QString();
    }

    void descriptionHtml() {
        QFETCH(QString, answer);
        QFETCH(QString, des);
        QCOMPARE(AlibabaCollector::descriptionHtml(answer, u"https://desc.example/product/d.htm?id=1"_s),
                 des);
    }

    // The saved AliExpress page of 2020 (the older module layout) read from
    // its script data, with its description served where the page points
    // (here on http, which its protocol-relative pictures take too).
    void realPage() {
        VELMORA_REQUIRE_REALDATA(u"opengraphscraperpages/aliexpress.html"_s);
        QByteArray bytes = test::realData(u"opengraphscraperpages/aliexpress.html"_s);
        const QString base = fx_.sandbox.baseUrl(Host::AliExpress);
        // The page's absolute description address is rewritten to the sandbox's /saved/ path, so
        // the description is fetched from the sandbox.
        bytes.replace("https://aeproductsourcesite.alicdn.com/", (base + u"/saved/"_s).toUtf8());
        fx_.sandbox.servePage(Host::AliExpress, u"/saved/item/32993251330.html"_s, bytes,
                              u"text/html; charset=utf-8"_s);
        // The description answer, whose protocol-relative picture must come back on http.
        fx_.sandbox.servePage(Host::AliExpress, u"/saved/product/description/pc/v2/iw_IL/desc.htm"_s,
                              "<div class=\"detail-desc-decorate-richtext\"><p>Apple iPhone SE</p>"
                              "<img src=\"//ae01.alicdn.com/kf/desc1.jpg\"></div>",
                              u"text/html; charset=utf-8"_s);
        test::RecordingPictures pictures;
        QList<Dict> items = collector(u"aliexpress"_s, pictures)
                                .getUrls(fx_.url(Host::AliExpress, u"/saved/item/32993251330.html"_s));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].text(u"pid"_s), u"32993251330"_s);
        collector(u"aliexpress"_s, pictures).getProduct(items[0]);
        const Dict& item = items[0];

        QCOMPARE(item.text(u"name1"_s),
                 u"מקורי Apple iPhone SE סמארטפון נייד טלפון A9 Dual Core 2GB RAM 16/64GB ROM "
                 u"4.0 ''12MP טביעות אצבע 4G LTE Smartphone"_s);
        // Sixteen priced variants at their regular price in dollars (the
        // page shows euros beside them), named by the seller's names of the
        // values; up to the most a buyer may order. The page's 40 % activity
        // price is kept beside it.
        const Dict price = json::parseDict(item.text(u"price"_s));
        // Sixteen variants, each with one tier of 1 to 20 pieces.
        QCOMPARE(price.count(), 16);
        QCOMPARE(json::toJson(price.value(u"A1723 64G / Gold"_s)),
                 u"[{\"min\":1,\"max\":20,\"pri\":236.24,\"days\":\"\"}]"_s);
        QCOMPARE(price.keyAt(0), u"A1723 64G / Gold"_s);
        const Dict activity = json::parseDict(item.text(u"activityPrice"_s));
        QCOMPARE(activity.count(), 16);
        // 141.74 / 236.24 ≈ 0.60 of the regular price, the page's 40 % off.
        QCOMPARE(json::toJson(activity.value(u"A1723 64G / Gold"_s)),
                 u"[{\"min\":1,\"max\":20,\"pri\":141.74,\"days\":\"\"}]"_s);
        // Those prices are the marketplace's dollar prices, not the page's euros.
        QCOMPARE(item.text(u"currency"_s), u"USD"_s);
        // Five pictures, the first on its full https address.
        QCOMPARE(pictures.addresses.size(), 5);
        QCOMPARE(
            pictures.addresses.constFirst(),
            u"https://ae01.alicdn.com/kf/HTB1.DiLM7voK1RjSZFDq6xY3pXam/Apple-iPhone-SE-A9-Dual-Core-2GB-RAM-16.jpg"_s);
        // 42 rows, one name repeated ten times with its values kept, and the
        // two options.
        const Dict attributes = json::parseDict(item.text(u"attr"_s));
        // 42 rows with one name given ten times make 33 names, plus the two options: 35.
        QCOMPARE(attributes.count(), 35);
        QCOMPARE(attributes.text(u"שם מותג"_s), u"Apple"_s);
        QCOMPARE(attributes.text(u"ROM"_s), u"16G"_s);
        QCOMPARE(attributes.text(u"RAM"_s), u"2G"_s);
        QCOMPARE(attributes.text(u"עובי"_s), u"Ultra Slim(<9mm)"_s);
        // The repeated name's ten values are joined with commas in page order.
        QCOMPARE(attributes.text(u"שפה"_s).split(u','),
                 (QStringList{u"נורבגי"_s, u"רוסי"_s, u"איטלקי"_s, u"גרמני"_s, u"French"_s, u"ספרדית"_s,
                              u"פולני"_s, u"תורכי"_s, u"פורטוגזית"_s, u"אנגלית"_s}));
        QCOMPARE(attributes.text(u"CPU Chip"_s), u"Apple A9"_s);
        QCOMPARE(attributes.text(u"צבע"_s), u"Black,Rose Gold,Silver,Gold"_s);
        QCOMPARE(attributes.text(u"צרור"_s), u"A1662 16G,A1662 64G,A1723 16G,A1723 64G"_s);
        // The page's own category 5090301 is a leaf of the shipped tree.
        QCOMPARE(item.text(u"cate"_s), u"Phones & Telecommunications >> Mobile Phones"_s);
        QCOMPARE(json::parse(item.text(u"keywords"_s)).toList().count(), 4);
        // The second of the four keywords is a text from the page.
        QCOMPARE(json::parse(item.text(u"keywords"_s)).toList().at(1).toText(), u"טלפונים ניידים"_s);
        QCOMPARE(item.text(u"unit"_s), u"יחידה/חתיכות"_s);
        QCOMPARE(item.text(u"lotnum"_s), QString());
        QCOMPARE(item.text(u"salemethod"_s), u"sell_by_piece"_s);
        // The protocol-relative picture takes http because the description was served over http.
        QCOMPARE(item.text(u"des"_s), u"<div class=\"detail-desc-decorate-richtext\"><p>Apple iPhone SE</p>"
                                      u"<img src=\"http://ae01.alicdn.com/kf/desc1.jpg\"></div>"_s);
        // The page names no weight, no size and no store search; none is
        // made up. The freight service does not know the product: asked once.
        QCOMPARE(item.text(u"weight"_s), QString());
        QCOMPARE(item.text(u"length"_s), QString());
        QCOMPARE(item.text(u"group1"_s), QString());
        QCOMPARE(fx_.sandbox.requestCount(u"/store/1234/search"_s), 0);
        // The freight service is asked once and gives nothing usable, so ship stays empty.
        QCOMPARE(fx_.sandbox.requestCount(u"/freight.htm"_s), 1);
        QCOMPARE(item.text(u"ship"_s), QString());
    }
};

QTEST_GUILESS_MAIN(TestAlibabaCollector)
#include "tst_alibabacollector.moc"
