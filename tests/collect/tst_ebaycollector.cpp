// The eBay collector against the sandbox's main and stores hosts, and the
// bundled patterns against the saved real listing page.

#include "collect/collectmessages.h"
#include "collect/ebaycollector.h"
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

// The listing ids of the items found, in order.
QList<int> listingIds(const QList<Dict>& items) {
    // The optional group skips one slug segment, so both "/itm/velmora-watch-7/7" and "/itm/5"
    // give their ids, 7 and 5.
    QList<int> ids;
    for (const Dict& item : items)
        ids.append(regexGroup(item.text(u"url"_s), u"/itm/(?:[^/?]+/)?(\\d+)"_s, 1).toInt());
    return ids;
}

// Builds the single tier every eBay price is expected to become: quantities 1 to 500, three days,
// written with single quotes. For example, "23.99" gives
// {'':[{'min':1,'max':500,'pri':23.99,'days':3}]}.
QString onePrice(const QString& price) {
    return u"{'':[{'min':1,'max':500,'pri':"_s + price + u",'days':3}]}"_s;
}

} // namespace

// Tests EbayCollector against the sandbox's main and stores hosts, including framed descriptions,
// current foreign layouts, failing frames and a saved real page. One fixture is shared, and its
// records are cleared before each row.
class TestEbayCollector : public QObject {
    Q_OBJECT

private:
    // Set up once in initTestCase; init clears its shown messages and request records before every
    // row.
    test::CollectFixture fx_;
    // Filled only after fx_.setUp() succeeds; each collector is built from *cx_.
    std::optional<CommandContext> cx_;

    QString mainHost() const { return fx_.sandbox.baseUrl(Host::Ebay); }

    // Keeps the order of the paths, so comparing with the recorded addresses also checks the
    // order.
    QStringList onMainHost(const QStringList& paths) const {
        QStringList addresses;
        for (const QString& path : paths)
            addresses.append(mainHost() + path);
        return addresses;
    }

private Q_SLOTS:
    // If setUp fails, Qt skips every test function, so *cx_ is never used while empty.
    void initTestCase() {
        QVERIFY(fx_.setUp());
        cx_.emplace(fx_.context());
    }

    // Lets requestTargets and requestCount in each row see only that row's requests.
    void init() {
        fx_.interaction.shown.clear();
        fx_.sandbox.clearRecords();
    }

    // Lines are "main:" or "stores:" followed by a path, or a literal line.
    void getUrls_data() {
        // No row expects a shown message, so every row reaches the progress and request checks.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QStringList>("shown");
        // A listing address yields its id straight from the address; the check below proves no
        // "/itm/" page is requested.
        QTest::newRow("one listing page, not fetched")
            << QStringList{u"main:/itm/velmora-watch-7/7"_s} << QList<int>{7} << QStringList();
        QTest::newRow("results over three pages")
            << QStringList{u"main:/sch/i.html?_nkw=watch"_s}
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << QStringList();
        QTest::newRow("store group over three pages, store links only")
            << QStringList{u"stores:/velmora-watches/_i.html?_fsub=1"_s}
            << QList<int>{101, 102, 103, 104, 105, 106, 107, 108, 109} << QStringList();
        // Listing 5 is returned twice, so duplicates across lines are kept, and the store's
        // listings sit between them in input order.
        QTest::newRow("store group, then a listing found twice")
            << QStringList{u"main:/itm/5"_s, u"stores:/velmora-watches/_i.html?_fsub=2"_s, u"main:/itm/5"_s}
            << QList<int>{5, 201, 202, 203, 204, 5} << QStringList();
        // The page links to itself but is read once, and its one listing is returned once.
        QTest::newRow("a page linking to itself is read once")
            << QStringList{u"main:/sch/loop.html"_s} << QList<int>{1} << QStringList();
        QTest::newRow("empty result page")
            << QStringList{u"main:/sch/empty.html"_s} << QList<int>() << QStringList();
        // "watch" is no address and yields nothing, while listing 1 on the line before it is kept.
        QTest::newRow("a line that is no address")
            << QStringList{u"main:/itm/1"_s, u"watch"_s} << QList<int>{1} << QStringList();
        QTest::newRow("a last empty line")
            << QStringList{u"main:/itm/1"_s, QString()} << QList<int>{1} << QStringList();
    }

    // Builds the input text from the row's lines, runs getUrls, and checks ids, progress and what
    // was fetched.
    void getUrls() {
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, shown);
        QStringList text;
        for (const QString& line : lines) {
            // "main:" lines get a leading space and "stores:" lines a trailing one, so surrounding
            // whitespace is covered on both sides; mid(5) and mid(7) strip the prefixes.
            if (line.startsWith(u"main:"_s))
                text.append(u" "_s + mainHost() + line.mid(5));
            else if (line.startsWith(u"stores:"_s))
                text.append(fx_.sandbox.baseUrl(Host::EbayStores) + line.mid(7) + u" "_s);
            else
                text.append(line);
        }
        test::RecordingPictures pictures;
        const QList<Dict> items = EbayCollector(*cx_, pictures.hook()).getUrls(text.join(u"\r\n"_s));
        QCOMPARE(listingIds(items), ids);
        QCOMPARE(fx_.interaction.shown, shown);
        if (!shown.isEmpty()) return;
        QCOMPARE(fx_.progress.title, messages::collectingAddresses);
        // Only non-empty lines count: "a last empty line" gives 1, while "a line that is no
        // address" gives 2.
        QCOMPARE(fx_.progress.total, int(lines.size() - lines.count(QString())));
        QVERIFY(!fx_.progress.running);
        // Result pages are asked for with _dmd=1; listing pages are not fetched.
        for (const QString& target : fx_.sandbox.requestTargets()) {
            QVERIFY2(!target.startsWith(u"/itm/"_s), qPrintable(target));
            QVERIFY2(target.contains(u"_dmd=1"_s), qPrintable(target));
        }
    }

    // pictures are the addresses expected at the store hook; pic holds the names of those that
    // were stored.
    void getProduct_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QStringList>("pictures"); // paths on the main host
        QTest::addColumn<QString>("pic");
        QTest::addColumn<QString>("attr");
        QTest::addColumn<QString>("cate");
        const QString quartz = u"Watches >> Men's Watches >> Quartz Watches"_s;
        QTest::newRow("picture objects with src")
            << 4 << onePrice(u"23.99"_s)
            << QStringList{u"/images/g/4-1/s-l500.jpg"_s, u"/images/g/4-2/s-l500.jpg"_s,
                           u"/images/g/4-3/s-l500.jpg"_s}
            << u"[\"P1.jpg\",\"P2.jpg\",\"P3.jpg\"]"_s
            << u"{\"Condition\":\"New with tags\",\"Brand\":\"Velmora\",\"Case Material\":\"Stainless Steel\",\"Model\":\"VW4\"}"_s
            << quartz;
        // Listing 3's second picture is a placeholder and is not asked for, so two addresses and
        // two names remain.
        QTest::newRow("carousel objects, a placeholder left out, specifics as HTML")
            << 3 << onePrice(u"22.99"_s)
            << QStringList{u"/images/g/3-1/s-l1600.jpg"_s, u"/images/g/3-3/s-l1600.jpg"_s}
            << u"[\"P1.jpg\",\"P2.jpg\"]"_s
            << u"{\"Condition\":\"New with tags\",\"Brand\":\"Velmora & Co\",\"Manufacturers Warranty\":\"2 years\",\"Model\":\"VW3\"}"_s
            << quartz;
        // With only placeholders, no picture is asked for and pic is "[]". The expected category
        // keeps the cut as it falls, with a double space and "M of Pearl" where "other" was taken
        // out.
        QTest::newRow("placeholders only, other cut out of the category")
            << 9003 << onePrice(u"22.99"_s) << QStringList() << u"[]"_s
            << u"{\"Condition\":\"New with tags\",\"Brand\":\"Velmora\",\"Case Material\":\"Stainless Steel\",\"Model\":\"VW9003\"}"_s
            << u"Watches >>  Watches >> M of Pearl Watches"_s;
    }

    // Reads one listing and checks each written field, the picture addresses and that no extra
    // keys appear.
    void getProduct() {
        QFETCH(int, id);
        QFETCH(QString, price);
        QFETCH(QStringList, pictures);
        QFETCH(QString, pic);
        QFETCH(QString, attr);
        QFETCH(QString, cate);
        test::RecordingPictures store;
        const QString sid = QString::number(id);
        // The address carries a slug segment before the id, as in the site's usual listing
        // addresses.
        Dict item{{u"url"_s, QString(mainHost() + u"/itm/velmora-watch-"_s + sid + u'/' + sid)}};
        EbayCollector(*cx_, store.hook()).getProduct(item);

        QCOMPARE(item.text(u"name1"_s), u"Velmora Quartz Watch Steel Model "_s + sid);
        QCOMPARE(item.text(u"price"_s), price);
        QCOMPARE(store.addresses, onMainHost(pictures));
        QCOMPARE(item.text(u"pic"_s), pic);
        QCOMPARE(item.text(u"attr"_s), attr);
        QCOMPARE(item.text(u"cate"_s), cate);
        // The description's image address is made absolute on the main host, inside its paragraph.
        QCOMPARE(item.text(u"des"_s), u"<p>Quartz watch "_s + sid + u"</p><p><img src=\""_s + mainHost() +
                                          u"/images/d/"_s + sid + u".jpg\"></p>"_s);
        QCOMPARE(item.text(u"avail"_s), u"30"_s);
        // Only the keys of the site's collect field list, and the currency of the price.
        QCOMPARE(item.keys(), (std::vector<QString>{u"url"_s, u"name1"_s, u"des"_s, u"pic"_s, u"attr"_s,
                                                    u"cate"_s, u"price"_s, u"avail"_s, u"currency"_s}));
        QCOMPARE(item.text(u"currency"_s), u"USD"_s);
    }

    // Listings whose description lives in a frame of its own: the classic
    // layout with its condition's link texts, and today's layouts with
    // their item specifics as dl lists or as nested divs.
    void framedListings_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QStringList>("pictures"); // paths on the main host
        QTest::addColumn<QString>("attr");
        QTest::addColumn<QString>("cate");
        const QString wristwatches = u"Jewelry & Watches >> Watches, Parts & Accessories >> Wristwatches"_s;
        // "ID" stands in for the listing id: replace is case-sensitive and "VAID" holds the only
        // "ID", so row 321 expects Model "VA321". Each row replaces a copy, leaving this string
        // unchanged.
        const QString newLayoutAttr =
            u"{\"Condition\":\"New with tags: A brand-new, unused, and unworn item\",\"Brand\":\"Velmora\","
            u"\"Model\":\"VAID\",\"Case Material\":\"Stainless Steel\",\"Features\":\"Date Indicator, Water "
            u"Resistant\"}"_s;
        // The condition joins its text with the page's link texts into one value; picture 2 is a
        // placeholder and is left out.
        QTest::newRow("classic layout, condition with link texts")
            << 301 << u"Velmora Quartz Watch Steel Model 301"_s << onePrice(u"20.99"_s)
            << QStringList{u"/images/g/301-1/s-l1600.jpg"_s, u"/images/g/301-3/s-l1600.jpg"_s}
            << u"{\"Condition\":\"New: A brand-new, unused, unopened, undamaged item (where packaging is "
               u"applicable). See the seller's listing for full details.\",\"Brand\":\"Velmora & Co\","
               u"\"Manufacturers Warranty\":\"2 years\",\"Model\":\"VW301\"}"_s
            << u"Watches >> Men's Watches >> Quartz Watches"_s;
        QTest::newRow("today's layout, specifics as dl lists")
            << 321 << u"Velmora Automatic Watch Steel Model 321"_s << onePrice(u"1121.99"_s)
            << QStringList{u"/images/g/321-1/s-l1600.jpg"_s, u"/images/g/321-2/s-l1600.jpg"_s,
                           u"/images/g/321-3/s-l1600.jpg"_s}
            << QString(newLayoutAttr).replace(u"ID"_s, u"321"_s) << wristwatches;
        // Items carry the same specifics as the dl-list row; the shipping row among the divs must
        // not appear in attr.
        QTest::newRow("2021 layout, specifics as divs, shipping row left out")
            << 322 << u"Velmora Automatic Watch Steel Model 322"_s << onePrice(u"1122.99"_s)
            << QStringList{u"/images/g/322-1/s-l1600.jpg"_s, u"/images/g/322-2/s-l1600.jpg"_s,
                           u"/images/g/322-3/s-l1600.jpg"_s}
            << QString(newLayoutAttr).replace(u"ID"_s, u"322"_s) << wristwatches;
    }

    // Reads a listing whose description comes from a separate frame, and checks the fields,
    // pictures and the frame's cleaned document.
    void framedListings() {
        QFETCH(int, id);
        QFETCH(QString, name1);
        QFETCH(QString, price);
        QFETCH(QStringList, pictures);
        QFETCH(QString, attr);
        QFETCH(QString, cate);
        test::RecordingPictures store;
        const QString sid = QString::number(id);
        // These listing addresses have no slug segment.
        Dict item{{u"url"_s, QString(mainHost() + u"/itm/"_s + sid)}};
        EbayCollector(*cx_, store.hook()).getProduct(item);

        QCOMPARE(item.text(u"name1"_s), name1);
        QCOMPARE(item.text(u"price"_s), price);
        QCOMPARE(store.addresses, onMainHost(pictures));
        QCOMPARE(item.text(u"attr"_s), attr);
        QCOMPARE(item.text(u"cate"_s), cate);
        // The frame's document without its scripts and styles.
        QCOMPARE(item.text(u"des"_s), u"<div id=\"ds_div\"><p>Framed watch "_s + sid +
                                          u"</p> <p><img src=\""_s + mainHost() + u"/images/d/"_s + sid +
                                          u".jpg\"></p></div>"_s);
    }

    // The layout of 2025-26 on eBay's sites in other countries: a sale price
    // shown alone, prices in other currencies (read from the price's text,
    // else from the page's JSON), item specifics in "About this product"
    // blocks beside or instead of the dl lists, the description frame's
    // address in the page's script data only.
    void currentLayout_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("attr");
        // details ends with the closing brace while specifics does not, so rows finish specifics
        // with either "," + details or "}".
        const QString details = u"\"Type\":\"Wristwatch\",\"Movement\":\"Automatic\",\"Case Size\":\"42 mm\","
                                u"\"Band Material\":\"Leather & Steel\"}"_s;
        const QString specifics = u"{\"Condition\":\"New with tags\",\"Brand\":\"Velmora\",\"Model\":\"VAID\""_s;
        // The item has only product details, so attr starts at Brand and has no Condition or
        // Model.
        QTest::newRow("sale price alone in Canadian dollars, product details only, frame in the script data")
            << 341 << onePrice(u"61.99"_s) << u"CAD"_s << u"{\"Brand\":\"Velmora\","_s + details;
        // The thousands comma is removed and the two decimals are kept, giving 3500.00.
        QTest::newRow("euros written as EUR with a thousands comma, both kinds of specifics")
            << 342 << onePrice(u"3500.00"_s) << u"EUR"_s
            << QString(specifics).replace(u"ID"_s, u"342"_s) + u',' + details;
        QTest::newRow("pounds, frame in the script data")
            << 343 << onePrice(u"12.49"_s) << u"GBP"_s << u"{\"Brand\":\"Velmora\","_s + details;
        QTest::newRow("Australian dollars") << 344 << onePrice(u"89.95"_s) << u"AUD"_s
                                            << QString(specifics).replace(u"ID"_s, u"344"_s) + u'}';
        // No currency sign is in the price text, so the currency must come from the page's JSON.
        QTest::newRow("price without a sign, currency from the page's JSON")
            << 345 << onePrice(u"89.00"_s) << u"CHF"_s << QString(specifics).replace(u"ID"_s, u"345"_s) + u'}';
    }

    // Reads listings in the current foreign layouts and checks the price, currency, attributes,
    // the two webp pictures and the framed description.
    void currentLayout() {
        QFETCH(int, id);
        QFETCH(QString, price);
        QFETCH(QString, currency);
        QFETCH(QString, attr);
        test::RecordingPictures store;
        const QString sid = QString::number(id);
        Dict item{{u"url"_s, QString(mainHost() + u"/itm/"_s + sid)}};
        EbayCollector(*cx_, store.hook()).getProduct(item);

        QCOMPARE(item.text(u"name1"_s), u"Velmora Automatic Watch Steel Model "_s + sid);
        QCOMPARE(item.text(u"price"_s), price);
        QCOMPARE(item.text(u"currency"_s), currency);
        // The pictures are webp addresses, while the stored names in pic are still P1.jpg and
        // P2.jpg.
        QCOMPARE(store.addresses, onMainHost({u"/images/g/"_s + sid + u"-1/s-l1600.webp"_s,
                                              u"/images/g/"_s + sid + u"-2/s-l1600.webp"_s}));
        QCOMPARE(item.text(u"pic"_s), u"[\"P1.jpg\",\"P2.jpg\"]"_s);
        QCOMPARE(item.text(u"attr"_s), attr);
        QCOMPARE(item.text(u"cate"_s), u"Jewelry & Watches >> Watches, Parts & Accessories >> Wristwatches"_s);
        QCOMPARE(item.text(u"des"_s), u"<div id=\"ds_div\"><p>Framed watch "_s + sid + u"</p> <p><img src=\""_s +
                                          mainHost() + u"/images/d/"_s + sid + u".jpg\"></p></div>"_s);
        QCOMPARE(item.text(u"avail"_s), u"30"_s);
    }

    // A frame that answers with 404, too slowly or with bytes that are no
    // text leaves the description empty; the rest of the product is read.
    void failingFrames_data() {
        QTest::addColumn<int>("id");
        QTest::newRow("404") << 331;
        QTest::newRow("slower than the time-out") << 332;
        QTest::newRow("garbage") << 333;
    }

    // Each row's frame fails in a different way; des must be empty while the name, price and
    // pictures are still read.
    void failingFrames() {
        QFETCH(int, id);
        test::RecordingPictures store;
        const QString sid = QString::number(id);
        Dict item{{u"url"_s, QString(mainHost() + u"/itm/"_s + sid)}};
        EbayCollector collector(*cx_, store.hook());
        // A one-second limit, set before getProduct, makes the slow frame of row 332 time out.
        collector.descriptionSeconds = 1;
        collector.getProduct(item);
        QCOMPARE(item.text(u"des"_s), QString());
        QCOMPARE(item.text(u"name1"_s), u"Velmora Automatic Watch Steel Model "_s + sid);
        // The expected price follows from the id: 331 % 50 = 31 gives "1131.99", and 333 gives
        // "1133.99".
        QCOMPARE(item.text(u"price"_s), onePrice(u"11"_s + QString::number(id % 50) + u".99"_s));
        QCOMPARE(store.addresses.size(), 3);
        // The frame is requested exactly once, so a failure does not lead to a second request.
        QCOMPARE(fx_.sandbox.requestCount(u"/itmdesc/"_s + sid), 1);
    }

    // An empty listing page leaves the item with only its url.
    void emptyPageGivesNoProduct() {
        test::RecordingPictures store;
        Dict item{{u"url"_s, QString(mainHost() + u"/itm/9000"_s)}};
        EbayCollector(*cx_, store.hook()).getProduct(item);
        QCOMPARE(item.keys(), std::vector<QString>{u"url"_s});
    }

    // The "seconds=1" listing answers after a delay; the name must still be read.
    void slowPageIsWaitedFor() {
        test::RecordingPictures store;
        Dict item{{u"url"_s, QString(mainHost() + u"/itm/9002?seconds=1"_s)}};
        EbayCollector(*cx_, store.hook()).getProduct(item);
        QCOMPARE(item.text(u"name1"_s), u"Velmora Quartz Watch Steel Model 9002"_s);
    }

    // The saved listing page of 2016: its carousel's picture objects carry
    // maxImageUrl and displayImgUrl but no src; the description sits in a
    // frame of its own, whose host here is the sandbox's.
    void realListingPage() {
        VELMORA_REQUIRE_REALDATA(u"opengraphscraperpages/ebay.html"_s);
        QByteArray bytes = test::realData(u"opengraphscraperpages/ebay.html"_s);
        // The frame host must occur exactly once, so the replace below rewrites only the
        // description frame's address to "/saved/desc/" on the sandbox.
        const QByteArray frameHost = "http://vi.vipr.ebaydesc.com/ws/";
        QCOMPARE(bytes.count(frameHost), 1);
        bytes.replace(frameHost, (mainHost() + u"/saved/desc/"_s).toUtf8());
        fx_.sandbox.servePage(Host::Ebay, u"/saved/itm/381228738769"_s, bytes, u"text/html"_s);
        // The frame has a script in its head and newlines in its body; the expected des drops the
        // script and turns the newlines into spaces.
        fx_.sandbox.servePage(Host::Ebay, u"/saved/desc/eBayISAPI.dll"_s,
                              "<html><head><script>var a;</script></head><body><div id=\"ds_div\">\n"
                              "<h2>Wicker Sofa</h2>\n<p>Weather resistant</p></div></body></html>",
                              u"text/html; charset=utf-8"_s);
        test::RecordingPictures store;
        Dict item{{u"url"_s, QString(mainHost() + u"/saved/itm/381228738769"_s)}};
        EbayCollector(*cx_, store.hook()).getProduct(item);

        QCOMPARE(item.text(u"name1"_s),
                 u"Outdoor Wicker Patio Furniture Sofa 3 Seater Luxury Comfort Brown Wicker Couch"_s);
        QCOMPARE(item.text(u"price"_s), onePrice(u"349.99"_s));
        QCOMPARE(item.text(u"currency"_s), u"USD"_s);
        // The picture addresses are handed over as written on the page, which is why the first one
        // is not on the sandbox host.
        QCOMPARE(store.addresses.size(), 6);
        QCOMPARE(store.addresses.constFirst(),
                 u"http://i.ebayimg.com/images/g/xt0AAOSwfC9XOf8d/s-l1600.jpg"_s);
        QCOMPARE(item.text(u"cate"_s), u"Home & Garden >> Yard, Garden & Outdoor Living >> Patio & Garden "
                                       u"Furniture >> Patio & Garden Furniture Sets"_s);
        const Dict attributes = json::parseDict(item.text(u"attr"_s));
        // The attribute keys must come in page order, with nothing else added.
        QCOMPARE(attributes.keys(), (std::vector<QString>{u"Condition"_s, u"Brand"_s, u"MPN"_s, u"UPC"_s}));
        QCOMPARE(attributes.text(u"Brand"_s), u"Best Choice Products"_s);
        QCOMPARE(attributes.text(u"MPN"_s), u"SKY1854"_s);
        QCOMPARE(attributes.text(u"UPC"_s), u"810010022998"_s);
        // The condition without the page's link texts.
        QCOMPARE(
            attributes.text(u"Condition"_s),
            u"New: A brand-new, unused, unopened, undamaged item in its original packaging (where "
            u"packaging is applicable). Packaging should be the same as what is found in a retail store, "
            u"unless the item is handmade or was packaged by the manufacturer in non-retail packaging, "
            u"such as an unprinted box or plastic bag. See the seller's listing for full details."_s);
        QCOMPARE(item.text(u"des"_s),
                 u"<div id=\"ds_div\"> <h2>Wicker Sofa</h2> <p>Weather resistant</p></div>"_s);
    }
};

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestEbayCollector)
#include "tst_ebaycollector.moc"
