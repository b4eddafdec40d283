// The category lookups and the attribute-tree walks on the shipped data
// (apparel, shoes, phone, jewelry and watch leaves), the post fields of
// attributes and custom attributes, and the matching of collected categories.

#include "backoffice/attrtree.h"
#include "backoffice/category.h"
#include "backoffice/catematch.h"
#include "startup/session.h"
#include "startup/connections.h"
#include "support/scriptedinteraction.h"
#include "support/stagecopy.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Leaves of the shipped tree, one per attribute template.
const QString apparel = u"300001001"_s; // Casual Dresses
const QString shoes = u"300002001"_s;   // Flats
const QString phone = u"300003001"_s;   // Phone Case & Covers
const QString jewelry = u"300004001"_s; // Necklaces

// Parses JSON text into a Dict; used for both selections and expected results below.
Dict dict(const QString& jsonText) {
    return json::parseDict(jsonText);
}

// Copies the keys in the Dict's own order, so the QStringList comparisons below check order as
// well as content.
QStringList keysOf(const Dict& d) {
    QStringList keys;
    for (const QString& k : d.keys())
        keys.append(k);
    return keys;
}

// The attribute nodes of a tree whose ids are listed, in the tree's order.
List onlyAttributes(const List& tree, const QStringList& ids) {
    // Looks only at the top-level nodes and their data.id; values and nested attributes are not
    // searched.
    List picked;
    for (const Value& node : tree.items())
        if (ids.contains(node.toDict().value(u"data"_s).toDict().text(u"id"_s))) picked.append(node);
    return picked;
}

// Marks the values with these ids (or, for values without id, these texts)
// as chosen, the way a back-office product page does.
void markSelected(List& nodes, const QSet<QString>& chosen) {
    // Walks every depth through the "nodes" lists; only nodes whose nodeType is "value" are
    // marked, and the mark is the text "true".
    for (Value& node : nodes.items()) {
        Dict& n = node.asDict();
        // slot and asDict give references into the node itself, so the marks land in the caller's
        // list rather than in a copy.
        Dict& data = n.slot(u"data"_s).asDict();
        const QString id = data.text(u"id"_s);
        // A value without an id is matched by its text, as with the jewelry value that has only a
        // text.
        const QString key = id.isEmpty() ? data.text(u"value"_s) : id;
        if (data.text(u"nodeType"_s) == "value"_L1 && chosen.contains(key))
            data.set(u"selected"_s, u"true"_s);
        if (n.value(u"nodes"_s).isList()) markSelected(n.slot(u"nodes"_s).asList(), chosen);
    }
}

// Field definitions for custom attributes; the "b" names become the post keys customAttrName and
// customAttrValue that customPostFields checks.
Dict customFieldDefs() {
    return dict(
        u"{\"custom\":{\"a\":\"custom\",\"f\":10},"
        "\"customname\":{\"a\":\"customname\",\"b\":\"customAttrName\",\"m\":1,\"n\":1,\"p\":40,\"q\":1,"
        "\"z\":\"\"},"
        "\"customvalue\":{\"a\":\"customvalue\",\"b\":\"customAttrValue\",\"m\":1,\"n\":1,\"p\":70,\"q\":1,"
        "\"z\":\"\"}}"_s);
}

} // namespace

// Every test runs on one copy of the staged program folder in a temporary directory, reached
// through one Session; a test that inserts rows into cate deletes them again.
class TestCategory : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<Session> session_;

    // Valid only after initTestCase has created the session and opened its connections.
    Database& data() { return session_->dataConn; }
    List tree(const QString& leaf) { return getAttrTree(data(), leaf); }

private Q_SLOTS:
    // Any failed QVERIFY here aborts the whole run, since every test reads the copied data.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(test::copyStagedData(dir_.path()), "the staged program folder is missing");
        session_ = std::make_unique<Session>(dir_.path());
        QVERIFY(openConnections(*session_));
    }

    // A chain lists ids from the top category down to the given one, joined with "|||"; an unknown
    // id is no leaf, has no father, and its chain is just itself.
    void lookups_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("leaf");
        QTest::addColumn<QString>("father");
        QTest::addColumn<QString>("chain");

        QTest::newRow("leaf") << apparel << true << u"200000347"_s << u"200000345|||200000347|||300001001"_s;
        QTest::newRow("middle") << u"200000347"_s << false << u"200000345"_s << u"200000345|||200000347"_s;
        QTest::newRow("top") << u"200000345"_s << false << QString() << u"200000345"_s;
        QTest::newRow("unknown id") << u"999999999"_s << false << QString() << u"999999999"_s;
    }

    void lookups() {
        QFETCH(QString, id);
        QFETCH(bool, leaf);
        QFETCH(QString, father);
        QFETCH(QString, chain);
        QCOMPARE(isLeafCate(data(), id), leaf);
        QCOMPARE(getFatherCate(data(), id), father);
        QCOMPARE(getCateChain(data(), id), chain);
    }

    void chainEndsOnALoop() {
        // Two rows that name each other as father make a cycle; the walk must stop at the repeat
        // instead of running forever.
        QVERIFY(data().exec(
            u"insert into cate (txt, lang, val, fatherval, isyz) values ('a', 0, 'loop1', 'loop2', 0)"_s));
        QVERIFY(data().exec(
            u"insert into cate (txt, lang, val, fatherval, isyz) values ('b', 0, 'loop2', 'loop1', 0)"_s));
        // Starting at loop1, the walk reaches loop2, whose father loop1 was already seen, so the
        // chain ends as "loop2|||loop1".
        QCOMPARE(getCateChain(data(), u"loop1"_s), u"loop2|||loop1"_s);
        QVERIFY(data().exec(u"delete from cate where val like 'loop%'"_s));
    }

    void childrenInTableOrder() {
        // Children come as {"v": id, "t": text} pairs in table order; the expected text lists the
        // three dress leaves.
        const List children = getChildCates(data(), u"200000347"_s);
        QCOMPARE(json::toJson(children, json::TextMode::Raw),
                 uR"j([{"v":"300001001","t":"Casual Dresses"},{"v":"300001002","t":"Evening Dresses"},)j"
                 uR"j({"v":"300001003","t":"Beach Dresses"}])j"_s);
        // An empty father gives the top-level categories, and a leaf has no children at all.
        const List top = getChildCates(data(), QString());
        QVERIFY(top.count() > 10);
        QCOMPARE(top.at(1).toDict().text(u"v"_s), u"2"_s);
        QVERIFY(getChildCates(data(), apparel).isEmpty());
    }

    void attrTreeAndLeaves() {
        // Only a leaf has an attribute tree; the apparel leaf's has 8 top-level nodes, while
        // empty, unknown and middle ids give an empty list.
        QCOMPARE(tree(apparel).count(), 8);
        QVERIFY(tree(QString()).isEmpty());
        QVERIFY(tree(u"999999999"_s).isEmpty());
        QVERIFY(tree(u"200000347"_s).isEmpty());

        // getLeafCates maps each leaf id to its path of names joined with " >> "; its size must
        // equal the count of cate rows with isyz = 1.
        const Dict leaves = getLeafCates(data());
        QCOMPARE(leaves.text(apparel), u"Women's Clothing >> Dresses >> Casual Dresses"_s);
        QVERIFY(!leaves.contains(u"200000347"_s));
        const qsizetype leafRows =
            data().query(u"select count(*) as n from cate where isyz = 1"_s).number(u"n"_s);
        QCOMPARE(leaves.count(), leafRows);
    }

    // The nam and va columns as the seed tool writes them come from the same walk.
    void splitMatchesTheShippedColumns_data() {
        // Each row lists the keys that splitAttrTree produces, in the tree's walk order; nam and
        // va must carry the same keys in the same order.
        QTest::addColumn<QString>("leaf");
        QTest::addColumn<QStringList>("namKeys");

        QTest::newRow("apparel") << apparel
                                 << QStringList{u"s2_1_"_s,          u"s284_1_"_s,       u"s14_2_,"_s,
                                                u"s200000639_1_,"_s, u"s200000463_2_"_s, u"s200000295_2_"_s,
                                                u"s200000138_2_"_s,  u"o200000138_2_"_s, u"s200000140_2_"_s};
        QTest::newRow("phone with a unit")
            << phone
            << QStringList{u"s2_1_"_s,         u"s200001031_1_"_s, u"o200001031_2_"_s, u"s200001033_2_,"_s,
                           u"s200000639_2_"_s, u"u200001040_2_"_s, u"s200001041_2_"_s};
        QTest::newRow("jewelry") << jewelry
                                 << QStringList{u"s2_2_"_s,          u"s200000171_1_"_s, u"s200000172_1_"_s,
                                                u"s200000173_2_,"_s, u"s200000174_2_"_s, u"o200000175_2_"_s};
    }

    void splitMatchesTheShippedColumns() {
        QFETCH(QString, leaf);
        QFETCH(QStringList, namKeys);
        Dict nam;
        Dict va;
        // The walk done now must equal what getCateInfo reads for the same leaf from the stored
        // columns.
        splitAttrTree(tree(leaf), nam, va);
        QCOMPARE(keysOf(nam), namKeys);
        QCOMPARE(keysOf(va), namKeys);
        Dict shippedNam;
        Dict shippedVa;
        getCateInfo(data(), leaf, shippedNam, shippedVa);
        QCOMPARE(nam, shippedNam);
        QCOMPARE(va, shippedVa);
    }

    void splitValues() {
        Dict nam;
        Dict va;
        // nam maps each key to the attribute's name; va maps it to a dict of value id to value
        // text.
        splitAttrTree(tree(apparel), nam, va);
        QCOMPARE(nam.text(u"s284_1_"_s), u"Gender"_s);
        QCOMPARE(nam.text(u"o200000138_2_"_s), u"Other"_s);
        QCOMPARE(va.value(u"s284_1_"_s).toDict(),
                 dict(u"{\"611\":\"Women\",\"612\":\"Men\",\"613\":\"Unisex\"}"_s));
        // The text attribute s2 has no values, so its va entry is an empty dict.
        QVERIFY(va.value(u"s2_1_"_s).toDict().isEmpty());
        // Country attributes and their values stay out.
        for (const QString& key : nam.keys())
            QVERIFY(!key.contains(u"219"_s));
        QVERIFY(!json::toJson(va).contains(u"9441741844"_s));
    }

    // The fields shown depend on the selection: the short-sleeve value inserts s200000295 at index
    // 5, the long-sleeve value adds nothing, and the pattern value "100005893|||4" inserts
    // o200000138 at index 6.
    void buildFields_data() {
        QTest::addColumn<QString>("leaf");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("keys");

        const QStringList apparelTop{u"s2"_s,         u"s284"_s,       u"s14"_s,       u"s200000639"_s,
                                     u"s200000463"_s, u"s200000138"_s, u"s200000140"_s};
        QTest::newRow("nothing chosen") << apparel << u"{}"_s << apparelTop;
        QStringList withSleeve = apparelTop;
        withSleeve.insert(5, u"s200000295"_s);
        QTest::newRow("short sleeves show the sleeve style")
            << apparel << u"{\"s200000463\":\"200001508\"}"_s << withSleeve;
        QTest::newRow("long sleeves do not") << apparel << u"{\"s200000463\":\"200001509\"}"_s << apparelTop;
        QStringList withOther = apparelTop;
        withOther.insert(6, u"o200000138"_s);
        QTest::newRow("pattern Other shows its text")
            << apparel << u"{\"s200000138\":\"100005893|||4\"}"_s << withOther;
        // Choosing value 200000702 for s200000171 brings in s200000172, the fineness attribute.
        QTest::newRow("silver shows the fineness")
            << jewelry << u"{\"s200000171\":\"200000702\"}"_s
            << QStringList{u"s2"_s,         u"s200000171"_s, u"s200000172"_s,
                           u"s200000173"_s, u"s200000174"_s, u"o200000175"_s};
        QTest::newRow("unit and number")
            << phone << u"{}"_s << QStringList{u"s2"_s,         u"s200001031"_s, u"s200001033"_s,
                                               u"s200000639"_s, u"u200001040"_s, u"s200001041"_s};
    }

    // buildAttrFields fills definitions in display order, so keysOf gives the field order the page
    // would show.
    void buildFields() {
        QFETCH(QString, leaf);
        QFETCH(QString, selected);
        QFETCH(QStringList, keys);
        Dict definitions;
        buildAttrFields(tree(leaf), definitions, dict(selected));
        QCOMPARE(keysOf(definitions), keys);
    }

    // Each definition is compared as JSON; "a" is its key, "c" the attribute name, "st" the show
    // type and "bb" the value id to "English(Chinese)" label map.
    void fieldDefinitions_data() {
        QTest::addColumn<QString>("leaf");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // "z" is the last value of the list (613 here); the rows named required carry "n":1, the
        // optional ones do not, and text fields have "z":"_" with an empty "bb".
        QTest::newRow("required drop-down")
            << apparel << u"s284"_s
            << uR"j({"a":"s284","c":"Gender","d":310,"e":5500,"st":"list_box","m":4,"n":1,"z":"613",)j"
               uR"j("bb":{"611":"Women(女)","612":"Men(男)","613":"Unisex(中性)"}})j"_s;
        QTest::newRow("optional check list")
            << shoes << u"s14"_s
            << uR"j({"a":"s14","c":"Color","d":220,"e":5500,"st":"check_box","m":4,"z":"200004890",)j"
               uR"j("bb":{"29":"White(白色)","193":"Black(黑色)","200004890":"Beige(米色)"}})j"_s;
        QTest::newRow("required text")
            << apparel << u"s2"_s
            << uR"j({"a":"s2","c":"Brand Name","d":110,"e":5500,"st":"input_string","m":1,"q":1,"n":1,"z":"_","bb":{}})j"_s;
        QTest::newRow("number")
            << apparel << u"s200000140"_s
            << uR"j({"a":"s200000140","c":"Waistline","d":110,"e":5500,"st":"input_int","m":2,"z":"_","bb":{}})j"_s;
        QTest::newRow("unit")
            << phone << u"u200001040"_s
            << uR"j({"a":"u200001040","c":"Unit","d":310,"e":5500,"st":"unit_list_box","m":4,"z":"200004592",)j"
               uR"j("bb":{"200004591":"g(克)","200004592":"kg(千克)"}})j"_s;
        // A value without id uses its label as both key and text, and as the last value it also
        // becomes "z".
        QTest::newRow("value without id")
            << jewelry << u"s200000173"_s
            << uR"j({"a":"s200000173","c":"Style","d":220,"e":5500,"st":"check_box","m":4,"z":"Bohemian(波西米亚)",)j"
               uR"j("bb":{"200000721":"Trendy(时尚)","200000722":"Vintage(复古)","200000723":"Cute(可爱)",)j"
               uR"j("Bohemian(波西米亚)":"Bohemian(波西米亚)"}})j"_s;
    }

    void fieldDefinitions() {
        QFETCH(QString, leaf);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        Dict definitions;
        buildAttrFields(tree(leaf), definitions, Dict());
        // Both sides go through the same json::toJson call, so the compared texts share one
        // formatting and key order.
        QCOMPARE(json::toJson(definitions.value(key), json::TextMode::Raw),
                 json::toJson(json::parse(expected), json::TextMode::Raw));
    }

    // Keys already chosen come first and the rest follow in tree order; a required list without a
    // value takes its last value, like s200000639 taking 100006024.
    void resolve_data() {
        QTest::addColumn<QString>("leaf");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("expected");

        QTest::newRow("required take their last value, optional stay empty")
            << apparel << u"{\"s284\":\"611\"}"_s
            << uR"j({"s284":"611","s2":"_","s14":"","s200000639":"100006024","s200000463":"",)j"
               uR"j("s200000138":"","s200000140":""})j"_s;
        // Choosing 200004143 for s200000313 opens required sub-attributes, which a second pass
        // fills with their last values.
        QTest::newRow("a chosen value adds its required sub-attribute in the next pass")
            << shoes << u"{\"s2\":\"Acme\",\"s200000313\":\"200004143\"}"_s
            << uR"j({"s2":"Acme","s200000313":"200004143","s200000312":"200004134","s200000314":"200004153",)j"
               uR"j("s14":"","s200000320":"","s200000999":""})j"_s;
        QTest::newRow("silver adds its required fineness")
            << jewelry << u"{\"s200000171\":\"200000702\"}"_s
            << uR"j({"s200000171":"200000702","s2":"","s200000172":"200000712","s200000173":"",)j"
               uR"j("s200000174":"","o200000175":""})j"_s;
        QTest::newRow("an empty unit takes its last value")
            << phone << u"{\"s2\":\"Acme\",\"s200001031\":\"200004562\"}"_s
            << uR"j({"s2":"Acme","s200001031":"200004562","s200001033":"","s200000639":"",)j"
               uR"j("u200001040":"200004592","s200001041":""})j"_s;
        // Typed text is reduced to its Latin part ("Acme品牌" becomes "Acme") and a number is
        // rounded to two places: 12.346 becomes 12.35.
        QTest::newRow("typed texts follow their rules")
            << apparel << u"{\"s2\":\"Acme品牌\",\"s200000140\":\"12.346\",\"s284\":\"612\"}"_s
            << uR"j({"s2":"Acme","s200000140":"12.35","s284":"612","s14":"","s200000639":"100006024",)j"
               uR"j("s200000463":"","s200000138":""})j"_s;
    }

    void resolve() {
        QFETCH(QString, leaf);
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        Dict values = dict(selected);
        Dict definitions;
        resolveAttrValues(values, tree(leaf), definitions);
        QCOMPARE(json::toJson(values, json::TextMode::Raw),
                 json::toJson(dict(expected), json::TextMode::Raw));
        // resolveAttrValues leaves one definition for each resolved value.
        QCOMPARE(keysOf(definitions).size(), values.count());
    }

    // A required value whose own default opens another required attribute
    // needs one pass per level.
    void resolveRunsPassesUntilStable() {
        // Builds a chain of three required list_box attributes; each attribute N has values N1 and
        // N2, and only N2 holds attribute N+1 beneath it.
        const auto valueNode = [](const QString& id, const List& sub) {
            return Dict{{u"data"_s, Dict{{u"nodeType"_s, u"value"_s}, {u"id"_s, id}, {u"value"_s, id}}},
                        {u"nodes"_s, sub}};
        };
        const auto attributeNode = [&](const QString& id, const List& subOfLast) {
            return Dict{{u"data"_s, Dict{{u"nodeType"_s, u"name"_s},
                                         {u"id"_s, id},
                                         {u"value"_s, QString(u"A"_s + id)},
                                         {u"showType"_s, u"list_box"_s},
                                         {u"rules"_s, List{u"required"_s}}}},
                        {u"nodes"_s, List{valueNode(QString(id + u"1"_s), {}),
                                          valueNode(QString(id + u"2"_s), subOfLast)}}};
        };
        const List nodes{attributeNode(u"1"_s, List{attributeNode(u"2"_s, List{attributeNode(u"3"_s, {})})})};
        Dict values;
        Dict definitions;
        // With nothing chosen, s1 takes its last value 12, which opens attribute 2 for the next
        // pass; s2 then takes 22, opening attribute 3, which takes 32.
        resolveAttrValues(values, nodes, definitions);
        QCOMPARE(json::toJson(values), u"{\"s1\":\"12\",\"s2\":\"22\",\"s3\":\"32\"}"_s);
        QCOMPARE(definitions.count(), 3);
    }

    // Several chosen values of a check list are joined with "|||"; a sub-attribute is read only
    // under a chosen parent value, and the country value 9441741844 is skipped.
    void readSelected_data() {
        QTest::addColumn<QString>("leaf");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("expected");

        QTest::newRow("choices, several of a check list, a sub-attribute, the country skipped")
            << apparel
            << QStringList{u"612"_s, u"29"_s, u"193"_s, u"200001508"_s, u"200001521"_s, u"9441741844"_s}
            << uR"j({"s284":"612","s14":"29|||193","s200000463":"200001508","s200000295":"200001521"})j"_s;
        // 200001521 sits under the short-sleeve value; with long sleeves (200001509) chosen, it is
        // not read.
        QTest::newRow("a sub-attribute under a value not chosen is passed over")
            << apparel << QStringList{u"200001509"_s, u"200001521"_s} << uR"j({"s200000463":"200001509"})j"_s;
        QTest::newRow("a value without id is typed text")
            << jewelry << QStringList{u"Bohemian(波西米亚)"_s, u"200000702"_s, u"200000711"_s}
            << uR"j({"s200000171":"200000702","s200000172":"200000711","s200000173":"Bohemian(波西米亚)"})j"_s;
    }

    void readSelected() {
        QFETCH(QString, leaf);
        QFETCH(QStringList, chosen);
        QFETCH(QString, expected);
        // page is a copy of the leaf's tree that markSelected changes in place, as a back-office
        // page would return it.
        List page = tree(leaf);
        markSelected(page, QSet<QString>(chosen.begin(), chosen.end()));
        Dict attr;
        readSelectedAttrs(page, attr);
        QCOMPARE(json::toJson(attr, json::TextMode::Raw), json::toJson(dict(expected), json::TextMode::Raw));
    }

    // Each posted attribute is numbered from 1 in "sysAttrIdAndName==N==" with "id-0"; its values
    // are numbered from 0, and "29|||193" becomes two entries, ==0== and ==1==.
    void postFieldsOfTheGenderColourExample() {
        const List nodes = onlyAttributes(tree(apparel), {u"284"_s, u"14"_s});
        Dict post;
        attrValueToPost(dict(u"{\"s284\":\"611\",\"s14\":\"29|||193\"}"_s), nodes, post);
        QCOMPARE(
            json::toJson(post, json::TextMode::Raw),
            json::toJson(
                dict(
                    uR"j({"sysAttrIdAndName==1==":"284-0","sysAttrShowType284":"list_box",)j"
                    uR"j("sysAttrValueIdAndValue284==0==":"611-0",)j"
                    uR"j("sysAttrIdAndName==2==":"14-0","sysAttrShowType14":"check_box",)j"
                    uR"j("sysAttrValueIdAndValue14==0==":"29-0","sysAttrValueIdAndValue14==1==":"193-0"})j"_s),
                json::TextMode::Raw));
    }

    void postFieldsOfALeaf() {
        Dict post;
        // Input comes as JSON text; the unknown key s999 and the country key s219 are dropped, and
        // the numbering 1 to 3 counts only the attributes actually posted.
        QVERIFY(attrsToPost(data(),
                            u"{\"s284\":\"611\",\"s2\":\"Acme\",\"s999\":\"1\",\"s219\":\"9441741844\"}"_s,
                            apparel, post));
        // Unknown and country keys are not posted; required lists and texts
        // without a value go with their defaults; empty optional ones not at all.
        QCOMPARE(
            json::toJson(post, json::TextMode::Raw),
            json::toJson(
                dict(uR"j({"sysAttrIdAndName==1==":"284-0","sysAttrShowType284":"list_box",)j"
                     uR"j("sysAttrValueIdAndValue284==0==":"611-0",)j"
                     uR"j("sysAttrIdAndName==2==":"2-0","sysAttrShowType2":"input_string",)j"
                     uR"j("sysAttrValueIdAndValue2==0==":"Acme",)j"
                     uR"j("sysAttrIdAndName==3==":"200000639-0","sysAttrShowType200000639":"check_box",)j"
                     uR"j("sysAttrValueIdAndValue200000639==0==":"100006024-0"})j"_s),
                json::TextMode::Raw));

        Dict unitPost;
        // The o key posts its text as otherAttrContext, and the unit is posted with its last value
        // 200004592 even though none was given.
        QVERIFY(attrsToPost(data(), u"{\"o200001031\":\"Nokia\",\"s200001031\":\"4\"}"_s, phone, unitPost));
        QCOMPARE(unitPost.text(u"otherAttrContext200001031==0=="_s), u"Nokia"_s);
        QCOMPARE(unitPost.text(u"sysAttrIdAndUnit200001040==0=="_s), u"200004592"_s);
        QVERIFY(!unitPost.contains(u"sysAttrIdAndName==3=="_s));

        Dict none;
        // An empty text for an unknown leaf still succeeds and posts nothing.
        QVERIFY(attrsToPost(data(), QString(), u"999999999"_s, none));
        QVERIFY(none.isEmpty());
    }

    void customAttributes_data() {
        QTest::addColumn<QString>("custom");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("expected");

        // Builds the eleven pairs "n1":"v1" through "n11":"v11", and the same text with only the
        // first ten.
        QString eleven = u"{"_s;
        QString firstTen = u"{"_s;
        for (int n = 1; n <= 11; ++n) {
            const QString pair = u"\"n%1\":\"v%1\""_s.arg(n);
            eleven += (n > 1 ? u","_s : QString()) + pair;
            if (n <= 10) firstTen += (n > 1 ? u","_s : QString()) + pair;
        }
        QTest::newRow("eleven, ten kept") << eleven + u"}"_s << 10 << firstTen + u"}"_s;
        QString withEmpty = eleven;
        withEmpty.replace(u"\"v3\""_s, u"\"\""_s);
        // With v3 emptied, that pair is dropped first, so ten remain and n11 is kept.
        QTest::newRow("an empty value is dropped before counting")
            << withEmpty + u"}"_s << 10 << eleven.remove(u",\"n3\":\"v3\""_s) + u"}"_s;
        // "Size尺码" loses its non-Latin characters and becomes "Size", which already exists: the
        // first place stays and the later value L wins.
        QTest::newRow("a repeated name keeps its place and the later value")
            << u"{\"Size\":\"M\",\"Fit\":\"loose\",\"Size尺码\":\"L\"}"_s << 10
            << u"{\"Size\":\"L\",\"Fit\":\"loose\"}"_s;
        // A name made only of refused characters is dropped; in a value the refused characters are
        // removed, so "宽松loose" becomes "loose".
        QTest::newRow("a name of refused characters only is dropped")
            << u"{\"尺码\":\"M\",\"Fit\":\"宽松loose\"}"_s << 10 << u"{\"Fit\":\"loose\"}"_s;
    }

    void customAttributes() {
        QFETCH(QString, custom);
        QFETCH(int, maximum);
        QFETCH(QString, expected);
        Dict attrs = dict(custom);
        // The attributes are normalized in place, capped at maximum and shaped by the field
        // definitions.
        normalizeCustomAttrs(attrs, maximum, customFieldDefs());
        QCOMPARE(json::toJson(attrs, json::TextMode::Raw), json::toJson(dict(expected), json::TextMode::Raw));
    }

    void customPostFields() {
        QString eleven = u"{"_s;
        for (int n = 1; n <= 11; ++n)
            eleven += (n > 1 ? u","_s : QString()) + u"\"n%1\":\"v%1\""_s.arg(n);
        Dict post;
        QVERIFY(customAttrsToPost(eleven + u"}"_s, post, customFieldDefs()));
        // Eleven pairs give 20 fields: a name and a value for each of the first ten, numbered from
        // 1; the eleventh is left out.
        QCOMPARE(post.count(), 20);
        QCOMPARE(post.keyAt(0), u"customAttrName==1=="_s);
        QCOMPARE(post.text(u"customAttrValue==1=="_s), u"v1"_s);
        QCOMPARE(post.text(u"customAttrName==10=="_s), u"n10"_s);
        QVERIFY(!post.contains(u"customAttrName==11=="_s));

        Dict empty;
        // An empty text succeeds and adds no fields.
        QVERIFY(customAttrsToPost(QString(), empty, customFieldDefs()));
        QVERIFY(empty.isEmpty());
    }

    // Leaves map id to path; the text is scored against each path and the best id wins, even when
    // its score is weak; with no leaves the text comes back unchanged, and with no score an empty
    // string does.
    void leafMatcher_data() {
        QTest::addColumn<QString>("leaves");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        const QString some = u"{\"1\":\"Apparel >> Dresses\",\"2\":\"Phones >> Phone Cases\"}"_s;
        QTest::newRow("best path") << some << u"phone case"_s << u"2"_s;
        QTest::newRow("a weak score still wins") << some << u"Dress"_s << u"1"_s;
        QTest::newRow("no leaves keep the text") << u"{}"_s << u"Dresses"_s << u"Dresses"_s;
        QTest::newRow("nothing scores") << u"{\"1\":\"女装 >> 连衣裙\"}"_s << u"连衣裙"_s << QString();
    }

    // Here the matcher is built from a dict; matchesCollectedCategories builds it from the
    // database.
    void leafMatcher() {
        QFETCH(QString, leaves);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LeafMatcher(dict(leaves)).leafFor(text), expected);
    }

    // A title finds a leaf by its product noun against the leaves' own names,
    // and only when they share at least half their words; else none.
    void leafForTitle_data() {
        // Leaves 1 and 7 both end in "Mechanical Watches"; the title's "Men's" makes leaf 1 the
        // nearer path.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("noun before \"for\"") << u"Silicone Phone Case for iPhone 13 Style 1"_s << u"3"_s;
        QTest::newRow("plural leaf name, style number left out")
            << u"Acrylic Mechanical Keyboard Case Style1"_s << u"2"_s;
        QTest::newRow("one word of two shared") << u"Silver Charm Bracelet, for Women"_s << u"5"_s;
        QTest::newRow("the adjective alone finds nothing") << u"Mechanical Keyboard Switch Tester"_s << QString();
        QTest::newRow("same name, the path nearest the title")
            << u"Men's Automatic Mechanical Watch"_s << u"1"_s;
        QTest::newRow("a drill is no EL product") << u"Cordless Drill Brushless 20V"_s << QString();
        // A title of digits and signs only has no words and finds nothing.
        QTest::newRow("no words") << u"2024 #1"_s << QString();
    }

    // The same seven-leaf dict serves every row of leafForTitle_data.
    void leafForTitle() {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        const QString leaves =
            u"{\"1\":\"Watches >> Men's Watches >> Mechanical Watches\","
            u"\"2\":\"Computer & Office >> Computer Peripherals >> Keyboard Cases\","
            u"\"3\":\"Phones & Telecommunications >> Mobile Phone Accessories >> Phone Case & Covers\","
            u"\"4\":\"Phones & Telecommunications >> Mobile Phone Accessories >> Phone Holders & Stands\","
            u"\"5\":\"Jewelry & Accessories >> Fine Jewelry >> Bracelets\","
            u"\"6\":\"Lights & Lighting >> Lighting Accessories >> EL Products\","
            u"\"7\":\"Watches >> Women's Watches >> Mechanical Watches\"}"_s;
        QCOMPARE(LeafMatcher(dict(leaves)).leafForTitle(title), expected);
    }

    // The noun is cut before "for", "with" or a comma, and words with digits are dropped; in every
    // row the noun kept is at most the last two words left.
    void productNoun_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("noun");
        QTest::newRow("before for") << u"Silicone Phone Case for iPhone 13"_s << u"Phone Case"_s;
        QTest::newRow("before with") << u"Wireless Bluetooth Headphones with Mic"_s << u"Bluetooth Headphones"_s;
        QTest::newRow("before a comma") << u"Charm Bracelet, Silver"_s << u"Charm Bracelet"_s;
        QTest::newRow("model words left out") << u"Keyboard Case KB60 2024"_s << u"Keyboard Case"_s;
        QTest::newRow("one word") << u"Sofa"_s << u"Sofa"_s;
    }

    void productNoun() {
        QFETCH(QString, title);
        QFETCH(QString, noun);
        QCOMPARE(LeafMatcher::productNoun(title), noun);
    }

    // Each collected text is replaced by a leaf id, so two phrasings of the same leaf map to the
    // same id.
    void matchesCollectedCategories() {
        Dict collected = dict(u"{\"Women's Clothing Casual Dresses\":\"\",\"Quartz Watches\":\"\","
                              "\"Casual Dresses\":\"\"}"_s);
        Dict nam;
        Dict va;
        test::RecordingProgress progress;
        const LeafMatcher leaves(data());
        // nam and va get one entry per distinct leaf, in the order of first match.
        matchCollectedCates(data(), &leaves, collected, nam, va, &progress);

        QCOMPARE(collected.text(u"Women's Clothing Casual Dresses"_s), apparel);
        QCOMPARE(collected.text(u"Casual Dresses"_s), apparel);
        QCOMPARE(collected.text(u"Quartz Watches"_s), u"300005001"_s);
        QCOMPARE(keysOf(nam), (QStringList{apparel, u"300005001"_s}));
        QCOMPARE(keysOf(va), keysOf(nam));
        QCOMPARE(nam.value(apparel).toDict().text(u"s284_1_"_s), u"Gender"_s);
        QCOMPARE(va.value(u"300005001"_s).toDict().value(u"s200000181_1_"_s).toDict().text(u"200000801"_s),
                 u"Quartz"_s);
        // The caption is written once before the first text and once after each, from 0/3 to 3/3,
        // and progress is no longer running at the end.
        QCOMPARE(
            progress.captions,
            (QStringList{u"正在处理类目和属性，请稍候… (0/3)"_s, u"正在处理类目和属性，请稍候… (1/3)"_s,
                         u"正在处理类目和属性，请稍候… (2/3)"_s, u"正在处理类目和属性，请稍候… (3/3)"_s}));
        QVERIFY(!progress.running);
    }

    void noMatchKeepsTheTexts() {
        // The overload without a matcher: a text that is already a leaf id maps to itself, and an
        // unmatched text keeps its own text.
        Dict collected = dict(u"{\"300001001\":\"\",\"Something\":\"\"}"_s);
        Dict nam;
        Dict va;
        matchCollectedCates(data(), collected, nam, va, true, nullptr);
        QCOMPARE(json::toJson(collected), u"{\"300001001\":\"300001001\",\"Something\":\"Something\"}"_s);
        // The apparel leaf gets its nine nam keys, the same nine that
        // splitMatchesTheShippedColumns lists, while "Something" gets an empty dict.
        QCOMPARE(nam.value(apparel).toDict().count(), 9);
        QVERIFY(nam.value(u"Something"_s).toDict().isEmpty());
    }
};

// The tests run without a GUI application object, since none of them creates a widget.
QTEST_GUILESS_MAIN(TestCategory)
#include "tst_category.moc"
