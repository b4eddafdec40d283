/*
 * Checks the configuration documents bundled in config/. initTestCase finds the folder and parses
 * the five documents once into Dict members, which every later test reads. The tests then check
 * the following: each document parses as a strict JSON object; every field id named by the
 * settings and site lists has a definition; definitions carry well-formed kinds, options and
 * defaults; fixed limits hold; and the button captions, grid columns, site lists, back-office
 * entries and carriers have the expected shape and order.
 */
#include "common/json.h"
#include "startup/fieldrules.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

// The bundled configuration documents in config/: they must parse, and every
// field id one document names must be defined in the field definitions.
class TestConfigDocs : public QObject {
    Q_OBJECT

private:
    QString folder_;
    Dict fields_, settings_, carriers_, backoffice_, sites_;

    // Gives an empty text when the file cannot be opened; documentsAreStrictJsonObjects then fails
    // for that document rather than this helper.
    QString read(const QString& name) {
        QFile file(folder_ + name);
        if (!file.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(file.readAll());
    }

    // Turns each item of a list value into its text, keeping list order.
    static QStringList textList(const Value& value) {
        QStringList out;
        for (const Value& item : value.toList().items())
            out.append(item.toText());
        return out;
    }

    // Every field id the documents name, with where it is named.
    QList<std::pair<QString, QString>> namedFieldIds() const {
        QList<std::pair<QString, QString>> out;
        for (const QString& key : settings_.value(u"b"_s).toDict().keys())
            out.append({key, u"grid columns \"b\""_s});
        for (const QString& list : {u"c"_s, u"f"_s, u"g"_s, u"a"_s}) {
            for (const QString& id : textList(settings_.value(list)))
                out.append({id, u"settings list \""_s + list + u'"'});
        }
        // Indirection: settings "id" holds the name of another settings key, and that key's value
        // is the complete field list.
        const QString recordList = settings_.text(u"id"_s);
        for (const QString& id : textList(settings_.value(recordList)))
            out.append({id, u"complete field list"_s});
        for (const QString& site : sites_.keys()) {
            for (const QString& id : textList(settings_.value(site)))
                out.append({id, u"collect list of "_s + site});
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        const QByteArray testData = qgetenv("VELMORA_TEST_DATA");
        // With VELMORA_TEST_DATA set, config is taken two levels above the test data folder;
        // otherwise it is the folder QFINDTESTDATA finds for fields.json.
        folder_ = testData.isEmpty() ? QFileInfo(QFINDTESTDATA("../../config/fields.json")).absolutePath()
                                     : QString::fromLocal8Bit(testData) + u"/../../config"_s;
        // cleanPath folds the ".." steps away, and the trailing slash lets read() append a bare
        // file name.
        folder_ = QDir::cleanPath(folder_) + u'/';
        QVERIFY2(QFile::exists(folder_ + u"fields.json"_s), qPrintable(folder_));

        fields_ = json::parseDict(read(u"fields.json"_s));
        settings_ = json::parseDict(read(u"settings.json"_s));
        carriers_ = json::parseDict(read(u"carriers.json"_s));
        backoffice_ = json::parseDict(read(u"backoffice.json"_s));
        sites_ = json::parseDict(read(u"sites.json"_s));
    }

    void documentsAreStrictJsonObjects_data() {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"fields.json", "settings.json", "carriers.json", "backoffice.json", "sites.json"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void documentsAreStrictJsonObjects() {
        QFETCH(QString, name);
        const QString text = read(name);
        QJsonParseError error;
        // Qt's own parser is the reference for strict JSON; any parse error or a non-object top
        // level fails the row.
        const QJsonDocument strict = QJsonDocument::fromJson(text.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(strict.isObject());

        const Value ours = json::parse(text);
        QVERIFY(ours.isDict());
        QVERIFY(!ours.toDict().isEmpty());
        // The project parser must agree with Qt's on the number of top-level entries, so both see
        // the same document.
        QCOMPARE(ours.toDict().count(), qsizetype(strict.object().count()));
    }

    void everyNamedFieldIsDefined() {
        const auto named = namedFieldIds();
        // Guards against the lists being empty or unreadable, which would let the loop below pass
        // without checking anything.
        QVERIFY(named.count() > 100);
        for (const auto& [id, where] : named)
            QVERIFY2(fields_.value(id).isDict(),
                     qPrintable(id + u" named in "_s + where + u" has no definition"_s));
    }

    void recordColumnsAndSubFieldsAreDefined() {
        const QStringList ids = {u"id"_s, u"name1"_s, u"pic"_s, u"k1"_s, u"k2"_s, u"k3"_s, u"cate"_s,
                                 u"attr"_s, u"custom"_s, u"group1"_s, u"summary"_s, u"des"_s, u"unit"_s,
                                 u"salemethod"_s, u"lotnum"_s, u"weight"_s, u"customweight"_s, u"basenum"_s,
                                 u"pernum"_s, u"addweight"_s, u"length"_s, u"width"_s, u"height"_s,
                                 u"price"_s, u"ship"_s, u"shiptemp"_s, u"avail"_s, u"uploadstatus"_s,
                                 u"checkstatus"_s, u"pid"_s, u"url"_s, u"err"_s,
                                 // sub-fields
                                 u"customname"_s, u"customvalue"_s, u"min"_s, u"max"_s, u"pri"_s, u"days"_s,
                                 u"option"_s, u"catetext"_s, u"groupvalue"_s, u"pictype"_s};
        for (const QString& id : ids)
            QVERIFY2(fields_.value(id).isDict(), qPrintable(id));
    }

    void definitionsAreWellFormed() {
        // The only values allowed for a definition's "d" entry.
        const QSet<int> kinds = {110, 120, 210, 220, 310, 320, 4, 5, 6, 7, 8, 9, 10};
        for (qsizetype i = 0; i < fields_.count(); ++i) {
            const QString id = fields_.keyAt(i);
            const Dict& definition = fields_.valueAt(i).toDict();
            // Each definition repeats its own id under "a" and has a non-empty "c".
            QVERIFY2(definition.text(u"a"_s) == id, qPrintable(id));
            QVERIFY2(!definition.text(u"c"_s).isEmpty(), qPrintable(id));
            QVERIFY2(kinds.contains(definition.value(u"d"_s).toInt()), qPrintable(id));

            // Choice controls need options: inline or from the databases.
            const int kind = definition.value(u"d"_s).toInt();
            const int source = definition.value(u"u"_s).toInt();
            // For these four kinds, options must come from an inline "bb" dict or from a "u"
            // source of 1 or 2.
            if (kind == 210 || kind == 220 || kind == 310 || kind == 320)
                QVERIFY2(definition.value(u"bb"_s).isDict() || source == 1 || source == 2, qPrintable(id));

            // A required field's default must itself pass its rules.
            if (definition.value(u"n"_s).toInt() == 1 && !definition.text(u"z"_s).isEmpty()) {
                QString z = definition.text(u"z"_s);
                QVERIFY2(checkValue(z, definition).isEmpty(), qPrintable(id));
                // Normalising the default must leave it unchanged, so a stored default never
                // differs from what the editor would keep.
                QCOMPARE(normalizeValue(z, definition), definition.text(u"z"_s));
            }
        }
    }

    void postedFieldsHaveFormNames() {
        // Fields the upload posts or the download reads by their form-field
        // name; attributes, pictures and freight have their own ways.
        const QSet<QString> ownWays = {u"attr"_s,         u"custom"_s,      u"ship"_s,
                                       u"uploadstatus"_s, u"checkstatus"_s, u"pid"_s};
        // The ids checked are settings lists "g" and "a" plus the five sub-fields; each one not in
        // ownWays must have a non-empty form name "b".
        QStringList ids = textList(settings_.value(u"g"_s)) + textList(settings_.value(u"a"_s));
        ids << u"catetext"_s << u"groupvalue"_s << u"pictype"_s << u"customname"_s << u"customvalue"_s;
        for (const QString& id : ids) {
            if (!ownWays.contains(id))
                QVERIFY2(!fields_.value(id).toDict().text(u"b"_s).isEmpty(), qPrintable(id));
        }
    }

    void limits() {
        const auto number = [this](const QString& id, const QString& key) {
            return fields_.value(id).toDict().value(key).toInt();
        };
        // Exact values: name1 "p" is 128, pic "f" is 6, custom "f" is 10 and price "f" is 4. The
        // settings picsize is 204800.
        QCOMPARE(number(u"name1"_s, u"p"_s), 128);
        QCOMPARE(number(u"pic"_s, u"f"_s), 6);
        QCOMPARE(number(u"custom"_s, u"f"_s), 10);
        QCOMPARE(number(u"price"_s, u"f"_s), 4);
        QCOMPARE(settings_.value(u"picsize"_s).toInt(), 204800);
        // The collectors' price template goes up to 500 pieces.
        QVERIFY(number(u"max"_s, u"t"_s) >= 500);
    }

    // Weights in kilograms are kept to the gram wherever a value is
    // normalised and checked (collect, editor, batch, import).
    void weightsKeepGrams_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("check");
        QTest::newRow("weight to the gram") << u"weight"_s << u"0.467"_s << u"0.467"_s << QString();
        QTest::newRow("weight, one gram") << u"weight"_s << u"0.001"_s << u"0.001"_s << QString();
        // 0.0004 is below the smallest gram step, so normalising raises it to 0.001 and checkValue
        // reports the minimum.
        QTest::newRow("weight below a gram") << u"weight"_s << u"0.0004"_s << u"0.001"_s << u"不能小于0.001"_s;
        // Values are kept to three decimals: 1.2345 becomes 1.234.
        QTest::newRow("weight, a tenth of a gram rounded") << u"weight"_s << u"1.2345"_s << u"1.234"_s << QString();
        QTest::newRow("added weight to the gram") << u"addweight"_s << u"0.125"_s << u"0.125"_s << QString();
    }

    void weightsKeepGrams() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, check);
        const Dict& definition = fields_.value(field).toDict();
        // A separate copy is passed to normalizeValue, while checkValue is given the original
        // typed text.
        QString text = typed;
        QCOMPARE(normalizeValue(text, definition), kept);
        QCOMPARE(checkValue(typed, definition), check);
    }

    void topButtons() {
        const List& fun = settings_.value(u"fun"_s).toList();
        QStringList captions;
        for (const Value& button : fun.items()) {
            const Dict& b = button.toDict();
            QVERIFY(!b.text(u"p"_s).isEmpty());
            QVERIFY(!b.text(u"s"_s).isEmpty());
            captions.append(b.text(u"t"_s));
        }
        // Captions are compared in order, so reordering the "fun" buttons fails this test; each
        // button also needs non-empty "p" and "s".
        QCOMPARE(captions, QStringList({u"账户管理"_s, u"切换账户"_s, u"Velmora后台"_s, u"批量修改"_s,
                                        u"采集搬家"_s, u"更新数据"_s, u"下载产品"_s, u"上传产品"_s}));
    }

    void gridColumnOrder() {
        const std::vector<QString>& columns = settings_.value(u"b"_s).toDict().keys();
        // At least four columns are needed, because the fourth-from-last index is read below.
        QVERIFY(columns.size() >= 4);
        // Column order is the key order of the "b" dict: pic comes first, url is second to last
        // and id is last.
        QCOMPARE(columns.front(), u"pic"_s);
        QCOMPARE(columns[columns.size() - 1], u"id"_s);
        QCOMPARE(columns[columns.size() - 2], u"url"_s);
        // The fourth column from the end opens the back office on this text.
        const QString fourth = columns[columns.size() - 4];
        // The options of that column's field must contain the exact text compared below.
        const Dict& options = fields_.value(fourth).toDict().value(u"bb"_s).toDict();
        bool found = false;
        for (qsizetype i = 0; i < options.count(); ++i)
            found = found || options.valueAt(i).toText() == u"点击查看失败原因"_s;
        QVERIFY2(found, qPrintable(fourth));
    }

    void completeRecordOrder() {
        const QStringList record = textList(settings_.value(settings_.text(u"id"_s)));
        QVERIFY(!record.isEmpty());
        // The record list's name must not also be a site key, since namedFieldIds reads site keys
        // as list names too.
        QVERIFY(!sites_.contains(settings_.text(u"id"_s)));
        QVERIFY(record.indexOf(u"name1"_s) < record.indexOf(u"keywords"_s));
        QVERIFY(record.indexOf(u"name1"_s) < record.indexOf(u"summary"_s));
        // The complete record lists name1 before keywords and summary, and shiptemp before ship.
        QVERIFY(record.indexOf(u"shiptemp"_s) < record.indexOf(u"ship"_s));
    }

    void sitesAndCollectLists() {
        const QStringList expected = {u"taobao"_s, u"tmall"_s,  u"alibaba"_s,  u"alibabacom"_s, u"aliexpress"_s,
                                      u"ebay"_s,   u"dhgate"_s, u"tradetang"_s};
        // Both the site keys and their order must match exactly.
        QCOMPARE(QStringList(sites_.keys().begin(), sites_.keys().end()), expected);
        for (const QString& site : expected) {
            QVERIFY2(!sites_.value(site).toDict().text(u"t"_s).isEmpty(), qPrintable(site));
            QVERIFY2(!textList(settings_.value(site)).isEmpty(), qPrintable(site));
        }
        for (const QString& site : {u"alibaba"_s, u"aliexpress"_s}) {
            const QStringList list = textList(settings_.value(site));
            // For these two sites, keywords is collected before group1.
            QVERIFY(list.indexOf(u"keywords"_s) < list.indexOf(u"group1"_s));
        }
    }

    void backOfficeEntries() {
        for (const QString& key : {u"a"_s, u"b"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s, u"j"_s, u"k"_s}) {
            const Dict& entry = backoffice_.value(key).toDict();
            // Each of these nine entries has a URL starting with the {bohost}/ placeholder.
            QVERIFY2(entry.text(u"url"_s).startsWith(u"{bohost}/"_s), qPrintable(key));
        }
        for (const QString& key : {u"a"_s, u"e"_s, u"f"_s, u"h"_s, u"i"_s}) {
            const Value& dic = backoffice_.value(key).toDict().value(u"dic"_s);
            QVERIFY2(dic.isText(), qPrintable(key));
            // "dic" is itself JSON text held inside the document, and it must parse to a non-empty
            // dict.
            QVERIFY2(!json::parseDict(dic.toText()).isEmpty(), qPrintable(key));
        }
    }

    void carriersAndDefaultFreight() {
        QVERIFY(carriers_.count() >= 5);
        int withoutDiscount = 0;
        for (qsizetype i = 0; i < carriers_.count(); ++i) {
            const QString code = carriers_.keyAt(i);
            const Dict& carrier = carriers_.valueAt(i).toDict();
            // Carrier codes are lower case, which the freight keys below must match exactly.
            QCOMPARE(code, code.toLower());
            QVERIFY(!carrier.text(u"title"_s).isEmpty());
            QVERIFY(!carrier.text(u"select"_s).isEmpty());
            QVERIFY(!carrier.text(u"type"_s).isEmpty());
            if (!carrier.contains(u"discount"_s)) ++withoutDiscount;
        }
        // At least one carrier has no "discount" entry.
        QVERIFY(withoutDiscount > 0);

        // The default of the ship field is JSON text: a dict keyed by carrier code, each entry
        // with a type of all_standard or all_free.
        const Dict freight = json::parseDict(fields_.value(u"ship"_s).toDict().text(u"z"_s));
        QVERIFY(!freight.isEmpty());
        for (qsizetype i = 0; i < freight.count(); ++i) {
            QVERIFY(carriers_.contains(freight.keyAt(i)));
            const QString type = freight.valueAt(i).toDict().text(u"type"_s);
            QVERIFY(type == u"all_standard"_s || type == u"all_free"_s);
        }
    }
};

QTEST_APPLESS_MAIN(TestConfigDocs)
#include "tst_configdocs.moc"
