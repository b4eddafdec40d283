/*
 * Tests batch editing in two layers. The first layer is the pure text and number edit functions,
 * driven by data tables. The second is whole batches run through applyBatch against a product
 * database fixture. Each whole-batch test checks the stored columns and the uploadstatus column,
 * the messages the interaction shows, how often the grid hooks ran, and which ids reached the
 * upload callback. Answers to the success prompt must be queued on fx->ui before applying. init
 * builds the fixture only for tests that touch the database.
 */
#include "batch/batchedit.h"
#include "productlist/gridfixture.h"
#include "startup/command.h"
#include "storage/productslices.h"
#include "storage/queries.h"
#include "support/scriptedinteraction.h"

#include <QTest>

#include <limits>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(velmora::NumberEdit)

namespace {

// Counts refreshBasedic and loadData calls. uploadAnswer can then require exactly one of each
// after a batch, and picturesDoNothing can require no reload when nothing was applied.
struct CountingGrid final : GridHooks {
    int refreshed = 0;
    int loaded = 0;
    void clearFilter() override {}
    void refreshBasedic() override { ++refreshed; }
    void loadData() override { ++loaded; }
};

// Field definitions used by the edit-function tables. Going by the numberEdit rows, decimalNumber
// clamps into 0.01..500 and keeps two places, wholeNumber rounds to whole numbers with 1 as the
// floor, and kilograms keeps three places.
const Dict plainText{{u"m"_s, 1}};
const Dict wholeNumber{{u"m"_s, 3}, {u"s"_s, 1}, {u"t"_s, 1000}};
const Dict decimalNumber{{u"m"_s, 2}, {u"s"_s, 0.01}, {u"t"_s, 500}};
const Dict kilograms{{u"m"_s, 2}, {u"places"_s, 3}, {u"s"_s, 0.001}, {u"t"_s, 500}};

// Two options with four tiers each. Price edits must touch every "pri" and leave min, max and days
// alone. For example, red's last tier at 7.5 becomes 15 when doubled.
const QString twoOptions =
    u"{\"red\":[{\"min\":1,\"max\":9,\"pri\":10,\"days\":3},{\"min\":10,\"max\":19,\"pri\":9,\"days\":3},"
    "{\"min\":20,\"max\":29,\"pri\":8,\"days\":4},{\"min\":30,\"max\":39,\"pri\":7.5,\"days\":5}],"
    "\"blue\":[{\"min\":1,\"max\":9,\"pri\":11,\"days\":3},{\"min\":10,\"max\":19,\"pri\":10,\"days\":3},"
    "{\"min\":20,\"max\":29,\"pri\":9,\"days\":4},{\"min\":30,\"max\":39,\"pri\":8,\"days\":5}]}"_s;

} // namespace

class TestBatchEdit : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GridFixture> fx;
    CountingGrid grid;
    RecordingProgress progress;
    // Ids handed to the upload callback by applyBatch. It stays empty when no upload was offered
    // or the answer was No.
    QList<qint64> uploaded;

    // Wraps the fixture's session and scripted UI in a CommandContext. The lambda stands in for
    // the real upload step and only records the chosen ids.
    BatchResult apply(const BatchEdit& edit, const QList<qint64>& ids) {
        CommandContext cx{fx->session, fx->ui, progress, grid};
        return applyBatch(cx, edit, ids, [this](CommandContext&, const QList<qint64>& chosen) { uploaded = chosen; });
    }
    // Reads the stored row back, so assertions see what was written rather than what applyBatch
    // returned.
    Dict product(qint64 id) {
        RecordSet rs = productById(fx->session.prodConn, id);
        return readRecord(rs);
    }
    // Expected text of the prompt shown after a successful batch. The prompt asks a question, so
    // tests that check it queue an answer first.
    QString successText(const QString& title) const {
        return title + u"批量修改成功！\r\n\r\n请重新上传这些产品才能同步更新到后台。\r\n\r\n是否现在上传？"_s;
    }

private Q_SLOTS:
    // Members outlive a single test function, so the hook counters and recorded ids are reset
    // here.
    void init() {
        grid = CountingGrid();
        uploaded.clear();
        // The edits of one value need no program folder.
        const QByteArray test = QTest::currentTestFunction();
        // The pure function tests return before creating the fixture. fx stays null for them, and
        // cleanup's reset does nothing.
        if (test == "textEdit" || test == "numberEdit" || test == "tickedIds") return;
        fx = std::make_unique<GridFixture>();
        QVERIFY(fx->ready);
    }
    void cleanup() { fx.reset(); }

    // Each row gives the five text boxes in the order start, end, find, replace, new. An empty
    // entry means the box was left blank.
    void textEdit_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("boxes"); // start, end, find, replace, new
        QTest::addColumn<Dict>("definition");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start and end") << u"abc"_s << QStringList{u"New "_s, u"!"_s, {}, {}, {}} << plainText
                                       << u"New abc!"_s;
        // "red" matches both "Red" and "red", and each match becomes "blue".
        QTest::newRow("find ignores case") << u"Red shoes, red box"_s << QStringList{{}, {}, u"red"_s, u"blue"_s, {}}
                                           << plainText << u"blue shoes, blue box"_s;
        // A find text made only of blanks is ignored. Blank start and end texts are still added:
        // "a b" becomes " a b  ".
        QTest::newRow("find of blanks ignored, blank ends added")
            << u"a b"_s << QStringList{u" "_s, u"  "_s, u"   "_s, u"x"_s, {}} << plainText << u" a b  "_s;
        // A non-blank new text replaces the whole value, and the other four boxes have no effect.
        QTest::newRow("new text wins") << u"old"_s << QStringList{u"S"_s, u"E"_s, u"old"_s, u"x"_s, u"fresh"_s}
                                       << plainText << u"fresh"_s;
        QTest::newRow("blank new text ignored") << u"old"_s << QStringList{{}, {}, {}, {}, u"  "_s} << plainText
                                                << u"old"_s;
        // With the replace box empty, each match of the find text is removed.
        QTest::newRow("deleting by an empty replacement") << u"cheap fake bag"_s
                                                          << QStringList{{}, {}, u"fake "_s, {}, {}} << plainText
                                                          << u"cheap bag"_s;
        // Going by the expected value, this definition drops "fake" and cuts to ten characters.
        // "fake bag long tail" loses "fake" to give " bag long tail", and the cut leaves " bag
        // long ".
        const Dict title{{u"m"_s, 1}, {u"p"_s, 10}, {u"r"_s, u"fake"_s}};
        QTest::newRow("field rules after the edit")
            << u"bag"_s << QStringList{u"fake "_s, u" long tail"_s, {}, {}, {}} << title << u" bag long "_s;
    }
    void textEdit() {
        QFETCH(QString, value);
        QFETCH(QStringList, boxes);
        QFETCH(Dict, definition);
        // The boxes map to TextEdit by position, so their order must match the column note above.
        const TextEdit edit{boxes[0], boxes[1], boxes[2], boxes[3], boxes[4]};
        QFETCH(QString, expected);
        QCOMPARE(applyTextEdit(value, definition, edit), expected);
    }

    // A non-zero operand takes precedence over the new value. The new value is used only when the
    // operand is 0, and with both at 0 the value is kept.
    void numberEdit_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("method");
        QTest::addColumn<float>("operand");
        QTest::addColumn<float>("newValue");
        QTest::addColumn<Dict>("definition");
        QTest::addColumn<QString>("expected");
        QTest::newRow("times 1.5") << u"10"_s << u"乘"_s << 1.5f << 0.f << decimalNumber << u"15"_s;
        QTest::newRow("operand 0 leaves it") << u"10"_s << u"乘"_s << 0.f << 0.f << decimalNumber << u"10"_s;
        QTest::newRow("new value") << u"10"_s << u"加"_s << 0.f << 8.f << decimalNumber << u"8"_s;
        QTest::newRow("operand wins over new value") << u"10"_s << u"加"_s << 2.f << 8.f << decimalNumber << u"12"_s;
        // 10 + 2.4 gives 12.4, which the whole-number definition rounds to 12.
        QTest::newRow("plus rounds to whole") << u"10"_s << u"加"_s << 2.4f << 0.f << wholeNumber << u"12"_s;
        // 3 - 5 gives -2, which is raised to the definition's floor of 1.
        QTest::newRow("minus below the bound") << u"3"_s << u"减"_s << 5.f << 0.f << wholeNumber << u"1"_s;
        // 10 / 3 gives 3.333…, kept to two places as 3.33.
        QTest::newRow("divide to two places") << u"10"_s << u"除"_s << 3.f << 0.f << decimalNumber << u"3.33"_s;
        // 400 × 2 gives 800, which is capped at 500.
        QTest::newRow("above the bound") << u"400"_s << u"乘"_s << 2.f << 0.f << decimalNumber << u"500"_s;
        QTest::newRow("not a number counts as 0") << u"n/a"_s << u"加"_s << 5.f << 0.f << wholeNumber << u"5"_s;
        QTest::newRow("kilograms plus five grams") << u"0.467"_s << u"加"_s << 0.005f << 0.f << kilograms << u"0.472"_s;
        // 0.467 × 1.1 gives 0.5137, kept to three places as 0.514. In the row above, 0.467 + 0.005
        // lands exactly on 0.472 despite float operands.
        QTest::newRow("kilograms times 1.1 to the gram") << u"0.467"_s << u"乘"_s << 1.1f << 0.f << kilograms << u"0.514"_s;
        QTest::newRow("kilograms new value") << u"0.5"_s << u"加"_s << 0.f << 0.123f << kilograms << u"0.123"_s;
        // A method text that numberMethod does not recognise yields an empty result instead of the
        // old value.
        QTest::newRow("unknown method empties") << u"10"_s << u"模"_s << 2.f << 0.f << plainText << QString();
    }
    void numberEdit() {
        QFETCH(QString, value);
        QFETCH(QString, method);
        QFETCH(float, operand);
        QFETCH(float, newValue);
        QFETCH(Dict, definition);
        const NumberEdit edit{numberMethod(method), operand, newValue};
        QFETCH(QString, expected);
        QCOMPARE(applyNumberEdit(value, definition, edit), expected);
    }

    // Doubling the price of two products must rewrite every tier of every option and set
    // uploadstatus to "1" on each row. The success prompt is shown once.
    void priceTiersOfEveryOption() {
        const QList<qint64> ids = fx->addProducts(u"tiers"_s, 2, Dict{{u"price"_s, twoOptions}});
        BatchEdit edit;
        edit.fieldId = u"pri"_s;
        edit.number = NumberEdit{u"*"_s, 2.f, 0.f};
        // Answers the success prompt with No, so no upload is requested.
        fx->ui.answers.enqueue(Interaction::Answer::No);
        const BatchResult result = apply(edit, ids);
        QVERIFY(result.applied);
        QCOMPARE(result.changed, 2);
        QCOMPARE(fx->ui.shown, QStringList{successText(u"单价"_s)});
        const Dict expected = json::parseDict(
            u"{\"red\":[{\"min\":1,\"max\":9,\"pri\":20,\"days\":3},{\"min\":10,\"max\":19,\"pri\":18,\"days\":3},"
            "{\"min\":20,\"max\":29,\"pri\":16,\"days\":4},{\"min\":30,\"max\":39,\"pri\":15,\"days\":5}],"
            "\"blue\":[{\"min\":1,\"max\":9,\"pri\":22,\"days\":3},{\"min\":10,\"max\":19,\"pri\":20,\"days\":3},"
            "{\"min\":20,\"max\":29,\"pri\":18,\"days\":4},{\"min\":30,\"max\":39,\"pri\":16,\"days\":5}]}"_s);
        for (qint64 id : ids) {
            const Dict row = product(id);
            QCOMPARE(json::parseDict(row.text(u"price"_s)), expected);
            QCOMPARE(row.text(u"uploadstatus"_s), u"1"_s);
        }
    }

    // With operand 0, the new value 12 sets days on every tier of both options. The tier count
    // stays at four.
    void daysKeepPrices() {
        const QList<qint64> ids = fx->addProducts(u"days"_s, 1, Dict{{u"price"_s, twoOptions}});
        BatchEdit edit;
        edit.fieldId = u"days"_s;
        edit.number = NumberEdit{u"+"_s, 0.f, 12.f};
        QVERIFY(apply(edit, ids).applied);
        const Dict table = json::parseDict(product(ids[0]).text(u"price"_s));
        for (const QString& option : {u"red"_s, u"blue"_s}) {
            const List& tiers = table.value(option).toList();
            QCOMPARE(tiers.count(), 4);
            for (const Value& tier : tiers.items())
                QCOMPARE(tier.toDict().value(u"days"_s), Value(12));
        }
        QCOMPARE(table.value(u"red"_s).toList().at(4).toDict().value(u"pri"_s), Value(7.5));
    }

    // The chosen attributes merge into the stored object: s2 is overwritten, s4 is added, and s1
    // is kept. s3, chosen with an empty value, does not appear in the result.
    void attributesMerged() {
        const QList<qint64> ids = fx->addProducts(u"attr"_s, 2, Dict{{u"attr"_s, u"{\"s1\":\"a\",\"s2\":\"b\"}"_s}});
        BatchEdit edit;
        edit.fieldId = u"attr"_s;
        edit.attributes = Dict{{u"s2"_s, u"new"_s}, {u"s3"_s, u""_s}, {u"s4"_s, u"added"_s}};
        QVERIFY(apply(edit, ids).applied);
        for (qint64 id : ids)
            QCOMPARE(json::parseDict(product(id).text(u"attr"_s)),
                     (Dict{{u"s1"_s, u"a"_s}, {u"s2"_s, u"new"_s}, {u"s4"_s, u"added"_s}}));
    }

    // A row that does not read as an object is left exactly as it was, the
    // others still take the edit.
    void unreadableRowsLeftAlone_data() {
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<QString>("column");
        QTest::newRow("price") << u"pri"_s << u"price"_s;
        QTest::newRow("attributes") << u"attr"_s << u"attr"_s;
    }
    // The bad row starts with uploadstatus "2". It must keep both its column and that status,
    // while the readable row is edited and set to "1". The first message reports the count of
    // unreadable rows.
    void unreadableRowsLeftAlone() {
        QFETCH(QString, fieldId);
        QFETCH(QString, column);
        // Truncated JSON that does not parse as an object.
        const QString broken = u"{\"red\":[{\"pri\":10"_s;
        const qint64 bad = fx->addProducts(u"broken"_s, 1, Dict{{column, broken}, {u"uploadstatus"_s, u"2"_s}})[0];
        const qint64 good = fx->addProducts(u"fine"_s, 1, Dict{{u"price"_s, twoOptions}})[0];
        BatchEdit edit;
        edit.fieldId = fieldId;
        edit.number = NumberEdit{u"+"_s, 1.f, 0.f};
        // Both a number edit and attributes are set, so the same edit serves the price row and the
        // attribute row.
        edit.attributes = Dict{{u"s1"_s, u"x"_s}};
        const BatchResult result = apply(edit, {bad, good});
        QCOMPARE(result.unreadable, 1);
        QCOMPARE(result.changed, 1);
        QCOMPARE(product(bad).text(column), broken);
        QCOMPARE(product(bad).text(u"uploadstatus"_s), u"2"_s);
        QCOMPARE(product(good).text(u"uploadstatus"_s), u"1"_s);
        QCOMPARE(fx->ui.shown.first(), u"1个产品的价格或属性无法读取，未作修改。"_s);
    }

    // Chosen values are stored exactly as given. An empty choice, or a choice equal to the stored
    // value, writes nothing and leaves uploadstatus at "0".
    void choicesAndCategory_data() {
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("status");
        QTest::newRow("category") << u"cate"_s << u"200000001"_s << u"200000001"_s << u"1"_s;
        QTest::newRow("unit") << u"unit"_s << u"100000015"_s << u"100000015"_s << u"1"_s;
        QTest::newRow("group by name") << u"group1"_s << u"Shoes"_s << u"Shoes"_s << u"1"_s;
        // Nothing changed: not marked changed either.
        QTest::newRow("no choice keeps the value") << u"unit"_s << QString() << u"100000000"_s << u"0"_s;
        QTest::newRow("the same choice") << u"group1"_s << u"Bags"_s << u"Bags"_s << u"0"_s;
    }
    void choicesAndCategory() {
        QFETCH(QString, fieldId);
        QFETCH(QString, choice);
        const qint64 id = fx->addProducts(u"choice"_s, 1,
                                          Dict{{u"cate"_s, u"5"_s}, {u"unit"_s, u"100000000"_s},
                                               {u"group1"_s, u"Bags"_s}, {u"uploadstatus"_s, u"0"_s}})[0];
        BatchEdit edit;
        edit.fieldId = fieldId;
        edit.choice = choice;
        QVERIFY(apply(edit, {id}).applied);
        QFETCH(QString, expected);
        QFETCH(QString, status);
        QCOMPARE(product(id).text(fieldId), expected);
        QCOMPARE(product(id).text(u"uploadstatus"_s), status);
    }

    // Going by the expected names, addProducts numbers its products from 1. The start text is
    // prefixed to each name.
    void textFieldOfManyProducts() {
        const QList<qint64> ids = fx->addProducts(u"shoe"_s, 3);
        BatchEdit edit;
        edit.fieldId = u"name1"_s;
        edit.text.starttext = u"New "_s;
        QVERIFY(apply(edit, ids).applied);
        QCOMPARE(product(ids[2]).text(u"name1"_s), u"New shoe 3"_s);
        QCOMPARE(product(ids[0]).text(u"name1"_s), u"New shoe 1"_s);
    }

    // More ticked products than are read at a time: each is edited once, and
    // an unreadable one in a later slice is still left alone and counted.
    void manyProductsAcrossSlices() {
        // The many inserts share one transaction, which is committed before the edit reads the
        // rows.
        fx->session.prodConn.beginTransaction();
        // Two full slices plus 45, so at least one slice is only partly filled.
        QList<qint64> ids = fx->addProducts(u"many"_s, int(productsPerSlice) * 2 + 45,
                                            Dict{{u"price"_s, twoOptions}, {u"uploadstatus"_s, u"2"_s}});
        const qint64 broken = fx->addProducts(u"broken"_s, 1, Dict{{u"price"_s, u"{\"red\":["_s}})[0];
        fx->session.prodConn.commit();
        ids.append(broken);
        // Reversing puts the broken product first and the ids in descending order. The upload
        // callback must then receive the changed ids in this same order.
        std::reverse(ids.begin(), ids.end());
        BatchEdit edit;
        edit.fieldId = u"pri"_s;
        edit.number = NumberEdit{u"+"_s, 1.f, 0.f};
        const BatchResult result = apply(edit, ids);
        QVERIFY(result.applied);
        QCOMPARE(result.changed, int(ids.size()) - 1);
        QCOMPARE(result.unreadable, 1);
        // Only the changed products are offered for upload.
        QList<qint64> changed = ids;
        changed.removeOne(broken);
        QCOMPARE(uploaded, changed);
        // Every product except the broken one started from the same table with the same edit, so
        // they must all end with the same text.
        const QString edited = product(ids.last()).text(u"price"_s);
        QVERIFY(edited != twoOptions);
        for (qint64 id : ids) {
            const Dict row = product(id);
            if (id == broken) {
                QCOMPARE(row.text(u"price"_s), u"{\"red\":["_s);
            } else {
                QCOMPARE(row.text(u"price"_s), edited);
                QCOMPARE(row.text(u"uploadstatus"_s), u"1"_s);
            }
        }
    }

    // An edit that leaves every stored value as it is writes nothing, counts
    // nothing and offers no upload.
    void changesNothing_data() {
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("prices times 0") << u"pri"_s << twoOptions << u"没有产品的单价因此改变，未作修改。"_s;
        QTest::newRow("replace of a text not there") << u"name1"_s << u"same 1"_s
                                                     << u"没有产品的产品标题因此改变，未作修改。"_s;
        QTest::newRow("attributes already chosen") << u"attr"_s << u"{\"s1\":\"x\"}"_s
                                                   << u"没有产品的产品属性因此改变，未作修改。"_s;
    }
    // The edit carries every part at once, so each row's field takes its own part. Times 0 leaves
    // the price unchanged (operand 0). "blue" does not occur in "same 1". s1 is already "x".
    void changesNothing() {
        QFETCH(QString, fieldId);
        QFETCH(QString, value);
        // The price field has the id "pri" but is stored in the column "price". The other fields
        // use their id as the column name.
        const QString column = fieldId == u"pri"_s ? u"price"_s : fieldId;
        const qint64 id = fx->addProducts(u"same"_s, 1, Dict{{column, value}, {u"uploadstatus"_s, u"2"_s}})[0];
        BatchEdit edit;
        edit.fieldId = fieldId;
        edit.number = NumberEdit{u"*"_s, 0.f, 0.f};
        edit.text.findtext = u"blue"_s;
        edit.text.replacetext = u"green"_s;
        edit.attributes = Dict{{u"s1"_s, u"x"_s}};
        const BatchResult result = apply(edit, {id});
        QCOMPARE(result.changed, 0);
        QFETCH(QString, message);
        QCOMPARE(fx->ui.shown, QStringList{message});
        QCOMPARE(product(id).text(column), value);
        QCOMPARE(product(id).text(u"uploadstatus"_s), u"2"_s);
        QVERIFY(uploaded.isEmpty());
    }

    // Numbers that are no finite number, or beyond the field's range, are
    // refused before anything is written: 1.5 kg stays 1.5 kg.
    void numbersTheFieldCannotTake_data() {
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<NumberEdit>("number");
        QTest::addColumn<QString>("message");
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // An infinite or NaN result is refused with the field's "valid number" message before any
        // range check.
        QTest::newRow("weight times inf") << u"weight"_s << NumberEdit{u"*"_s, inf, 0.f} << u"“包装后重量”须为有效的数字"_s;
        QTest::newRow("weight set nan") << u"weight"_s << NumberEdit{u"+"_s, 0.f, nan} << u"“包装后重量”须为有效的数字"_s;
        QTest::newRow("weight set above 500") << u"weight"_s << NumberEdit{u"+"_s, 0.f, 501.f}
                                              << u"“包装后重量”须在0.001至500之间"_s;
        // Every tier minus 200000 falls below the 0.01 floor, so the whole edit is refused with
        // the range message.
        QTest::newRow("price less 200000") << u"pri"_s << NumberEdit{u"-"_s, 200000.f, 0.f}
                                           << u"“单价”须在0.01至100000之间"_s;
    }
    void numbersTheFieldCannotTake() {
        QFETCH(QString, fieldId);
        QFETCH(NumberEdit, number);
        const qint64 id = fx->addProducts(u"kg"_s, 1, Dict{{u"weight"_s, u"1.5"_s}, {u"price"_s, twoOptions}})[0];
        const Dict before = product(id);
        BatchEdit edit;
        edit.fieldId = fieldId;
        edit.number = number;
        const BatchResult result = apply(edit, {id});
        QVERIFY(!result.applied);
        QCOMPARE(result.changed, 0);
        QFETCH(QString, message);
        QCOMPARE(fx->ui.shown, QStringList{message});
        // The whole row is compared, so no column, including uploadstatus, may have changed.
        QCOMPARE(product(id), before);
    }

    // The picture field is not batch-editable. Nothing is applied, no message is shown, the grid
    // is not reloaded, and the status stays "0".
    void picturesDoNothing() {
        const qint64 id = fx->addProducts(u"pic"_s, 1, Dict{{u"uploadstatus"_s, u"0"_s}})[0];
        BatchEdit edit;
        edit.fieldId = u"pic"_s;
        QVERIFY(!apply(edit, {id}).applied);
        QVERIFY(fx->ui.shown.isEmpty());
        QCOMPARE(grid.loaded, 0);
        QCOMPARE(product(id).text(u"uploadstatus"_s), u"0"_s);
    }

    // Yes passes all edited ids to the upload callback. No passes none, but the grid is still
    // refreshed and reloaded once.
    void uploadAnswer_data() {
        QTest::addColumn<Interaction::Answer>("answer");
        QTest::addColumn<bool>("uploads");
        QTest::newRow("yes uploads") << Interaction::Answer::Yes << true;
        QTest::newRow("no still refreshes the grid") << Interaction::Answer::No << false;
    }
    void uploadAnswer() {
        QFETCH(Interaction::Answer, answer);
        const QList<qint64> ids = fx->addProducts(u"up"_s, 2);
        BatchEdit edit;
        edit.fieldId = u"weight"_s;
        // With operand 0, the new value 1.5 is set on every product; the row check reads it back
        // as "1.5".
        edit.number = NumberEdit{u"+"_s, 0.f, 1.5f};
        fx->ui.answers.enqueue(answer);
        QVERIFY(apply(edit, ids).applied);
        QCOMPARE(fx->ui.shown, QStringList{successText(u"包装后重量"_s)});
        QCOMPARE(product(ids[1]).text(u"weight"_s), u"1.5"_s);
        QFETCH(bool, uploads);
        QCOMPARE(uploaded, uploads ? ids : QList<qint64>());
        QCOMPARE(grid.refreshed, 1);
        QCOMPARE(grid.loaded, 1);
    }

    // A key that does not read as a number ("x") is dropped. The rest are expected in the order 7,
    // 3, not sorted.
    void tickedIds() {
        TickedProducts ticked;
        for (const QString& key : {u"7"_s, u"3"_s, u"x"_s})
            ticked.set(key, u"1"_s);
        QCOMPARE(tickedProducts(ticked), (QList<qint64>{7, 3}));
    }
};

QTEST_GUILESS_MAIN(TestBatchEdit)
#include "tst_batchedit.moc"
