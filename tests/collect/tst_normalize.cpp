// Collected items turned into product records with the shipped field
// definitions, field list and category data: keywords, option matching,
// attributes matched or kept as custom, freight defaults, pictures of the
// description and of an import's folder.

#include "backoffice/category.h"
#include "backoffice/picturestore.h"
#include "collect/normalize.h"
#include "common/charset.h"
#include "sandbox/sandbox.h"
#include "startup/configuration.h"
#include "startup/session.h"
#include "startup/connections.h"
#include "support/stagecopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Category leaves that cates_.cateMap gives for "Dresses" and "Earrings". initTestCase loads both
// leaves' attribute dictionaries, so attribute rows can match names and values against them.
const QString dressLeaf = u"300001001"_s;
const QString earringLeaf = u"300004002"_s;

// Items, expected records and page fields are all written as JSON text, so each row reads the way
// the collected data looks.
Dict dict(const QString& jsonText) {
    return json::parseDict(jsonText);
}

} // namespace

// Runs normalizeCollected on a copy of the program folder, with a running sandbox and the
// configuration loaded for the account. Every test shares the session and category data built once
// in initTestCase.
class TestNormalize : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Serves the pictures that descriptionPicturesStored fetches. remotePicturesKept reads its
    // request log to show that nothing was fetched.
    sandbox::Sandbox sandbox_;
    // Built in initTestCase only after the program folder has been copied, because the Session
    // constructor takes that folder's path.
    std::unique_ptr<Session> session_;
    // Filled once in initTestCase: the name-to-leaf map and, for each leaf, the attribute name and
    // value dictionaries that normalizeCollected matches against.
    CollectedCates cates_;
    // Field definitions as loaded. init copies them back into the session before each test, so an
    // edit such as optionalUnitScoringLow's cannot reach later tests.
    Dict shippedFieldDefs_;

    // The account name must be "test", the account that initTestCase checks is current. The
    // pictures stored from a description land in this folder.
    QString pictureDir() const { return pictureFolder(dir_.path(), u"test"_s); }

    // Each call starts from an empty record, so a row's expected fields can only come from this
    // one item. keepRemote is passed through unchanged; only remotePicturesKept sets it.
    Dict normalize(const QString& itemText, bool keepRemote = false) {
        Dict record;
        normalizeCollected(*session_, dict(itemText), record, cates_, keepRemote);
        return record;
    }

private Q_SLOTS:
    // The order matters: the folder copy must exist before the sandbox, the session and the
    // connections use it. The configuration also supplies the settings document the session keeps.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(test::copyProgramFolder(dir_.path()), "the staged program folder is missing");
        QVERIFY(sandbox_.start());
        session_ = std::make_unique<Session>(dir_.path());
        QVERIFY(openConnections(*session_));
        QCOMPARE(session_->curAccount, u"test"_s);
        const ConfigurationResult config = loadConfiguration(session_->network, session_->settings,
                                                             session_->curAccount, dir_.path(), 20000);
        QVERIFY(config.ok);
        shippedFieldDefs_ = config.documents.fieldDefs;
        session_->settingsDoc = config.documents.settingsDoc;

        // "Nowhere" maps to an empty leaf. An empty leaf is also passed to loadCateAttrDicts, so
        // that category has an entry in the per-category dictionaries.
        cates_.cateMap = dict(u"{\"Dresses\":\"300001001\",\"Earrings\":\"300004002\",\"Nowhere\":\"\"}"_s);
        loadCateAttrDicts(session_->dataConn, {dressLeaf, earringLeaf, QString()}, cates_.namPerCate,
                          cates_.vaPerCate);
    }

    // Runs before every test function. Tests change fieldDefs and basecache, so both are reset
    // here: three unit options and one freight template, "Free Shipping" with id 1001.
    void init() {
        session_->fieldDefs = shippedFieldDefs_;
        session_->basecache =
            dict(u"{\"unit\":{\"100000015\":\"piece/pieces\",\"100000017\":\"pair/pairs\","
                 "\"100000003\":\"bag/bags\"},\"shiptemp\":{\"1001\":\"Free Shipping\"}}"_s);
    }

    void fields_data() {
        QTest::addColumn<QString>("item");
        // Only the keys listed here are checked, so a row says nothing about the record's other
        // fields.
        QTest::addColumn<QString>("expected"); // fields the record must hold, with these values
        QTest::addColumn<QStringList>("absent");

        // With an empty keyword list, k1 takes the title and an empty summary is filled from the
        // title. k2, k3 and the collected "keywords" field itself never reach the record.
        QTest::newRow("no keywords: the title is the first, an empty summary takes the title")
            << u"{\"name1\":\"Summer Dress\",\"keywords\":\"[]\"}"_s
            << u"{\"name1\":\"Summer Dress\",\"k1\":\"Summer Dress\",\"summary\":\"Summer Dress\"}"_s
            << QStringList{u"k2"_s, u"k3"_s, u"keywords"_s};
        // Of five keywords, only the first three are kept, in their order. The given summary is
        // not replaced.
        QTest::newRow("five keywords, three kept")
            << u"{\"name1\":\"Dress\",\"keywords\":\"[\\\"maxi\\\",\\\"floral\\\",\\\"boho\\\",\\\"beach\\\","
               u"\\\"party\\\"]\","
               "\"summary\":\"Light\"}"_s
            << u"{\"k1\":\"maxi\",\"k2\":\"floral\",\"k3\":\"boho\",\"summary\":\"Light\"}"_s
            << QStringList{u"keywords"_s};
        // "Fake" and the Chinese characters are removed, but the blanks around them stay. "Fake 夏季
        // Dress" becomes "  Dress" with two leading blanks, and the keyword becomes " dress".
        QTest::newRow("texts follow their rules")
            << u"{\"name1\":\"Fake 夏季 Dress\",\"keywords\":\"[\\\"连衣裙 dress\\\"]\"}"_s
            << u"{\"name1\":\"  Dress\",\"k1\":\" dress\"}"_s << QStringList();
        // "pieces" matches option 100000015, whose text is "piece/pieces".
        QTest::newRow("closest unit")
            << u"{\"name1\":\"T\",\"unit\":\"pieces\"}"_s << u"{\"unit\":\"100000015\"}"_s << QStringList();
        // "pairs of socks" is a weak match, yet the required unit still takes the nearest option,
        // pair/pairs. optionalUnitScoringLow shows that the same text yields nothing once the
        // definition's "n" key is removed.
        QTest::newRow("a required unit takes the closest option however weak")
            << u"{\"name1\":\"T\",\"unit\":\"pairs of socks\"}"_s << u"{\"unit\":\"100000017\"}"_s
            << QStringList();
        QTest::newRow("the category's leaf")
            << u"{\"name1\":\"T\",\"cate\":\"Dresses\"}"_s << u"{\"cate\":\"300001001\"}"_s << QStringList();
        // Gender, Color and Brand are matched against the Dresses leaf. Color's two values are
        // joined with "|||". Brand keeps its typed text. The entries that are not matched land in
        // custom under their own names and values.
        QTest::newRow("attributes matched, the rest custom")
            << u"{\"name1\":\"T\",\"cate\":\"Dresses\",\"attr\":\"{\\\"Gender\\\":\\\"Women\\\","
               "\\\"Color\\\":\\\"White,Black\\\",\\\"Brand\\\":\\\"Acme\\\",\\\"Sleeve "
               "Length\\\":\\\"Raglan\\\","
               "\\\"Season\\\":\\\"Summer\\\"}\"}"_s
            << u"{\"attr\":\"{\\\"s284\\\":\\\"611\\\",\\\"s14\\\":\\\"29|||193\\\",\\\"s2\\\":\\\"Acme\\\"}"
               u"\","
               u"\"custom\":\"{\\\"Sleeve Length\\\":\\\"Raglan\\\",\\\"Season\\\":\\\"Summer\\\"}\"}"_s
            << QStringList();
        // The translation in brackets does not stop the match: "Women(女)" is taken as Women, and
        // custom stays an empty object.
        QTest::newRow("a value text with its translation is that value")
            << u"{\"name1\":\"T\",\"cate\":\"Dresses\",\"attr\":\"{\\\"Gender\\\":\\\"Women(女)\\\"}\"}"_s
            << u"{\"attr\":\"{\\\"s284\\\":\\\"611\\\"}\",\"custom\":\"{}\"}"_s << QStringList();
        QTest::newRow("a value without id is chosen by its text")
            << u"{\"name1\":\"T\",\"cate\":\"Earrings\",\"attr\":\"{\\\"Style\\\":\\\"Vintage,Bohemian(波西米亚)\\\"}\"}"_s
            << u"{\"attr\":\"{\\\"s200000173\\\":\\\"200000722|||Bohemian("
               u"\\\\u6CE2\\\\u897F\\\\u7C73\\\\u4E9A)\\\"}\","
               u"\"custom\":\"{}\"}"_s
            << QStringList();
        QTest::newRow("a value without id alone")
            << u"{\"name1\":\"T\",\"cate\":\"Earrings\",\"attr\":\"{\\\"Style\\\":\\\"Bohemian(波西米亚)\\\"}\"}"_s
            << u"{\"attr\":\"{\\\"s200000173\\\":\\\"Bohemian(\\\\u6CE2\\\\u897F\\\\u7C73\\\\u4E9A)\\\"}\","
               u"\"custom\":\"{}\"}"_s
            << QStringList();
        QTest::newRow("a free-text attribute takes the typed text")
            << u"{\"name1\":\"T\",\"cate\":\"Earrings\",\"attr\":\"{\\\"Gift Message\\\":\\\"Happy birthday\\\"}\"}"_s
            << u"{\"attr\":\"{\\\"o200000175\\\":\\\"Happy birthday\\\"}\",\"custom\":\"{}\"}"_s
            << QStringList();
        // An empty leaf leaves cate empty and no attribute matched: every attribute, here Gender,
        // goes to custom.
        QTest::newRow("a category without a leaf keeps every attribute as custom")
            << u"{\"name1\":\"T\",\"cate\":\"Nowhere\",\"attr\":\"{\\\"Gender\\\":\\\"Women\\\"}\"}"_s
            << u"{\"cate\":\"\",\"attr\":\"{}\",\"custom\":\"{\\\"Gender\\\":\\\"Women\\\"}\"}"_s
            << QStringList();
        // With neither ship nor a template, ship gets the default freight: cpam all_free with
        // discount 0, and ems all_standard with discount 30.
        QTest::newRow("no ship and no template: the default freight")
            << u"{\"name1\":\"T\"}"_s
            << u"{\"shiptemp\":\"\",\"ship\":\"{\\\"cpam\\\":{\\\"type\\\":\\\"all_free\\\",\\\"discount\\\":"
               u"0},"
               u"\\\"ems\\\":{\\\"type\\\":\\\"all_standard\\\",\\\"discount\\\":30}}\"}"_s
            << QStringList();
        // "Free Shipping" matches template 1001 in basecache. Because a template is set, ship
        // stays empty instead of getting the default.
        QTest::newRow("no ship with a template stays empty")
            << u"{\"name1\":\"T\",\"shiptemp\":\"Free Shipping\"}"_s
            << u"{\"shiptemp\":\"1001\",\"ship\":\"\"}"_s << QStringList();
        // "Express" does not match the only template well enough, so the optional shiptemp stays
        // empty and the given ship "{}" is kept.
        QTest::newRow("an optional template scoring low is not taken")
            << u"{\"name1\":\"T\",\"shiptemp\":\"Express\",\"ship\":\"{}\"}"_s
            << u"{\"shiptemp\":\"\",\"ship\":\"{}\"}"_s << QStringList();
        QTest::newRow("no price") << u"{\"name1\":\"T\"}"_s << u"{\"price\":\"{}\"}"_s << QStringList();
        // Only bare file names survive; "../x.jpg" and "sub/b.jpg" are dropped, and the order of
        // the rest is kept.
        QTest::newRow("picture names with folder parts are left out")
            << u"{\"name1\":\"T\",\"pic\":\"[\\\"A1.jpg\\\",\\\"../x.jpg\\\",\\\"sub/b.jpg\\\",\\\"B2.jpg\\\"]\"}"_s
            << u"{\"pic\":\"[\\\"A1.jpg\\\",\\\"B2.jpg\\\"]\"}"_s << QStringList();
        // "bogus" and "id" are not in the field list, so neither is copied to the record.
        QTest::newRow("fields outside the list stay out")
            << u"{\"name1\":\"T\",\"bogus\":\"1\",\"id\":\"7\"}"_s << u"{\"name1\":\"T\"}"_s
            << QStringList{u"bogus"_s, u"id"_s};
    }

    void fields() {
        QFETCH(QString, item);
        QFETCH(QString, expected);
        QFETCH(QStringList, absent);
        const Dict record = normalize(item);
        const Dict wanted = dict(expected);
        // Compares by text, so a nested JSON field must match character for character, including
        // key order and escapes.
        for (qsizetype i = 0; i < wanted.count(); ++i) {
            QVERIFY2(record.contains(wanted.keyAt(i)), qPrintable(wanted.keyAt(i)));
            QCOMPARE(record.text(wanted.keyAt(i)), wanted.valueAt(i).toText());
        }
        for (const QString& key : absent)
            QVERIFY2(!record.contains(key), qPrintable(key));
    }

    // An account without freight templates cannot take a template by name
    // (it would land where a template id belongs): the row keeps its own
    // freight settings instead.
    void templateNameWithoutTemplates() {
        // An empty template dictionary rather than a missing one. init puts the "Free Shipping"
        // template back before the next test.
        session_->basecache.set(u"shiptemp"_s, Dict());
        const Dict record =
            normalize(u"{\"name1\":\"T\",\"shiptemp\":\"Free shipping to every country\",\"ship\":\"{}\"}"_s);
        QCOMPARE(record.text(u"shiptemp"_s), QString());
        QCOMPARE(record.text(u"ship"_s), u"{}"_s);
    }

    void optionalUnitScoringLow() {
        // Edits a copy of the unit definition and writes it back into the session. init restores
        // the shipped definitions afterwards.
        Dict optional = session_->fieldDefs.value(u"unit"_s).toDict();
        optional.remove(u"n"_s);
        session_->fieldDefs.set(u"unit"_s, optional);
        QCOMPARE(normalize(u"{\"name1\":\"T\",\"unit\":\"pairs of socks\"}"_s).text(u"unit"_s), QString());
        // A close match still counts: "pair" takes 100000017 even with the unit optional.
        QCOMPARE(normalize(u"{\"name1\":\"T\",\"unit\":\"pair\"}"_s).text(u"unit"_s), u"100000017"_s);
    }

    void unitWithoutOptions() {
        // init puts the unit options back, so removing them here does not reach other tests.
        session_->basecache.remove(u"unit"_s);
        // No list at all: nothing to match, so the required default.
        QCOMPARE(normalize(u"{\"name1\":\"T\",\"unit\":\"pieces\"}"_s).text(u"unit"_s), u"100000015"_s);
        session_->basecache.set(u"unit"_s, Dict());
        // An empty list passes the collected text on.
        QCOMPARE(normalize(u"{\"name1\":\"T\",\"unit\":\"pieces\"}"_s).text(u"unit"_s), u"pieces"_s);
    }

    void priceTiersNormalised() {
        // Collected tiers sit under the empty-string key, as a one-price table does. The tier asks
        // for a minimum of 3.
        const Dict record = normalize(
            u"{\"name1\":\"T\",\"price\":\"{\\\"\\\":[{\\\"min\\\":3,\\\"max\\\":9,\\\"pri\\\":\\\"12.5\\\","
            "\\\"days\\\":\\\"7\\\"}]}\"}"_s);
        // The tier checked is the list's entry at index 1. Its minimum comes out as 1 where the
        // collected one was 3, while the maximum 9 and the price text "12.5" pass through.
        const Dict tier = json::parseDict(record.text(u"price"_s)).value(QString()).toList().at(1).toDict();
        QCOMPARE(tier.value(u"min"_s).toInt(), 1);
        QCOMPARE(tier.value(u"max"_s).toInt(), 9);
        QCOMPARE(tier.text(u"pri"_s), u"12.5"_s);
    }

    void descriptionPicturesStored() {
        // Empties the folder first, so the listing below can show only what this call stored.
        QDir(pictureDir()).removeRecursively();
        // Stored under crc32Hex of its full address plus ".jpg", the name the description is
        // rewritten to.
        const QString red = sandbox_.baseUrl() + u"/pictures/red/n1.jpg"_s;
        // The description mixes a sandbox picture, a second sandbox address, a local file path, a
        // script and a link, so one call covers every way an element is treated.
        const QString html = u"<p>Nice</p><img src=\"%1\"><img src=\"%2\"><img src=\"/etc/hostname\">"
                             "<script>track()</script><a href=\"http://shop.example.com/\">shop</a>"_s.arg(
                                 red, sandbox_.baseUrl() + u"/pictures/page/n2.jpg"_s);
        // toJson quotes the HTML as a JSON string, so its quotes and angle brackets survive inside
        // the item text.
        const Dict record = normalize(u"{\"name1\":\"T\",\"des\":%1}"_s.arg(json::toJson(Value(html))));
        const QString name = crc32Hex(red) + u".jpg"_s;
        // Only the first picture stays, pointing at its stored name. The other two images and the
        // script are gone, and the link is reduced to its text "shop".
        QCOMPARE(record.text(u"des"_s), u"<p>Nice</p><img src=\"%1\">shop"_s.arg(name));
        QCOMPARE(QDir(pictureDir()).entryList(QDir::Files), QStringList{name});
    }

    void remotePicturesKept() {
        // Clears the request log, so the count below covers this call alone.
        sandbox_.clearRecords();
        const QString html = u"<p>Nice</p><img src=\"http://img.example.com/a.jpg\"><script>track()</script>"
                             "<form action=\"x\"></form><a href=\"http://www.shop.com/\">www.shop.com</a>"_s;
        // With keepRemote true, the remote img, the script and the form all stay as written; only
        // the link is reduced to its text.
        const Dict record =
            normalize(u"{\"name1\":\"T\",\"des\":%1}"_s.arg(json::toJson(Value(html))), true);
        QCOMPARE(record.text(u"des"_s),
                 u"<p>Nice</p><img src=\"http://img.example.com/a.jpg\"><script>track()</script>"
                 "<form action=\"x\"></form>www.shop.com"_s);
        // No request under /pictures/ means no picture was downloaded.
        QCOMPARE(sandbox_.requestTargets().filter(u"/pictures/"_s).size(), 0);
    }

    // The picture list keeps bare names of the account's folder only; a name
    // with a folder part could make later steps read or upload any file.
    void pictureListKeepsBareNames() {
        const Dict record =
            normalize(u"{\"name1\":\"T\",\"pic\":\"[\\\"AAAA0001.jpg\\\",\\\"../secret.jpg\\\"]\"}"_s);
        QCOMPARE(record.text(u"pic"_s), u"[\"AAAA0001.jpg\"]"_s);
    }
};

// Builds a test application without a GUI. initTestCase runs once before the test functions, and
// init runs before each of them.
QTEST_GUILESS_MAIN(TestNormalize)
#include "tst_normalize.moc"
