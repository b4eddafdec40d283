// The Taobao and Tmall collectors against the sandbox and the saved real
// pages, the translation of Chinese texts, and the collection run.

#include "backoffice/category.h"
#include "collect/collectmessages.h"
#include "collect/collectrun.h"
#include "collect/taobaocollector.h"
#include "collect/translation.h"
#include "common/charset.h"
#include "common/http.h"
#include "common/regex.h"
#include "storage/queries.h"
#include "support/collectfixture.h"
#include "support/recordingpictures.h"
#include "support/testdata.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <optional>

using namespace velmora;
using namespace velmora::sandbox;
using namespace Qt::StringLiterals;

namespace {

// Any site other than "tmall" maps to the Taobao host. This is why runSummary passes its host in a
// separate column.
Host hostOf(const QString& site) {
    return site == u"tmall"_s ? Host::Tmall : Host::Taobao;
}

// Ids of the products found, in order.
QList<int> productIds(const QList<Dict>& items) {
    QList<int> ids;
    for (const Dict& item : items)
        ids.append(QUrlQuery(QUrl(item.text(u"url"_s))).queryItemValue(u"id"_s).toInt());
    return ids;
}

// A finisher that fails on the item with the given title.
class FailingFinisher : public NormalizingFinisher {
public:
    // Matched as a suffix of the item's url. For example, "id=104" fails the product at
    // .../item.htm?id=104.
    QString failOn;
    FinishedProduct finish(CommandContext& context, const Dict& item) override {
        // The throw comes before any normalizing. collectRun expects the run to survive it and to
        // count the item as one product that did not save.
        if (item.text(u"url"_s).endsWith(failOn)) throw std::runtime_error("broken item");
        return NormalizingFinisher::finish(context, item);
    }
};

} // namespace

class TestCollect : public QObject {
    Q_OBJECT

private:
    test::CollectFixture fx_;
    std::optional<CommandContext> cx_;

    // Each call makes a new collector for the given site, passing the shared context and the
    // recorder's picture hook.
    std::unique_ptr<TaobaoCollector> collector(const QString& site, test::RecordingPictures& pictures) {
        return std::make_unique<TaobaoCollector>(site, *cx_, pictures.hook());
    }

private Q_SLOTS:
    // What the collect window tells of the addresses that gave nothing: every one.
    void failedAddressesListsEvery() {
        // Twelve failures, all carrying the same reason.
        QList<CollectFailure> failures;
        for (int i = 1; i <= 12; ++i)
            failures.append({u"https://a.example/"_s + QString::number(i), u"HTTP 404"_s});
        const QStringList lines = failedAddressesText(failures).split(u'\n');
        // One heading line, then two lines per failure: the address and its indented reason. That
        // makes 1 + 24 = 25 lines, so the 12th address falls at index 23 and the last line is its
        // reason.
        QCOMPARE(lines.size(), 1 + 2 * 12);
        QCOMPARE(lines.first(), u"以下12个地址没有采集到产品："_s);
        QCOMPARE(lines.at(23), u"https://a.example/12"_s);
        QCOMPARE(lines.last(), u"    HTTP 404"_s);
    }

    void initTestCase() {
        QVERIFY(fx_.setUp());
        cx_.emplace(fx_.context());
    }

    // Resets the progress callback, because stoppedRunSaysWhatItDid installs one that requests a
    // stop. Also clears shown messages and request records so each test sees only its own.
    void init() {
        fx_.progress.stepped = nullptr;
        fx_.interaction.shown.clear();
        fx_.sandbox.clearRecords();
    }

    void getUrls_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QStringList>("shown");
        // The twelve products of the search results and the nine of shop group 1, each spread over
        // three list pages.
        const QList<int> search{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        const QList<int> group1{101, 102, 103, 104, 105, 106, 107, 108, 109};
        QTest::newRow("one product page")
            << u"taobao"_s << QStringList{u"/item.htm?id=7"_s} << QList<int>{7} << QStringList();
        QTest::newRow("search over three pages")
            << u"taobao"_s << QStringList{u"/search.htm?q=keyboard"_s} << search << QStringList();
        QTest::newRow("shop group over three pages")
            << u"tmall"_s << QStringList{u"/category.htm?catId=1"_s} << group1 << QStringList();
        // Product 101 is named directly, found again later, and kept both times. The "#top"
        // fragment on the category address does not stop it from being read.
        QTest::newRow("product found twice is listed twice")
            << u"tmall"_s
            << QStringList{u"/item.htm?id=101"_s, u"/category.htm?catId=2#top"_s, u"/item.htm?id=101"_s}
            << QList<int>{101, 201, 202, 203, 204, 101} << QStringList();
        QTest::newRow("a page linking to itself is read once")
            << u"taobao"_s << QStringList{u"/loop.htm"_s} << QList<int>{1} << QStringList();
        QTest::newRow("empty list page")
            << u"taobao"_s << QStringList{u"/empty.htm"_s} << QList<int>() << QStringList();
        // Named in the run's outcome (see tst_collectoutcomes); the other lines are read.
        QTest::newRow("a line that is no address")
            << u"tmall"_s << QStringList{u"/item.htm?id=1"_s, u"!bad"_s} << QList<int>{1} << QStringList();
        // The empty line is neither a product nor a step of the progress.
        QTest::newRow("a last empty line")
            << u"tmall"_s << QStringList{u"/item.htm?id=1"_s, u"!"_s} << QList<int>{1} << QStringList();
    }

    void getUrls() {
        QFETCH(QString, site);
        QFETCH(QStringList, targets);
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, shown);
        QStringList lines;
        for (const QString& target : targets) {
            // "!bad" and "!" stand for a non-address line and an empty line. Real targets get two
            // leading spaces, to check that surrounding blanks are trimmed from each line.
            if (target == u"!bad"_s)
                lines.append(u"not an address"_s);
            else if (target == u"!"_s)
                lines.append(QString());
            else
                lines.append(u"  "_s + fx_.url(hostOf(site), target));
        }
        test::RecordingPictures pictures;
        // The lines are joined with CRLF, as the collect box sends them.
        const QList<Dict> items = collector(site, pictures)->getUrls(lines.join(u"\r\n"_s));
        QCOMPARE(productIds(items), ids);
        QCOMPARE(fx_.interaction.shown, shown);
        // Every row expects no message, so the progress checks run for each row.
        if (shown.isEmpty()) {
            QCOMPARE(fx_.progress.title, messages::collectingAddresses);
            // The total counts the non-empty lines. "a last empty line" gives 2 − 1 = 1, and "a
            // line that is no address" gives 2.
            QCOMPARE(fx_.progress.total, int(lines.size() - lines.count(QString())));
            QVERIFY(!fx_.progress.running);
        }
    }

    void getProduct_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("attr");
        const QString attr1 =
            u"{\"Brand\":\"Velmora\",\"Model\":\"KB1\",\"Material\":\"Acrylic\",\"Color\":\"Red,White,Black\"}"_s;
        const QString attr2 =
            u"{\"Brand\":\"Velmora\",\"Model\":\"KB2\",\"Material\":\"Silicone\",\"Color\":\"Red,White,Black\"}"_s;
        // Each colour at its own price, the option named in English once translated.
        const auto colours = [](double red, double white, double black) -> QString {
            const auto tier = [](double price) -> QString {
                return u"[{\"min\":1,\"max\":500,\"pri\":"_s + QString::number(price) + u",\"days\":3}]"_s;
            };
            return u"{\"Red\":"_s + tier(red) + u",\"White\":"_s + tier(white) + u",\"Black\":"_s + tier(black) +
                   u'}';
        };
        QTest::newRow("taobao price range, each colour at its SKU price")
            << u"taobao"_s << 1 << u"Acrylic Mechanical Keyboard Case Style1"_s << colours(149, 154, 159) << attr1;
        QTest::newRow("taobao SKU prices only")
            << u"taobao"_s << 2 << u"Silicone Mechanical Keyboard Case Style2"_s << colours(32.5, 33.5, 34.5)
            << attr2;
        // When there are no SKU prices, the table has a single empty key, is written with single
        // quotes, and carries the price with two decimals.
        QTest::newRow("taobao price range without SKU prices: its top")
            << u"taobao"_s << 5 << u"Silicone Mechanical Keyboard Case Style5"_s
            << u"{'':[{'min':1,'max':500,'pri':159.00,'days':3}]}"_s
            << u"{\"Brand\":\"Velmora\",\"Model\":\"KB5\",\"Material\":\"Silicone\",\"Color\":\"Red,White,Black\"}"_s;
        QTest::newRow("taobao one price, every SKU at it")
            << u"taobao"_s << 4 << u"Acrylic Mechanical Keyboard Case Style4"_s
            << u"{'':[{'min':1,'max':500,'pri':88.00,'days':3}]}"_s
            << u"{\"Brand\":\"Velmora\",\"Model\":\"KB4\",\"Material\":\"Acrylic\",\"Color\":\"Red,White,Black\"}"_s;
        QTest::newRow("tmall one price")
            << u"tmall"_s << 3 << u"Aluminium Mechanical Keyboard Case Style3"_s
            << u"{'':[{'min':1,'max':500,'pri':13.50,'days':3}]}"_s
            << u"{\"Brand\":\"Velmora\",\"Model\":\"KB3\",\"Material\":\"Aluminium\",\"Color\":\"Red,White,Black\"}"_s;
        QTest::newRow("tmall price range, each colour at its SKU price")
            << u"tmall"_s << 1 << u"Acrylic Mechanical Keyboard Case Style1"_s << colours(149, 154, 159) << attr1;
    }

    void getProduct() {
        QFETCH(QString, site);
        QFETCH(int, id);
        QFETCH(QString, name1);
        QFETCH(QString, price);
        QFETCH(QString, attr);
        test::RecordingPictures pictures;
        // The second picture is still requested, so it appears in addresses, but it gets no stored
        // name. That is why pic below lists P1 then P3.
        pictures.refused = {u"-2.jpg_310x310.jpg"_s};
        const QString base = fx_.sandbox.baseUrl(hostOf(site));
        // Only the address is given; getProduct reads, translates and fills everything else.
        Dict item{{u"url"_s, QString(base + u"/item.htm?id="_s + QString::number(id))}};
        collector(site, pictures)->getProduct(item);

        QCOMPARE(item.text(u"name1"_s), name1);
        QCOMPARE(item.text(u"price"_s), price);
        QCOMPARE(item.text(u"attr"_s), attr);
        QCOMPARE(item.text(u"cate"_s), u"Computer Hardware >> Keyboard Accessories >> Keyboard Cases"_s);
        QCOMPARE(item.text(u"avail"_s), u"30"_s);
        // Three pictures at their large size; the refused one leaves no gap.
        const QString picture = base + u"/imgextra/i1/"_s + QString::number(id);
        // The stored addresses carry the _310x310 suffix, i.e. the large size.
        QCOMPARE(pictures.addresses,
                 (QStringList{picture + u"-1.jpg_310x310.jpg"_s, picture + u"-2.jpg_310x310.jpg"_s,
                              picture + u"-3.jpg_310x310.jpg"_s}));
        QCOMPARE(item.text(u"pic"_s), u"[\"P1.jpg\",\"P3.jpg\"]"_s);
        // The description script, with the Chinese alt text of its picture left alone.
        QCOMPARE(item.text(u"des"_s), u"<p>Description "_s + QString::number(id) + u"</p><p><img src=\""_s +
                                          base + u"/imgextra/d"_s + QString::number(id) +
                                          u".jpg\" alt=\"细节图\"></p>"_s);
        // The whole product goes out in exactly one translation request, not one per field.
        QCOMPARE(fx_.sandbox.requestCount(u"/translate_a/t"_s), 1);
    }

    // Mobile item pages (detail.m.tmall.com): UTF-8, the product only in the
    // page's script data; each SKU at its own price where they differ.
    void mobilePage_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("attr");
        QTest::newRow("tmall, SKU prices")
            << u"tmall"_s << 1 << u"Acrylic Mechanical Keyboard Case Style1"_s
            << u"{\"Red\":[{\"min\":1,\"max\":500,\"pri\":149,\"days\":3}],\"White\":[{\"min\":1,\"max\":500,"
               u"\"pri\":154,\"days\":3}],\"Black\":[{\"min\":1,\"max\":500,\"pri\":159,\"days\":3}]}"_s
            << u"{\"Brand\":\"Velmora\",\"Model\":\"KB1\",\"Material\":\"Acrylic\",\"Color\":\"Red,White,Black\"}"_s;
        QTest::newRow("taobao, every SKU at one price")
            << u"taobao"_s << 2 << u"Silicone Mechanical Keyboard Case Style2"_s
            << u"{'':[{'min':1,'max':500,'pri':88.00,'days':3}]}"_s
            << u"{\"Brand\":\"Velmora\",\"Model\":\"KB2\",\"Material\":\"Silicone\",\"Color\":\"Red,White,Black\"}"_s;
    }

    void mobilePage() {
        QFETCH(QString, site);
        QFETCH(int, id);
        QFETCH(QString, name1);
        QFETCH(QString, price);
        QFETCH(QString, attr);
        test::RecordingPictures pictures;
        const QString base = fx_.sandbox.baseUrl(hostOf(site));
        const QString sid = QString::number(id);
        // The mobile address first goes through getUrls, which must give back exactly one item for
        // it.
        const QList<Dict> found = collector(site, pictures)->getUrls(base + u"/m/item.htm?id="_s + sid);
        QCOMPARE(found.size(), 1);
        Dict item = found.first();
        // A second collector instance reads that item, so the item from getUrls has to carry
        // everything getProduct needs.
        collector(site, pictures)->getProduct(item);

        QCOMPARE(item.text(u"name1"_s), name1);
        QCOMPARE(item.text(u"price"_s), price);
        QCOMPARE(item.text(u"currency"_s), u"CNY"_s);
        QCOMPARE(item.text(u"attr"_s), attr);
        // Mobile pages give no category, so cate stays empty.
        QCOMPARE(item.text(u"cate"_s), QString());
        QCOMPARE(item.text(u"avail"_s), u"30"_s);
        const QString picture = base + u"/imgextra/i1/"_s + sid;
        QCOMPARE(pictures.addresses, (QStringList{picture + u"-1.jpg"_s, picture + u"-2.jpg"_s, picture + u"-3.jpg"_s}));
        QCOMPARE(item.text(u"pic"_s), u"[\"P1.jpg\",\"P2.jpg\",\"P3.jpg\"]"_s);
        QCOMPARE(item.text(u"des"_s), u"<div class=\"content\"><p>Description "_s + sid + u"</p><p><img src=\""_s + base +
                                          u"/imgextra/d"_s + sid + u".jpg\"></p></div>"_s);
    }

    // Nothing of an empty or a captcha page becomes a product.
    void troublePagesGiveNoProduct_data() {
        QTest::addColumn<int>("id");
        // Sandbox ids 9000 and 9001 serve an empty page and a captcha page.
        QTest::newRow("empty page") << 9000;
        QTest::newRow("captcha page") << 9001;
    }

    void troublePagesGiveNoProduct() {
        QFETCH(int, id);
        test::RecordingPictures pictures;
        Dict item{{u"url"_s, fx_.url(Host::Taobao, u"/item.htm?id="_s + QString::number(id))}};
        collector(u"taobao"_s, pictures)->getProduct(item);
        // Nothing is added to the item, no picture is stored, and no translation is asked for.
        QCOMPARE(item.keys(), std::vector<QString>{u"url"_s});
        QVERIFY(pictures.addresses.isEmpty());
        QCOMPARE(fx_.sandbox.requestCount(u"/translate_a/t"_s), 0);
    }

    void slowPageIsWaitedFor() {
        test::RecordingPictures pictures;
        // "seconds=1" makes the sandbox delay its answer, so the read must outlast that delay.
        Dict item{{u"url"_s, fx_.url(Host::Tmall, u"/item.htm?id=9002&seconds=1"_s)}};
        collector(u"tmall"_s, pictures)->readProduct(item);
        // readProduct leaves the page's Chinese name as it is; only getProduct gives the
        // translated one.
        QCOMPARE(item.text(u"name1"_s), u"硅胶机械键盘外壳 款9002"_s);
    }

    void invalidPatternSkipsItsStep() {
        // The definitions are saved so they can be restored once the product has been read.
        const Dict saved = fx_.session->siteDefs;
        Dict record = saved.value(u"taobao"_s).toDict();
        record.set(u"price"_s, u"([unclosed"_s);
        record.set(u"price2"_s, u"(?<"_s);
        fx_.session->siteDefs.set(u"taobao"_s, record);
        // Expects four warnings, in this order: for each broken pattern, Qt's own warning followed
        // by the collector's warning naming the pattern.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Invalid regular expression"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"taobao pattern \"price\""_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Invalid regular expression"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"taobao pattern \"price2\""_s));
        test::RecordingPictures pictures;
        // Product 5 gives no SKU prices: only the two broken patterns could price it.
        Dict item{{u"url"_s, fx_.url(Host::Taobao, u"/item.htm?id=5"_s)}};
        collector(u"taobao"_s, pictures)->readProduct(item);
        // The definitions are restored before the checks, so a failing QCOMPARE, which returns at
        // once, cannot leave the broken patterns behind for later tests.
        fx_.session->siteDefs = saved;
        QCOMPARE(item.text(u"name1"_s), u"硅胶机械键盘外壳 款5"_s);
        QCOMPARE(item.text(u"price"_s), QString());
        // All three pictures are still stored, so only the steps of the broken patterns were
        // skipped.
        QCOMPARE(pictures.addresses.size(), 3);
    }

    // The bundled patterns read the saved real pages as the sites send them:
    // GBK bytes (the Taobao page was saved as UTF-8 and is sent re-encoded).
    void realPages_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QString>("firstPicture");
        QTest::addColumn<QString>("attr");
        QTest::addColumn<QString>("description");
        VELMORA_REQUIRE_REALDATA(u"opengraphscraperpages"_s);
        // The saved UTF-8 text is re-encoded as GBK, so the page arrives as the site would send
        // it.
        const QByteArray taobao = textToBytes(
            QString::fromUtf8(test::realData(u"opengraphscraperpages/taobao.html"_s)), u"GBK"_s);
        QTest::newRow("taobao")
            << u"taobao"_s << taobao << u"乳白亚克力外壳 60%键盘外壳 poker外壳无加强筋底壳透光外壳"_s
            << u"{\"clear\":[{\"min\":1,\"max\":500,\"pri\":149,\"days\":3}],"
               u"\"glow in the dark\":[{\"min\":1,\"max\":500,\"pri\":159,\"days\":3}]}"_s
            << 5
            << u"http://gd4.alicdn.com/imgextra/i4/134583372/TB2bje8gS_I8KJjy0FoXXaFnVXa_!!134583372.jpg_310x310.jpg"_s
            << u"{\"品牌\":\"KBDfans\",\"型号\":\"乳白外壳\",\"接口类型\":\"黑色（PS\\/2）；白色（USB）\",\"颜色分类\":\"glow in the dark,clear\",\"套餐类型\":\"官方标配\",\"连接方式\":\"无线\",\"是否有多媒体功能键\":\"有\",\"是否支持人体工程学\":\"支持\"}"_s
            << u"//dscnew.taobao.com/i1/560/280/562283240178/TB1anp2zSf2gK0jSZFP8qtsopla.desc"_s;
        QTest::newRow("tmall")
            << u"tmall"_s << test::realData(u"opengraphscraperpages/tmall.html"_s)
            << u"【官网价直降】Apple/苹果 iPhone 11 4G全网通智能手机正品苏宁易购官方旗舰店苹果11"_s
            << QString() << 5 // the price: the SKU prices checked below
            << u"http://img.alicdn.com/imgextra/i1/2616970884/O1CN01cv8gWG1IOujRWR4LY_!!0-item_pic.jpg_310x310.jpg"_s
            << QString() // filled below: the attribute rows of the page
            << u"//dscnew.taobao.com/i4/600/251/605258110430/TB1iwlabnM11u4jSZPx8quhcXla.desc"_s;
    }

    void realPages() {
        QFETCH(QString, site);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name1);
        QFETCH(QString, price);
        QFETCH(int, pictures);
        QFETCH(QString, firstPicture);
        QFETCH(QString, attr);
        QFETCH(QString, description);
        QVERIFY(!bytes.isEmpty());
        // Both rows are served as GBK, each under the same saved path on its own host.
        fx_.sandbox.servePage(hostOf(site), u"/saved/item.htm"_s, bytes, u"text/html; charset=GBK"_s);
        // The description script lives on the marketplace's own servers.
        const Dict saved = fx_.session->siteDefs;
        Dict record = saved.value(site).toDict();
        // The description pattern is kept for the final check. It is cleared for the read so that
        // the collector does not fetch the description script.
        const QString descPattern = record.text(u"des"_s);
        record.set(u"des"_s, QString());
        fx_.session->siteDefs.set(site, record);

        test::RecordingPictures store;
        Dict item{{u"url"_s, fx_.url(hostOf(site), u"/saved/item.htm?id=1"_s)}};
        collector(site, store)->readProduct(item);
        // Restored before the checks, for the same reason as in invalidPatternSkipsItsStep.
        fx_.session->siteDefs = saved;

        QCOMPARE(item.text(u"name1"_s), name1);
        // An empty expected price means the row is checked against the SKU table instead.
        if (!price.isEmpty()) {
            QCOMPARE(item.text(u"price"_s), price);
        } else {
            // 18 SKUs priced 5499 to 6799 by colour and storage, named without
            // the contract and bundle values every SKU shares.
            const Dict table = json::parseDict(item.text(u"price"_s));
            QCOMPARE(table.count(), 18);
            // SKU names are "colour / storage".
            QCOMPARE(json::toJson(table.value(u"绿色 / 64GB"_s)), u"[{\"min\":1,\"max\":500,\"pri\":5499,\"days\":3}]"_s);
            QCOMPARE(json::toJson(table.value(u"黑色 / 128GB"_s)), u"[{\"min\":1,\"max\":500,\"pri\":5999,\"days\":3}]"_s);
            QCOMPARE(json::toJson(table.value(u"白色 / 256GB"_s)), u"[{\"min\":1,\"max\":500,\"pri\":6799,\"days\":3}]"_s);
        }
        QCOMPARE(item.text(u"currency"_s), u"CNY"_s);
        QCOMPARE(store.addresses.size(), pictures);
        QCOMPARE(store.addresses.constFirst(), firstPicture);
        const Dict attributes = json::parseDict(item.text(u"attr"_s));
        // An empty expected attr means the row checks selected attribute keys instead of the whole
        // text.
        if (!attr.isEmpty()) {
            QCOMPARE(item.text(u"attr"_s), attr);
        } else {
            QCOMPARE(attributes.text(u"产品名称"_s), u"Apple/苹果 iPhone 11"_s);
            QCOMPARE(attributes.text(u"Apple型号"_s), u"iPhone 11"_s);
            QCOMPARE(attributes.text(u"品牌名称"_s), QString());
            QCOMPARE(attributes.text(u"机身颜色"_s), u"黑色,白色,红色,黄色,绿色,紫色"_s);
            QCOMPARE(attributes.text(u"存储容量"_s), u"64GB,128GB,256GB"_s);
            QCOMPARE(attributes.text(u"套餐类型"_s), u"官方标配"_s);
        }
        const QString page = bytesToText(bytes, u"GBK"_s);
        // The bundled pattern is still checked against the page itself. After whitespace is
        // collapsed, its first group must begin with the expected description address.
        QVERIFY(regexGroup(collapseWhitespace(page), descPattern, 1).startsWith(description));
    }

    // Pages as today's item pages show them once drawn: hashed class names
    // on the title, price, gallery and attribute rows, no category names.
    void todaysLayout_data() {
        QTest::addColumn<QString>("site");
        QTest::newRow("taobao") << u"taobao"_s;
        QTest::newRow("tmall") << u"tmall"_s;
    }

    void todaysLayout() {
        QFETCH(QString, site);
        // Declared as gbk and served as GBK bytes. It carries two price texts, two gallery
        // thumbnails and two attribute rows.
        const QString page =
            u"<html><head><meta charset=\"gbk\"></head><body>\n"
            "<div class=\"ItemHeader--root--DXhqHxP\"><h1 class=\"ItemHeader--mainTitle--3CIjqW5 f-els-2\">"
            "硅胶键盘外壳</h1></div>\n"
            "<div class=\"Price--root--1CrVGjc\"><span class=\"Price--priceText--2nLbVda\">59.90</span>"
            "<span class=\"Price--priceText--2nLbVda\">79.90</span></div>\n"
            "<ul class=\"PicGallery--thumbnails--1cEhJzK\"><li><img class=\"PicGallery--thumbnailPic--1spSzep\" "
            "src=\"//img.alicdn.com/imgextra/i1/1/O1CN01a.jpg_110x10000Q75.jpg_.webp\"></li>\n"
            "<li><img class=\"PicGallery--thumbnailPic--1spSzep\" "
            "src=\"//img.alicdn.com/imgextra/i2/1/O1CN01b.png_110x10000Q75.jpg_.webp\"></li></ul>\n"
            "<div class=\"InfoItem--infoItem--2ghcq5S\"><div class=\"InfoItem--infoItemTitle--2iBD5B4\" "
            "title=\"品牌\">品牌</div>\n<div class=\"InfoItem--infoItemContent--1qnWUvI\" title=\"Velmora\">"
            "<div class=\"InfoItem--infoItemText--3pgnvGo\">Velmora</div></div></div>\n"
            "<div class=\"InfoItem--infoItem--2ghcq5S\"><div class=\"InfoItem--infoItemTitle--2iBD5B4\" "
            "title=\"材质\">材质</div><div class=\"InfoItem--infoItemContent--1qnWUvI\" title=\"硅胶\">"
            "<div class=\"InfoItem--infoItemText--3pgnvGo\">硅胶</div></div></div>\n</body></html>"_s;
        fx_.sandbox.servePage(hostOf(site), u"/saved/today.htm"_s, textToBytes(page, u"GBK"_s),
                              u"text/html; charset=GBK"_s);
        test::RecordingPictures store;
        Dict item{{u"url"_s, fx_.url(hostOf(site), u"/saved/today.htm?id=1"_s)}};
        collector(site, store)->readProduct(item);
        QCOMPARE(item.text(u"name1"_s), u"硅胶键盘外壳"_s);
        // Only the first of the two price texts, 59.90, is kept, as a single tier under an empty
        // key.
        QCOMPARE(item.text(u"price"_s), u"{'':[{'min':1,'max':500,'pri':59.90,'days':3}]}"_s);
        // The protocol-relative addresses gain "http:", and the thumbnail suffix
        // "_110x10000Q75.jpg_.webp" becomes "_310x310.jpg".
        QCOMPARE(store.addresses,
                 (QStringList{u"http://img.alicdn.com/imgextra/i1/1/O1CN01a.jpg_310x310.jpg"_s,
                              u"http://img.alicdn.com/imgextra/i2/1/O1CN01b.png_310x310.jpg"_s}));
        // Each row's title attribute becomes the key and its text becomes the value.
        QCOMPARE(item.text(u"attr"_s), u"{\"品牌\":\"Velmora\",\"材质\":\"硅胶\"}"_s);
        QCOMPARE(item.text(u"cate"_s), QString());
    }

    void replaceChineseRuns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("replaced");
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("no Chinese") << u"{\"name1\":\"Case\",\"attr\":\"{}\"}"_s
                                    << u"{\"name1\":\"Case\",\"attr\":\"{}\"}"_s << QStringList();
        // Each Chinese run becomes "abc<n>cba", numbered from 1 in order, with the surrounding
        // text kept. So "红色 外壳2" becomes "abc1cba abc2cba2".
        QTest::newRow("runs in order")
            << u"{\"name1\":\"红色 外壳2\"}"_s << u"{\"name1\":\"abc1cba abc2cba2\"}"_s
            << QStringList{u"红色"_s, u"外壳"_s};
        // Equal runs are numbered separately and listed twice, rather than being merged.
        QTest::newRow("equal runs twice")
            << u"{\"a\":\"外壳\",\"b\":\"外壳\"}"_s << u"{\"a\":\"abc1cba\",\"b\":\"abc2cba\"}"_s
            << QStringList{u"外壳"_s, u"外壳"_s};
        // The run inside an alt attribute is left as it is and takes no number, so the next run
        // takes number 2.
        QTest::newRow("alt text of a picture stays")
            << u"{\"des\":\"<p>外壳</p><img src=\\\"a.jpg\\\" alt=\\\"外壳\\\"><p>红色</p>\"}"_s
            << u"{\"des\":\"<p>abc1cba</p><img src=\\\"a.jpg\\\" alt=\\\"外壳\\\"><p>abc2cba</p>\"}"_s
            << QStringList{u"外壳"_s, u"红色"_s};
    }

    void replaceChineseRuns() {
        QFETCH(QString, text);
        QFETCH(QString, replaced);
        QFETCH(QStringList, runs);
        // result.text holds the placeholders, and result.runs holds the replaced texts in
        // placeholder order.
        const PlaceholderText result = velmora::replaceChineseRuns(text);
        QCOMPARE(result.text, replaced);
        QCOMPARE(result.runs, runs);
    }

    void fillPlaceholders_data() {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("filled");
        // Parts are trimmed, so " Red " fills abc1cba as "Red". Text after a placeholder, such as
        // " 2", stays.
        QTest::newRow("every part") << QStringList{u" Red "_s, u"Case"_s}
                                    << u"{\"a\":\"Red\",\"b\":\"Case 2\"}"_s;
        // A placeholder without a matching part is left in place.
        QTest::newRow("fewer parts than runs")
            << QStringList{u"Red"_s} << u"{\"a\":\"Red\",\"b\":\"abc2cba 2\"}"_s;
        // Quotes and backslashes in a part are escaped, so the result is still valid JSON.
        QTest::newRow("quotes stay inside the text")
            << QStringList{u"5\" Red"_s, u"a\\b"_s} << u"{\"a\":\"5\\\" Red\",\"b\":\"a\\\\b 2\"}"_s;
    }

    void fillPlaceholders() {
        QFETCH(QStringList, parts);
        QFETCH(QString, filled);
        QCOMPARE(velmora::fillPlaceholders(u"{\"a\":\"abc1cba\",\"b\":\"abc2cba 2\"}"_s, parts), filled);
    }

    void translatedTextJoinsSegments() {
        // The translated halves of the segments are joined: "Red\n" plus "Case" gives "Red\nCase".
        // The leading and trailing blanks of the answer do not get in the way.
        QCOMPARE(translatedText(u" [[[\"Red\\n\",\"红色\\n\"],[\"Case\",\"外壳\"]],null,\"zh-CN\"] "_s),
                 u"Red\nCase"_s);
        // An answer that is not the expected JSON gives an empty text.
        QCOMPARE(translatedText(u"<html>busy</html>"_s), QString());
    }

    void translateItem_data() {
        QTest::addColumn<QString>("attr");
        QTest::addColumn<QString>("cate");
        QTest::addColumn<QString>("translatedAttr");
        QTest::addColumn<QString>("translatedCate");
        QTest::addColumn<int>("requests");
        // Text without Chinese causes no request at all.
        QTest::newRow("nothing Chinese sends nothing")
            << u"{\"Size\":\"M\"}"_s << u"Cases"_s << u"{\"Size\":\"M\"}"_s << u"Cases"_s << 0;
        // The separator word in the category comes back as " >> " between the translated parts.
        QTest::newRow("separator word becomes >>")
            << u"{\"品牌\":\"Velmora\"}"_s << u"电脑硬件类目分隔符键盘外壳"_s << u"{\"Brand\":\"Velmora\"}"_s
            << u"Computer Hardware >> Keyboard Cases"_s << 1;
        // A pair whose value is empty is dropped from the translated attributes.
        QTest::newRow("pair with an empty value disappears")
            << u"{\"品牌\":\"\",\"材质\":\"铝合金\"}"_s << QString() << u"{\"Material\":\"Aluminium\"}"_s
            << QString() << 1;
    }

    void translateItem() {
        QFETCH(QString, attr);
        QFETCH(QString, cate);
        QFETCH(QString, translatedAttr);
        QFETCH(QString, translatedCate);
        QFETCH(int, requests);
        Dict item{{u"url"_s, u"http://x/item.htm?id=1"_s}, {u"attr"_s, attr}, {u"cate"_s, cate}};
        velmora::translateItem(fx_.session->network, fx_.sandbox.baseUrl(Host::Translate), item);
        QCOMPARE(item.text(u"attr"_s), translatedAttr);
        QCOMPARE(item.text(u"cate"_s), translatedCate);
        QCOMPARE(fx_.sandbox.requestCount(u"/translate_a/t"_s), requests);
    }

    void translationServiceDown() {
        // Holds Chinese in both the name and the category, so a translation would be attempted.
        Dict item{{u"name1"_s, u"红色外壳"_s}, {u"cate"_s, u"电脑硬件类目分隔符键盘外壳"_s}};
        const Dict before = item;
        // The sandbox answers the next five translation requests with nothing.
        fx_.sandbox.scriptEmptyAnswers(u"/translate_a/t"_s, 5);
        velmora::translateItem(fx_.session->network, fx_.sandbox.baseUrl(Host::Translate), item);
        // With no usable answer, the item is left exactly as it was.
        QVERIFY(item == before);
    }

    // The whole run: a Tmall shop group of three list pages, plus pages that
    // give nothing, saved as products with the run's messages.
    void collectRun() {
        CommandContext cx = fx_.context();
        // Products already saved by earlier tests; the check afterwards counts only this run's
        // additions.
        const qint64 before = countProducts(fx_.session->prodConn, ProductFilter());
        test::RecordingPictures pictures;
        FailingFinisher finisher;
        // Product 104 of the group throws in the finisher.
        finisher.failOn = u"id=104"_s;
        QList<bool> windowShown;
        QStringList saved;
        CollectHooks hooks;
        hooks.storePicture = pictures.hook();
        hooks.finisher = &finisher;
        hooks.showWindow = [&](bool shown) { windowShown.append(shown); };
        hooks.productSaved = [&](qint64, const Dict& item) { saved.append(item.text(u"name1"_s)); };
        const QString urls = fx_.url(Host::Tmall, u"/category.htm?catId=1"_s) + u"\r\n"_s +
                             fx_.url(Host::Tmall, u"/item.htm?id=9001"_s) + u"\r\n"_s +
                             fx_.url(Host::Tmall, u"/item.htm?id=9000"_s);
        // Set before the run, so the check below can show that the run turned it off.
        fx_.session->keepRemotePictures = true;
        const CollectResult result = collectProducts(cx, CollectRequest{u"tmall"_s, urls}, hooks);

        QCOMPARE(fx_.interaction.shown,
                 QStringList{messages::collectDone +
                             u"\n共保存 8 个产品，其中\n缺少价格：0 个\n缺少类目：0 个\n缺少描述：0 个"
                             u"\n有1个地址被验证页面拦截\n没有采集到产品：2 个地址"_s});
        // The run finishes with keepRemotePictures cleared.
        QVERIFY(!fx_.session->keepRemotePictures);
        // Back to list what failed: the product that did not save, the captcha page and the empty page.
        QCOMPARE(windowShown, (QList<bool>{false, true}));
        QCOMPARE(result.failures.size(), 3);
        QCOMPARE(result.walled, 1);
        // The nine group products plus the two trouble addresses make 11 found. Nine minus the
        // product that threw leaves 8 saved.
        QCOMPARE(result.found, 11);
        QCOMPARE(result.saved, 8); // nine products, one of which failed to save
        QVERIFY(result.done);
        QCOMPARE(saved.size(), 8);
        QCOMPARE(saved.constFirst(), u"Silicone Mechanical Keyboard Case Style101"_s);
        QCOMPARE(countProducts(fx_.session->prodConn, ProductFilter()), before + 8);
        // Both progress stages reach 11 of 11, the picture stage last.
        QCOMPARE(fx_.progress.captions.constLast(), messages::downloadingPictures + u" (11/11)"_s);
        QVERIFY(fx_.progress.captions.contains(messages::collectingProducts + u" (11/11)"_s));
    }

    // The run's last message counts what the saved products lack; products
    // whose page names no category take the leaf their translated title
    // matches and carry a mark in their "err" column.
    void runSummary_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("host");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("summary");
        // One entry per saved product, in the order the products are saved.
        QTest::addColumn<QStringList>("errs"); // per saved product
        // Product 3 has no price; it is still saved and counted under missing price.
        QTest::newRow("dhgate, a product without a price")
            << u"dhgate"_s << int(Host::Dhgate)
            << QStringList{u"/product/velmora-phone-case/1.html"_s, u"/product/velmora-phone-case/3.html"_s}
            << u"共保存 2 个产品，其中\n缺少价格：1 个\n缺少类目：0 个\n缺少描述：0 个"_s << QStringList{QString(), QString()};
        // The first product's description frame answers 404. It is saved with an empty description
        // and that reason in its err column.
        QTest::newRow("ebay, a description frame answering 404")
            << u"ebay"_s << int(Host::Ebay) << QStringList{u"/itm/331"_s, u"/itm/4"_s}
            << u"共保存 2 个产品，其中\n缺少价格：0 个\n缺少类目：0 个\n缺少描述：1 个"_s
            << QStringList{u"描述读取失败：网址不存在（HTTP 404）"_s, QString()};
        // Products 505 and 506 name no category. Each takes the leaf its title matches, and is
        // counted and marked for that.
        QTest::newRow("tmall pages without category names")
            << u"tmall"_s << int(Host::Tmall)
            << QStringList{u"/item.htm?id=505"_s, u"/item.htm?id=1"_s, u"/item.htm?id=506"_s}
            << u"共保存 3 个产品，其中\n缺少价格：0 个\n缺少类目：0 个\n缺少描述：0 个"
               u"\n按标题匹配类目：2 个，请在\u201c失败原因\u201d列核对"_s
            << QStringList{u"类目按标题匹配，请核对"_s, QString(), u"类目按标题匹配，请核对"_s};
        // No leaf of the tree is a keyboard case: its title finds none, rather
        // than the nearest unrelated one.
        QTest::newRow("taobao page without category names, no leaf for its title")
            << u"taobao"_s << int(Host::Taobao) << QStringList{u"/item.htm?id=503"_s}
            << u"共保存 1 个产品，其中\n缺少价格：0 个\n缺少类目：1 个\n缺少描述：0 个"_s << QStringList{QString()};
    }

    void runSummary() {
        QFETCH(QString, site);
        QFETCH(int, host);
        QFETCH(QStringList, paths);
        QFETCH(QString, summary);
        QFETCH(QStringList, errs);
        CommandContext cx = fx_.context();
        test::RecordingPictures pictures;
        NormalizingFinisher finisher;
        QList<qint64> ids;
        CollectHooks hooks;
        hooks.storePicture = pictures.hook();
        hooks.finisher = &finisher;
        // Collects the ids of the saved products so their rows can be read back.
        hooks.productSaved = [&](qint64 id, const Dict&) { ids.append(id); };
        QStringList urls;
        for (const QString& path : paths)
            urls.append(fx_.url(Host(host), path));
        const CollectResult result = collectProducts(cx, CollectRequest{site, urls.join(u"\r\n"_s)}, hooks);

        QCOMPARE(fx_.interaction.shown, QStringList{messages::collectDone + u'\n' + summary});
        QCOMPARE(result.message, messages::collectDone + u'\n' + summary);
        QCOMPARE(ids.size(), errs.size());
        const Dict leaves = getLeafCates(fx_.session->dataConn);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            RecordSet row = productById(fx_.session->prodConn, ids[i]);
            QCOMPARE(row.count(), 1);
            const QString leaf = row.text(u"cate"_s);
            // A product without a leaf only where the summary counts one.
            QVERIFY2(leaf.isEmpty() ? !summary.contains(u"缺少类目：0 个"_s) : leaves.contains(leaf), qPrintable(leaf));
            QCOMPARE(row.text(u"err"_s), errs[i]);
        }
    }

    // "停止" while the pages are read keeps the pages read and saves them;
    // while the products are saved, the rest are left. Either way the window
    // comes back for the addresses and the message says what was done.
    void stoppedRunSaysWhatItDid_data() {
        QTest::addColumn<QString>("stage");
        QTest::newRow("reading the pages") << messages::collectingProducts;
        QTest::newRow("saving the products") << messages::downloadingPictures;
    }

    void stoppedRunSaysWhatItDid() {
        QFETCH(QString, stage);
        test::RecordingPictures pictures;
        NormalizingFinisher finisher;
        QList<bool> windowShown;
        CollectHooks hooks;
        hooks.storePicture = pictures.hook();
        hooks.finisher = &finisher;
        hooks.showWindow = [&](bool shown) { windowShown.append(shown); };
        fx_.progress.captions.clear();
        // Requests a stop the first time the given stage reaches step 1, so exactly one address
        // gets through that stage.
        fx_.progress.stepped = [&] {
            if (fx_.progress.title == stage && fx_.progress.current == 1) fx_.session->commands.requestStop();
        };
        const qint64 before = countProducts(fx_.session->prodConn, ProductFilter());
        const QString urls = fx_.url(Host::Tmall, u"/item.htm?id=1"_s) + u"\r\n"_s +
                             fx_.url(Host::Tmall, u"/item.htm?id=501"_s) + u"\r\n"_s +
                             fx_.url(Host::Tmall, u"/item.htm?id=502"_s);
        CollectResult result;
        // Run inside commands.run, which is where requestStop takes effect; the check also
        // verifies that the command ran.
        QVERIFY(fx_.session->commands.run([&] {
            CommandContext cx = fx_.context();
            CollectRequest request{u"tmall"_s, urls};
            request.collectAgain = true; // earlier tests collected these pages
            result = collectProducts(cx, request, hooks);
        }));

        // Both stages end alike: one product saved and two reported as not collected.
        const QString shown = u"产品采集已停止，2个产品未采集\n共保存 1 个产品，其中\n缺少价格：0 个\n缺少类目：0 个\n缺少描述：0 个"_s;
        QCOMPARE(fx_.interaction.shown, QStringList{shown});
        QVERIFY(result.stopped);
        QVERIFY(!result.done);
        QCOMPARE(result.saved, 1);
        QCOMPARE(result.notCollected, 2);
        QCOMPARE(countProducts(fx_.session->prodConn, ProductFilter()), before + 1);
        QCOMPARE(windowShown, (QList<bool>{false, true}));
        // The stage never reaches its second step.
        QCOMPARE(fx_.progress.captions.count(stage + u" (2/3)"_s), 0);
        QVERIFY(!fx_.session->commands.stopRequested()); // the next command starts afresh
    }

    void runMessages_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("urls");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<bool>>("windowShown");
        // An empty box asks for addresses. The window is never hidden and nothing is requested.
        QTest::newRow("empty box") << u"taobao"_s << QString() << QStringList{messages::enterAddresses}
                                   << QList<bool>();
        QTest::newRow("blank box") << u"taobao"_s << u"  \r\n "_s << QStringList{messages::enterAddresses}
                                   << QList<bool>();
        // A rejected line and a site without a plug-in both hide and then restore the window, and
        // report that no product was found.
        QTest::newRow("rejected line")
            << u"taobao"_s << u"no address"_s << QStringList{messages::noProductFound} << QList<bool>{false, true};
        QTest::newRow("site without plug-in")
            << u"nowhere"_s << u"http://127.0.0.1:1/x"_s << QStringList{messages::noProductFound}
            << QList<bool>{false, true};
    }

    void runMessages() {
        QFETCH(QString, site);
        QFETCH(QString, urls);
        QFETCH(QStringList, shown);
        QFETCH(QList<bool>, windowShown);
        CommandContext cx = fx_.context();
        NormalizingFinisher finisher;
        QList<bool> shownStates;
        CollectHooks hooks;
        hooks.finisher = &finisher;
        hooks.showWindow = [&](bool state) { shownStates.append(state); };
        const CollectResult result = collectProducts(cx, CollectRequest{site, urls}, hooks);
        QCOMPARE(fx_.interaction.shown, shown);
        QCOMPARE(shownStates, windowShown);
        QVERIFY(!result.done);
        // No row sends any request to the sandbox.
        QCOMPARE(fx_.sandbox.requestTargets(), QStringList());
    }

    void aliexpressAsksAboutPictures_data() {
        QTest::addColumn<Interaction::Answer>("answer");
        QTest::addColumn<bool>("keepRemote");
        // Answering yes downloads AliExpress pictures; answering no keeps them remote.
        QTest::newRow("yes") << Interaction::Answer::Yes << false;
        QTest::newRow("no") << Interaction::Answer::No << true;
    }

    void aliexpressAsksAboutPictures() {
        QFETCH(Interaction::Answer, answer);
        QFETCH(bool, keepRemote);
        CommandContext cx = fx_.context();
        // The answer is queued before the run, because the run asks the picture question before it
        // reads any address.
        fx_.interaction.answers.enqueue(answer);
        CollectHooks hooks;
        collectProducts(cx, CollectRequest{u"aliexpress"_s, u"no address"_s}, hooks);
        // The question comes first. The line that is not an address then gives the no-product
        // message.
        QCOMPARE(fx_.interaction.shown, (QStringList{messages::aliexpressPictureQuestion, messages::noProductFound}));
        QCOMPARE(fx_.session->keepRemotePictures, keepRemote);
    }
};

QTEST_GUILESS_MAIN(TestCollect)
#include "tst_collect.moc"
