/*
 * Qt Test cases for the editor's value helpers. They cover mapping control codes to kinds, turning
 * text into numbers, building fresh values for a new product, reading values from a record and
 * writing them back to columns, storing pictures under the seller's picture folder, and checking
 * fields against definitions. initTestCase creates a temporary home with a seller folder holding
 * A1.jpg and B2.jpg, and builds one PictureStore on it. Later slots share that folder and store,
 * so a picture copied in by one slot stays visible to the others.
 */
#include "backoffice/picturestore.h"
#include "common/network.h"
#include "editor/editorvalues.h"
#include "editor/fieldkinds.h"
#include "storage/database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Creates the parent folders first so a path inside a fresh temporary folder can be written.
// QVERIFY returns only from this helper, so the caller carries on after a failed open.
void writeFile(const QString& path, const QByteArray& bytes = "jpeg") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds a number field definition from an id, a kind code and a least and most value.
// plainFieldCheck shows the bounds at work: with a most of 500, the value 600 fails.
Dict numberDefinition(const QString& id, int kind, int least, int most) {
    return Dict{{u"a"_s, id}, {u"m"_s, kind}, {u"n"_s, 1}, {u"s"_s, least}, {u"t"_s, most}};
}

// Cell definitions for the price table and the custom field, passed as checkField's fourth
// argument. The days cell allows 1 to 60, which the "days too many" row breaks with 61.
Dict cellDefinitions() {
    Dict defs;
    defs.set(u"min"_s, numberDefinition(u"min"_s, 3, 1, 100000));
    defs.set(u"max"_s, numberDefinition(u"max"_s, 3, 1, 100000));
    defs.set(u"pri"_s, numberDefinition(u"pri"_s, 2, 0, 100000));
    defs.set(u"days"_s, numberDefinition(u"days"_s, 3, 1, 60));
    defs.set(u"option"_s, Dict{{u"a"_s, u"option"_s}, {u"m"_s, 1}, {u"p"_s, 5}});
    defs.set(u"customname"_s, Dict{{u"a"_s, u"customname"_s}, {u"m"_s, 1}, {u"n"_s, 1}, {u"q"_s, 1}});
    defs.set(u"customvalue"_s, Dict{{u"a"_s, u"customvalue"_s}, {u"m"_s, 1}, {u"n"_s, 1}, {u"p"_s, 4}});
    return defs;
}

// One price tier with pri held as a double, so tiersAsNumbers can pass numbers where parsed JSON
// text would otherwise be checked.
Dict tier(int min, int max, double pri, int days) {
    return Dict{{u"min"_s, min}, {u"max"_s, max}, {u"pri"_s, pri}, {u"days"_s, days}};
}

} // namespace

class TestEditorValues : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // The seller picture folder inside home_. It ends in "/image/seller/", so file names are
    // appended to it directly.
    QString folder_;
    // Local pictures never reach the network or the picture table.
    Network network_;
    Database picConn_;
    // Created in initTestCase once the folder exists, and shared by every slot that stores or
    // resolves pictures.
    std::unique_ptr<PictureStore> store_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        folder_ = pictureFolder(home_.path(), u"seller"_s);
        QVERIFY(folder_.endsWith(u"/image/seller/"_s));
        writeFile(folder_ + u"A1.jpg"_s);
        writeFile(folder_ + u"B2.jpg"_s);
        // The store is built from the network, the unopened picture connection and the folder.
        store_ = std::make_unique<PictureStore>(PictureStore{network_, picConn_, folder_});
    }

    void kinds_data() {
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("kind");
        // As the rows show, 110 and 120 both give kind 1, 220 gives 2 and 320 gives 3. The codes 4
        // and 10 map to themselves, and 11 and 0 map to kind 0.
        QTest::newRow("one line") << 110 << 1;
        QTest::newRow("several lines") << 120 << 1;
        QTest::newRow("several choices") << 220 << 2;
        QTest::newRow("free text drop-down") << 320 << 3;
        QTest::newRow("pictures") << 4 << 4;
        QTest::newRow("custom") << 10 << 10;
        QTest::newRow("unknown") << 11 << 0;
        QTest::newRow("zero") << 0 << 0;
    }
    void kinds() {
        QFETCH(int, d);
        QFETCH(int, kind);
        QCOMPARE(int(controlKind(d)), kind);
    }

    void numbers() {
        QCOMPARE(numberValue(u"12"_s), Value(12));
        QCOMPARE(numberValue(u"168.16"_s), Value(168.16));
        QCOMPARE(numberValue(QString()), Value(0));
        QCOMPARE(numberValue(u"abc"_s), Value(0));
        // Leading blanks and trailing words are ignored, so " 7 days" gives the integer 7, which
        // JSON writes as "7". Text with no leading number gives 0.
        QCOMPARE(json::toJson(numberValue(u" 7 days"_s)), u"7"_s);
    }

    void newProductValues() {
        // A new custom value is a Dict with one empty key mapped to an empty string.
        QCOMPARE(json::toJson(newProductValue(u"custom"_s, {})), u"{\"\":\"\"}"_s);
        const Dict price = newProductValue(u"price"_s, {}).toDict();
        QCOMPARE(price.count(), 1);
        // A new price value holds a list of four tiers under the empty key, each tier with its
        // four cells empty.
        QCOMPARE(price.value(QString()).toList().count(), 4);
        QCOMPARE(json::toJson(price.value(QString()).toList().at(1)),
                 u"{\"min\":\"\",\"max\":\"\",\"pri\":\"\",\"days\":\"\"}"_s);
        QVERIFY(newProductValue(u"pic"_s, {}).isList());
        QVERIFY(newProductValue(u"attr"_s, {}).toDict().isEmpty());
        // The unit value takes its start value from the definition passed as the second argument.
        QCOMPARE(newProductValue(u"unit"_s, Dict{{u"z"_s, u"100000015"_s}}), Value(u"100000015"_s));
    }

    void picturesFromRecord_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("names");
        // The column holds a JSON array of file names. Each kept name comes back as the folder
        // path plus the name, in the given order.
        QTest::newRow("both exist") << u"[\"A1.jpg\",\"B2.jpg\"]"_s << QStringList{u"A1.jpg"_s, u"B2.jpg"_s};
        QTest::newRow("missing dropped") << u"[\"gone.jpg\",\"B2.jpg\"]"_s << QStringList{u"B2.jpg"_s};
        QTest::newRow("empty list") << u"[]"_s << QStringList{};
        QTest::newRow("empty column") << QString() << QStringList{};
        // Only bare names found in the folder are kept. The relative climb, the absolute path and
        // ".." all drop out, even though "../seller/A1.jpg" names an existing file.
        QTest::newRow("paths decide nothing")
            << u"[\"../seller/A1.jpg\",\"/etc/passwd\",\"..\",\"A1.jpg\"]"_s << QStringList{u"A1.jpg"_s};
    }
    void picturesFromRecord() {
        QFETCH(QString, column);
        QFETCH(QStringList, names);
        const List paths = valueFromRecord(u"pic"_s, Dict{{u"pic"_s, column}}, folder_).toList();
        QStringList expected;
        for (const QString& name : names)
            expected << folder_ + name;
        QStringList got;
        for (const Value& path : paths.items())
            got << path.toText();
        QCOMPARE(got, expected);
    }

    void freightFromRecord() {
        // With a template id in shiptemp, the value is "tempname:" plus the id, and the ship
        // column is not used.
        const Dict withTemplate{{u"shiptemp"_s, u"7001"_s}, {u"ship"_s, u"{\"ems\":{}}"_s}};
        QCOMPARE(valueFromRecord(u"shiptemp"_s, withTemplate, folder_), Value(u"tempname:7001"_s));
        // With an empty template, the ship column is used instead, trimmed of its surrounding
        // blanks.
        const Dict custom{{u"shiptemp"_s, QString()}, {u"ship"_s, u" {\"ems\":{}} "_s}};
        QCOMPARE(valueFromRecord(u"shiptemp"_s, custom, folder_), Value(u"{\"ems\":{}}"_s));
        // A price column that is not valid JSON reads as an empty Dict.
        QVERIFY(valueFromRecord(u"price"_s, Dict{{u"price"_s, u"not json"_s}}, folder_).toDict().isEmpty());
        QCOMPARE(valueFromRecord(u"name1"_s, Dict{{u"name1"_s, u"Watch"_s}}, folder_), Value(u"Watch"_s));
    }

    void columnsOfValues() {
        Dict columns;
        writeFieldColumns(u"shiptemp"_s, u"tempname:7001"_s, *store_, columns);
        QCOMPARE(json::toJson(columns), u"{\"shiptemp\":\"7001\"}"_s); // ship is left as it was
        columns.clear();
        // A JSON freight value is written to ship, and shiptemp is still set, to empty text, so
        // the template is cleared.
        writeFieldColumns(u"shiptemp"_s, u"{\"ems\":{\"type\":\"all_free\",\"discount\":0}}"_s, *store_,
                          columns);
        QCOMPARE(columns.text(u"ship"_s), u"{\"ems\":{\"type\":\"all_free\",\"discount\":0}}"_s);
        QCOMPARE(columns.text(u"shiptemp"_s), QString());
        QVERIFY(columns.contains(u"shiptemp"_s));

        columns.clear();
        // A custom Dict is written to its column as JSON text.
        writeFieldColumns(u"custom"_s, Dict{{u"Color"_s, u"Red"_s}}, *store_, columns);
        QCOMPARE(columns.text(u"custom"_s), u"{\"Color\":\"Red\"}"_s);
    }

    void picturesToNames() {
        // A picture chosen from elsewhere is copied in under its CRC-32 name;
        // one of the folder keeps its name; a missing one and a file that is
        // no picture are left out.
        QTemporaryDir outside;
        // The file lies outside the seller folder, has an upper-case extension and a space in its
        // name, and starts with the JPEG marker bytes, so it counts as a picture.
        const QString chosen = outside.path() + u"/My Photo.JPG"_s;
        const QByteArray jpeg("\xFF\xD8\xFF\xE0 outside picture");
        writeFile(chosen, jpeg);
        // The name ends in .jpg but the content is plain text, so the extension alone does not
        // make it a picture.
        const QString notPicture = outside.path() + u"/notes.jpg"_s;
        writeFile(notPicture, "plain text");
        Dict columns;
        writeFieldColumns(u"pic"_s,
                          List{QString(folder_ + u"B2.jpg"_s), chosen,
                               QString(outside.path() + u"/none.jpg"_s), notPicture},
                          *store_, columns);
        // Of the four references, only two names are written. count() is 2 and the entries are
        // read at positions 1 and 2, with the folder's own file first.
        const List names = json::parse(columns.text(u"pic"_s)).toList();
        QCOMPARE(names.count(), 2);
        QCOMPARE(names.at(1).toText(), u"B2.jpg"_s);
        const QString copied = names.at(2).toText();
        // The copy keeps the source's extension with its case and gets a bare name, and its bytes
        // match the source's.
        QVERIFY(copied.endsWith(u".JPG"_s));
        QVERIFY(isBarePictureName(copied));
        QFile copy(folder_ + copied);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), jpeg);
    }

    void storedNames_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("name");
        QTest::newRow("bare name") << u"A1.jpg"_s << u"A1.jpg"_s;
        // "%1" is filled with the folder path by arg() in storedNames, so these rows test
        // references both inside and outside the folder.
        QTest::newRow("full path in folder") << u"%1A1.jpg"_s << u"A1.jpg"_s;
        QTest::newRow("file address in folder") << u"file://%1B2.jpg"_s << u"B2.jpg"_s;
        QTest::newRow("missing bare name") << u"C3.jpg"_s << QString();
        QTest::newRow("parent folder") << u".."_s << QString();
        // This path starts with the folder but climbs out through "..", so no name is returned.
        QTest::newRow("climbing out of the folder") << u"%1../other/A1.jpg"_s << QString();
        QTest::newRow("file address elsewhere") << u"file:///nowhere/A1.jpg"_s << QString();
    }
    void storedNames() {
        QFETCH(QString, reference);
        QFETCH(QString, name);
        // With LocalFiles::Allowed, paths and file addresses inside the folder resolve to bare
        // names; any reference that does not resolve gives an empty name.
        QCOMPARE(storePicture(*store_, reference.arg(folder_), false, 0, LocalFiles::Allowed), name);
    }

    void htmlPictures() {
        const QString stored =
            u"<p>x</p><img src=\"A1.jpg\" width=\"10\"><img src=''><img src=\"http://x/y.jpg\">"_s;
        // Showing turns a stored bare name into a full folder path, drops the tag with an empty
        // src and leaves the web picture unchanged.
        const QString shown = showHtmlPictures(stored, folder_);
        QCOMPARE(shown, u"<p>x</p><img src=\""_s + folder_ +
                            u"A1.jpg\" width=\"10\"><img src=\"http://x/y.jpg\">"_s);
        // Reading back gives the stored names again; a picture that cannot be
        // stored loses its tag, a web picture stays.
        const QString edited = shown + u"<img src=\"/nowhere/z.jpg\">"_s;
        // With LocalFiles::Refused, the full folder path produced by showing still maps back to
        // A1.jpg, while /nowhere/z.jpg does not.
        QCOMPARE(storeHtmlPictures(*store_, edited, false, LocalFiles::Refused, RemotePictures::Kept),
                 u"<p>x</p><img src=\"A1.jpg\" width=\"10\"><img src=\"http://x/y.jpg\">"_s);
        // A path written into a description is not shown from anywhere.
        QCOMPARE(showHtmlPictures(u"<img src=\"../../etc/a.jpg\">"_s, folder_),
                 u"<img src=\"../../etc/a.jpg\">"_s);
        // The relative path loses its only tag when stored, so the result is an empty string.
        QCOMPARE(storeHtmlPictures(*store_, u"<img src=\"../../etc/a.jpg\">"_s, false, LocalFiles::Refused,
                                   RemotePictures::Kept),
                 QString());
    }

    void checks_data() {
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("isErr");
        QTest::addColumn<QString>("info");
        // Each row gives the expected ok, isErr and message. The message comes back even when the
        // check passes, as the "a picture" and "template" rows show.
        QTest::newRow("no pictures") << u"pic"_s << u"[]"_s << false << true << u"请设置产品图片"_s;
        QTest::newRow("a picture") << u"pic"_s << u"[\"/a.jpg\"]"_s << true << false << u"请设置产品图片"_s;
        QTest::newRow("no freight") << u"shiptemp"_s << QString() << false << true << u"请设置运费"_s;
        QTest::newRow("template") << u"shiptemp"_s << u"tempname:1"_s << true << false << u"请设置运费"_s;
        const QString tiersMessage =
            u"区间的起始值从1开始，同一区间的最大量必须大于最小量，下一个区间的最小量必须大于上一个区间的最大量"_s;
        QTest::newRow("good prices") << u"price"_s
                                     << u"{\"\":[{\"min\":1,\"max\":5,\"pri\":9.5,\"days\":7}]}"_s << true
                                     << false << tiersMessage;
        // The first tier must start at 1, so a min of 2 fails as an error.
        QTest::newRow("first tier from 2")
            << u"price"_s << u"{\"\":[{\"min\":2,\"max\":5,\"pri\":9.5,\"days\":7}]}"_s << false << true
            << tiersMessage;
        // The tiers are in order, but 61 days is beyond the days cell's most of 60. This fails
        // with isErr false and keeps the tier message.
        QTest::newRow("tiers fine, days too many")
            << u"price"_s << u"{\"\":[{\"min\":1,\"max\":5,\"pri\":9.5,\"days\":61}]}"_s << false << false
            << tiersMessage;
        // The option name "Colour" fails the option cell definition, again as a failure that is
        // not an error.
        QTest::newRow("option name too long")
            << u"price"_s << u"{\"Colour\":[{\"min\":1,\"max\":5,\"pri\":9.5,\"days\":7}]}"_s << false
            << false << tiersMessage;
        // Custom rows come back with an empty message and isErr true, even when the check passes.
        QTest::newRow("custom fine") << u"custom"_s << u"{\"Size\":\"XL\"}"_s << true << true << QString();
        // "Large" fails the custom value definition where "XL" passes; in the next row, a Chinese
        // name fails the custom name definition.
        QTest::newRow("custom value too long")
            << u"custom"_s << u"{\"Size\":\"Large\"}"_s << false << true << QString();
        QTest::newRow("custom name in Chinese")
            << u"custom"_s << u"{\"尺码\":\"XL\"}"_s << false << true << QString();
    }
    void checks() {
        QFETCH(QString, fieldId);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        QFETCH(bool, isErr);
        QFETCH(QString, info);
        // Text starting with "{" or "[" is parsed as JSON so the checks receive Dicts and Lists.
        // Anything else, including the empty freight, stays plain text.
        const Value v = value.startsWith(u'{') || value.startsWith(u'[') ? json::parse(value) : Value(value);
        // The field definition is empty, so only the cell definitions drive these checks.
        const FieldCheck check = checkField(fieldId, v, Dict(), cellDefinitions());
        QCOMPARE(check.ok, ok);
        QCOMPARE(check.isErr, isErr);
        QCOMPARE(check.info, info);
    }

    void plainFieldCheck() {
        const Dict weight = numberDefinition(u"weight"_s, 2, 1, 500);
        // "600" is above the weight's most of 500 and fails as an error. An empty value then gives
        // the empty-field message, and "2.5", within 1 to 500, passes.
        FieldCheck check = checkField(u"weight"_s, u"600"_s, weight, {});
        QVERIFY(!check.ok);
        QVERIFY(check.isErr);
        QCOMPARE(check.info, u"不能大于500"_s);
        check = checkField(u"weight"_s, QString(), weight, {});
        QCOMPARE(check.info, u"不能为空"_s);
        check = checkField(u"weight"_s, u"2.5"_s, weight, {});
        QVERIFY(check.ok);
        QVERIFY(!check.isErr);
    }

    void tiersAsNumbers() {
        // The price control gives tiers of numbers; they are checked as texts.
        const Dict table{{QString(), List{tier(1, 5, 168.16, 14), tier(6, 15, 152.37, 20)}}};
        QVERIFY(checkField(u"price"_s, table, {}, cellDefinitions()).ok);
    }
};

// The value helpers need no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestEditorValues)
#include "tst_editorvalues.moc"
