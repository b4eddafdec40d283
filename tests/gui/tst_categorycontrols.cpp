/*
 * Tests the cascading category picker Cate6 and the attribute panel Attr7 against a small category
 * tree that CategoryFixture writes into table cate, with attribute JSON built by the attribute and
 * choice helpers. The picker tests click list items level by level, or write ids directly. They
 * then check which level lists are shown, which ids are chosen, what valueChange reports and which
 * level is current. The panel tests switch categories with changeCate and check the child controls
 * built from the leaf's attributes: their keys, order, positions and heights in twips. They also
 * check the heightChange deltas the panel reports, value round trips, the required-field tips, and
 * the extra attributes a drop-down choice brings in.
 */
#include "common/gui/twips.h"
#include "editor/editorfixture.h"
#include "editor/gui/attr7.h"
#include "editor/gui/cate6.h"
#include "editor/gui/combo3.h"
#include "editor/gui/input1.h"
#include "editor/gui/list2.h"
#include "storage/database.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

namespace {

// Builds one attribute node with nodeType "name". Its values become the child nodes. Setting
// required adds a "required" rule, which later shows as a leading "* " in the child's title and as
// the empty-field tip.
Dict attribute(const QString& id, const QString& name, const QString& showType, const List& values = {},
               bool required = false) {
    const List rules = required ? List{u"required"_s} : List{};
    return Dict{{u"data"_s, Dict{{u"nodeType"_s, u"name"_s},
                                 {u"id"_s, id},
                                 {u"value"_s, name},
                                 {u"showType"_s, showType},
                                 {u"rules"_s, rules}}},
                {u"nodes"_s, values}};
}

// Builds one value node. Its subAttributes sit under it in the tree and appear in the panel only
// while this value is chosen, as "Short" shows by adding Style.
Dict choice(const QString& id, const QString& text, const List& subAttributes = {}) {
    return Dict{{u"data"_s, Dict{{u"nodeType"_s, u"value"_s}, {u"id"_s, id}, {u"value"_s, text}}},
                {u"nodes"_s, subAttributes}};
}

// Ids 101 to 105, so the panel's child keys come out as s101 to s105 and one Input1 is built for
// each.
List fiveTexts() {
    List tree;
    for (int i = 1; i <= 5; ++i)
        tree.append(attribute(QString::number(100 + i), u"Text "_s + QString::number(i), u"input_string"_s));
    return tree;
}

// A sleeve list whose "Short" brings a style list, a colour check list and a required brand.
List sleeveTree() {
    // Style hangs under the "Short" choice only, so choosing "Long" removes it again.
    const List style{attribute(u"300"_s, u"Style"_s, u"list_box"_s,
                               List{choice(u"301"_s, u"Regular"_s), choice(u"302"_s, u"Puff"_s)})};
    return List{
        attribute(u"101"_s, u"Brand"_s, u"input_string"_s, {}, true),
        attribute(u"200"_s, u"Sleeve"_s, u"list_box"_s,
                  List{choice(u"201"_s, u"Short"_s, style), choice(u"202"_s, u"Long"_s)}),
        attribute(u"400"_s, u"Color"_s, u"check_box"_s,
                  List{choice(u"401"_s, u"White"_s), choice(u"402"_s, u"Black"_s)}),
    };
}

// Table cate replaced by a small tree four levels deep:
//   1 Top A > 11 A1 > 111 A11 > 1111 Deep leaf (five text attributes)
//                   > 112 Sleeves leaf (sleeveTree)
//           > 12 Brand leaf (brand and model)
//   2 Top leaf (no attributes)
//   3 Top C > 31 Origin leaf (a country attribute only)
class CategoryFixture : public EditorFixture {
public:
    // The delete runs first so that the picker sees only this tree. Each statement is chained with
    // ready &&, so once one insert fails the later ones are skipped and ready stays false.
    CategoryFixture() {
        ready = ready && session.dataConn.exec(u"delete from cate"_s);
        add(u"1"_s, u"Top A"_s, QString());
        add(u"11"_s, u"A1"_s, u"1"_s);
        add(u"111"_s, u"A11"_s, u"11"_s);
        add(u"1111"_s, u"Deep leaf"_s, u"111"_s, fiveTexts());
        add(u"112"_s, u"Sleeves"_s, u"11"_s, sleeveTree());
        add(u"12"_s, u"Brand leaf"_s, u"1"_s,
            List{attribute(u"101"_s, u"Brand"_s, u"input_string"_s, {}, true),
                 attribute(u"106"_s, u"Model"_s, u"input_string"_s)});
        add(u"2"_s, u"Top leaf"_s, QString(), List());
        add(u"3"_s, u"Top C"_s, QString());
        add(u"31"_s, u"Origin leaf"_s, u"3"_s,
            List{attribute(u"219"_s, u"Origin"_s, u"country_list_box"_s,
                           List{choice(u"9441741844"_s, u"Mainland China"_s)}, true)});
    }

    // A row counts as a leaf exactly when attributes is given, even as an empty List. Leaves get
    // pathtxt, their JSON and isyz 1. Other rows get an empty pathtxt, "[]" and isyz 0. For
    // example, add("2", "Top leaf", "", List()) is a leaf with no attributes.
    void add(const QString& id, const QString& name, const QString& father,
             const std::optional<List>& attributes = std::nullopt) {
        const bool leaf = attributes.has_value();
        ready = ready && session.dataConn.exec(
                             u"insert into cate (txt, lang, val, pathtxt, fatherval, attrjson, isyz) "
                             "values (?, 0, ?, ?, ?, ?, ?)"_s,
                             {name, id, leaf ? name : QString(), father,
                              leaf ? json::toJson(*attributes) : u"[]"_s, leaf ? 1 : 0});
    }
};

// The "e" value 12200 is what the picker reports as widthTwips in pickerLayout.
Dict cateDefinition() {
    return Dict{{u"a"_s, u"cate"_s},
                {u"c"_s, u"产品类目"_s},
                {u"d"_s, 6},
                {u"e"_s, 12200},
                {u"g"_s, u"请逐级选择到最末一级类目"_s},
                {u"n"_s, 1}};
}

// The "g" text is the hint the panel keeps as its own tipText in checksOnWriteOnly.
Dict attrDefinition() {
    return Dict{
        {u"a"_s, u"attr"_s}, {u"c"_s, u"产品属性"_s}, {u"d"_s, 7}, {u"e"_s, 12200}, {u"g"_s, u"hint"_s}};
}

// Each list item carries its category id under Qt::UserRole, so ids compare by id rather than by
// displayed name.
QStringList ids(const QListWidget* box) {
    QStringList all;
    for (int row = 0; row < box->count(); ++row)
        all << box->item(row)->data(Qt::UserRole).toString();
    return all;
}

// Returns an empty string when nothing is selected, which the expected lists use for an empty
// level.
QString chosen(const QListWidget* box) {
    const QList<QListWidgetItem*> items = box->selectedItems();
    return items.isEmpty() ? QString() : items.front()->data(Qt::UserRole).toString();
}

// A click on the item carrying id, as the person makes it.
void click(QListWidget* box, const QString& id) {
    // Scrolls first so that visualItemRect lies inside the viewport before the click. On no match,
    // QFAIL returns from this helper and marks the test failed.
    for (int row = 0; row < box->count(); ++row) {
        QListWidgetItem* item = box->item(row);
        if (item->data(Qt::UserRole).toString() != id) continue;
        box->scrollToItem(item);
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(item).center());
        return;
    }
    QFAIL(qPrintable(u"no item "_s + id));
}

// Uses isHidden rather than isVisible, so the levels can be read even when the picker was never
// shown, as in pickerWrite.
QStringList shownLevels(const Cate6& picker) {
    QStringList shown;
    for (int level = 0; level < Cate6::levels; ++level) {
        if (!picker.box(level)->isHidden()) shown << QString::number(level);
    }
    return shown;
}

// Keeps only the first signal argument, the reported value; pickerCascade checks the second
// argument separately.
QStringList reported(const QSignalSpy& spy) {
    QStringList values;
    for (const QList<QVariant>& call : spy)
        values << call.at(0).toString();
    return values;
}

// Copies the keys in their own order, so comparisons against expected lists check order as well as
// membership.
QStringList childKeys(const Attr7& panel) {
    QStringList keys;
    for (const QString& key : panel.dd().keys())
        keys << key;
    return keys;
}

} // namespace

class TestCategoryControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each level box is 2532 twips wide and starts 2652 apart, which leaves a 120-twip gap; level
    // 1 starts at 1500 + 2652 = 4152. The height is the 2500 box plus a 252 hint line.
    void pickerLayout() {
        CategoryFixture f;
        QVERIFY(f.ready);
        Cate6 picker(f.session.dataConn);
        picker.init(cateDefinition(), Dict(), 4);
        QCOMPARE(picker.titleText(), u"* 产品类目:  "_s);
        QCOMPARE(picker.order(), 4);
        QCOMPARE(picker.heightTwips(), 2500 + 252);
        QCOMPARE(picker.widthTwips(), 12200);
        QCOMPARE(ids(picker.box(0)), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
        QCOMPARE(picker.box(0)->item(0)->text(), u"Top A"_s);
        QCOMPARE(shownLevels(picker), QStringList{u"0"_s});
        for (int level = 0; level < Cate6::levels; ++level) {
            const QRect box = picker.box(level)->geometry();
            QCOMPARE(box.x(), twipsToPixels(1500 + level * 2652));
            QCOMPARE(box.size(), QSize(twipsToPixels(2532), twipsToPixels(2500)));
        }
        QCOMPARE(picker.value(), Value(QString()));

        Cate6 bare(f.session.dataConn);
        // With 1500 and false as the last arguments, the 252 hint line and the leading "* " both
        // disappear.
        bare.init(cateDefinition(), Dict(), 0, 1500, false);
        QCOMPARE(bare.heightTwips(), 2500);
        QCOMPARE(bare.titleText(), u"产品类目:  "_s);
    }

    // Each click is written as "level:id" and split on the colon in pickerCascade.
    void pickerCascade_data() {
        QTest::addColumn<QStringList>("clicks"); // level:id
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("levels");
        QTest::addColumn<QString>("value");
        // A category with children reports nothing and only opens the next level, so the value
        // stays empty.
        QTest::newRow("top with children")
            << QStringList{u"0:1"_s} << QStringList() << QStringList{u"0"_s, u"1"_s} << QString();
        QTest::newRow("leaf at level 1") << QStringList{u"0:1"_s, u"1:12"_s} << QStringList{u"12"_s}
                                         << QStringList{u"0"_s, u"1"_s} << u"12"_s;
        QTest::newRow("top-level leaf")
            << QStringList{u"0:2"_s} << QStringList{u"2"_s} << QStringList{u"0"_s} << u"2"_s;
        QTest::newRow("leaf at level 3")
            << QStringList{u"0:1"_s, u"1:11"_s, u"2:111"_s, u"3:1111"_s} << QStringList{u"1111"_s}
            << QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s} << u"1111"_s;
        // Leaf 112 reports at once. The click on 111, which has children, opens level 3 without a
        // report, and then 1111 reports.
        QTest::newRow("another leaf of the same list")
            << QStringList{u"0:1"_s, u"1:11"_s, u"2:112"_s, u"2:111"_s, u"3:1111"_s}
            << QStringList{u"112"_s, u"1111"_s} << QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s} << u"1111"_s;
        // Going back up closes the deeper lists before the new children are shown.
        QTest::newRow("back to level 0")
            << QStringList{u"0:1"_s, u"1:11"_s, u"2:111"_s, u"3:1111"_s, u"0:3"_s} << QStringList{u"1111"_s}
            << QStringList{u"0"_s, u"1"_s} << QString();
        QTest::newRow("back up to a leaf") << QStringList{u"0:1"_s, u"1:11"_s, u"2:111"_s, u"0:2"_s}
                                           << QStringList{u"2"_s} << QStringList{u"0"_s} << u"2"_s;
    }
    // After each click the current level must equal the clicked level. heightChange must never
    // fire, because the picker's height does not depend on the choice.
    void pickerCascade() {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, events);
        QFETCH(QStringList, levels);
        QFETCH(QString, value);
        CategoryFixture f;
        QVERIFY(f.ready);
        Cate6 picker(f.session.dataConn);
        picker.init(cateDefinition());
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QSignalSpy changes(&picker, &FieldControl::valueChange);
        QSignalSpy heights(&picker, &FieldControl::heightChange);
        for (const QString& step : clicks) {
            const int level = step.section(u':', 0, 0).toInt();
            click(picker.box(level), step.section(u':', 1));
            QCOMPARE(picker.currentLevel(), level);
        }
        QCOMPARE(reported(changes), events);
        for (const QList<QVariant>& call : changes)
            QCOMPARE(call.at(1).toString(), u"cate"_s);
        QCOMPARE(shownLevels(picker), levels);
        QCOMPARE(picker.value(), Value(value));
        QCOMPARE(heights.count(), 0);
        // After going back to Top C, level 1 must hold only its child 31, with nothing left over
        // from Top A's children.
        if (levels.contains(u"1"_s) && chosen(picker.box(0)) == u"3"_s)
            QCOMPARE(ids(picker.box(1)), QStringList{u"31"_s});
    }

    // Clearing the level 1 selection by hand reports one empty value. Level 1 stays current and
    // the value becomes empty.
    void pickerClearedLevel() {
        CategoryFixture f;
        Cate6 picker(f.session.dataConn);
        picker.init(cateDefinition());
        picker.setValue(u"12"_s);
        QSignalSpy changes(&picker, &FieldControl::valueChange);
        picker.box(1)->clearSelection();
        QCOMPARE(reported(changes), QStringList{QString()});
        QCOMPARE(picker.currentLevel(), 1);
        QCOMPARE(picker.value(), Value(QString()));
    }

    void pickerWrite_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QStringList>("chosenPerLevel");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("level");
        QTest::newRow("leaf three levels deep")
            << u"1111"_s << QStringList{u"1"_s, u"11"_s, u"111"_s, u"1111"_s} << u"1111"_s << 3;
        QTest::newRow("leaf at level 1") << u"12"_s << QStringList{u"1"_s, u"12"_s} << u"12"_s << 1;
        QTest::newRow("top-level leaf") << u"2"_s << QStringList{u"2"_s} << u"2"_s << 0;
        // The written id is trimmed, so " 31 " chooses 3 and then 31.
        QTest::newRow("blanks around the id") << u" 31 "_s << QStringList{u"3"_s, u"31"_s} << u"31"_s << 1;
        QTest::newRow("empty") << QString() << QStringList{QString()} << QString() << 0;
        // Levels 0 and 1 are chosen and level 2 is shown with nothing chosen. The value stays
        // empty because 11 is not a leaf.
        QTest::newRow("category with children")
            << u"11"_s << QStringList{u"1"_s, u"11"_s, QString()} << QString() << 1;
        // An id a refresh removed, and a leaf whose father is gone: nothing stays chosen.
        QTest::newRow("unknown id") << u"999"_s << QStringList{QString()} << QString() << 0;
        // Leaf 5555 points at father 555, which has no row, so its path cannot be built and level
        // 0 is left unchosen.
        QTest::newRow("orphan leaf") << u"5555"_s << QStringList{QString()} << QString() << 0;
    }
    // Starting from leaf 1111 with all four levels open checks that writing a shallower id hides
    // the deeper lists. Each write reports exactly once, even when the written value is empty.
    void pickerWrite() {
        QFETCH(QString, written);
        QFETCH(QStringList, chosenPerLevel);
        QFETCH(QString, value);
        QFETCH(int, level);
        CategoryFixture f;
        f.add(u"5555"_s, u"Orphan"_s, u"555"_s, List());
        QVERIFY(f.ready);
        Cate6 picker(f.session.dataConn);
        picker.init(cateDefinition());
        // An earlier product's leaf, deeper than most of the rows.
        picker.setValue(u"1111"_s);
        QSignalSpy changes(&picker, &FieldControl::valueChange);
        picker.setValue(written);
        QCOMPARE(reported(changes), QStringList{value});
        QCOMPARE(picker.value(), Value(value));
        QStringList levels;
        // The length of chosenPerLevel also gives the expected shown levels. For "leaf at level
        // 1", only levels 0 and 1 stay open.
        for (int i = 0; i < chosenPerLevel.size(); ++i) {
            QCOMPARE(chosen(picker.box(i)), chosenPerLevel[i]);
            levels << QString::number(i);
        }
        QCOMPARE(shownLevels(picker), levels);
        QCOMPARE(picker.currentLevel(), level);
    }

    void pickerWriteAgainReportsAgain() {
        CategoryFixture f;
        Cate6 picker(f.session.dataConn);
        picker.init(cateDefinition());
        QSignalSpy changes(&picker, &FieldControl::valueChange);
        picker.setValue(u"112"_s);
        picker.setValue(u"112"_s);
        // Each written product tells the panel its category, even when it is the last one's.
        QCOMPARE(reported(changes), (QStringList{u"112"_s, u"112"_s}));
    }

    // The empty frame is its 240 top plus its 120 bottom, 360 in all, and the whole control adds
    // the 252 hint line. The frame starts at 1500 and ends at the definition width 12200, and the
    // tip label sits just below it at 360.
    void panelStartsEmpty() {
        CategoryFixture f;
        Attr7 panel(f.session.dataConn);
        panel.init(attrDefinition(), Dict(), 5);
        QCOMPARE(panel.titleText(), u"产品属性:  "_s);
        QCOMPARE(panel.frameHeight(), 240 + 120);
        QCOMPARE(panel.heightTwips(), 360 + 252);
        QCOMPARE(panel.value(), Value(Dict()));
        const QRect frame = panel.findChild<QGroupBox*>(u"box"_s)->geometry();
        QCOMPARE(frame.x(), twipsToPixels(1500));
        QCOMPARE(frame.width(), twipsToPixels(12200 - 1500));
        QCOMPARE(panel.findChild<QLabel*>(u"tip"_s)->y(), twipsToPixels(360));
    }

    void fiveTextAttributes() {
        CategoryFixture f;
        Attr7 panel(f.session.dataConn);
        panel.init(attrDefinition(), Dict(), 5);
        QSignalSpy heights(&panel, &FieldControl::heightChange);
        panel.changeCate(u"1111"_s);
        // Five boxes of 252 with their 252 hint lines: 240 + 5 × 504 + 120.
        QCOMPARE(panel.frameHeight(), 2880);
        QCOMPARE(panel.heightTwips(), 2880 + 252);
        QCOMPARE(heights.count(), 1);
        // The delta is the new frame height minus the empty one, 2880 - 360 = 2520. The second
        // argument carries the order 5 given to init.
        QCOMPARE(heights.at(0).at(0).toInt(), 2880 - 360);
        QCOMPARE(heights.at(0).at(1).toInt(), 5);
        QCOMPARE(childKeys(panel), (QStringList{u"s101"_s, u"s102"_s, u"s103"_s, u"s104"_s, u"s105"_s}));
        for (int i = 0; i < 5; ++i) {
            FieldControl* child = panel.child(u"s10"_s + QString::number(i + 1));
            QVERIFY(qobject_cast<Input1*>(child));
            QCOMPARE(child->order(), i);
            QCOMPARE(child->heightTwips(), 504);
            // Children sit 100 in from the frame and stack by 504 under the 240 top, so the third
            // child (i = 2) is at y = 240 + 1008 = 1248.
            QCOMPARE(child->pos(), QPoint(twipsToPixels(100), twipsToPixels(240 + i * 504)));
            QCOMPARE(child->titleText(), u"Text "_s + QString::number(i + 1) + u":  "_s);
            QCOMPARE(child->findChild<QLabel*>(u"title"_s)->width(), twipsToPixels(3000));
        }

        // No category: the frame shrinks back and reports the difference.
        panel.changeCate(QString());
        QCOMPARE(heights.count(), 2);
        QCOMPARE(heights.at(1).at(0).toInt(), 360 - 2880);
        QCOMPARE(panel.frameHeight(), 360);
        QVERIFY(panel.dd().isEmpty());
        // The Input1 widgets are hidden but still found as children afterwards, so emptying the
        // category does not delete them.
        QCOMPARE(panel.poolSize(110), 5);
        for (QObject* child : panel.findChildren<Input1*>())
            QVERIFY(qobject_cast<QWidget*>(child)->isHidden());
    }

    void changeOfCategory_data() {
        QTest::addColumn<QString>("cate");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("brand");
        QTest::newRow("brand and model") << u"12"_s << QStringList{u"s101"_s, u"s106"_s} << u"Velmora"_s;
        // The earlier s200 value 201 is "Short", so the Style attribute s300 is included without
        // any click.
        QTest::newRow("sleeves") << u"112"_s << QStringList{u"s101"_s, u"s200"_s, u"s300"_s, u"s400"_s}
                                 << u"Velmora"_s;
        QTest::newRow("no attributes") << u"2"_s << QStringList() << QString();
        // Leaf 31's only attribute has showType country_list_box, and it yields no child key.
        QTest::newRow("country only") << u"31"_s << QStringList() << QString();
        QTest::newRow("unknown") << u"999"_s << QStringList() << QString();
    }
    void changeOfCategory() {
        QFETCH(QString, cate);
        QFETCH(QStringList, keys);
        QFETCH(QString, brand);
        CategoryFixture f;
        Attr7 panel(f.session.dataConn);
        panel.init(attrDefinition());
        // s999 belongs to no category in the tree, so no category change may bring it into the
        // value.
        panel.va = Dict{{u"s101"_s, u"Velmora"_s}, {u"s200"_s, u"201"_s}, {u"s999"_s, u"elsewhere"_s}};
        panel.changeCate(u"12"_s);
        // Typed since va was set: not carried over to the next category.
        panel.child(u"s101"_s)->setValue(u"Typed"_s);
        panel.changeCate(cate);
        QCOMPARE(childKeys(panel), keys);
        // The expected brand is the value assigned before the first category, not the "Typed"
        // value entered under category 12.
        if (!keys.isEmpty()) QCOMPARE(panel.value().toDict().text(u"s101"_s), brand);
        QVERIFY(!panel.value().toDict().contains(u"s999"_s));
        // A change of category does not check: no child shows an error yet.
        for (const QString& key : keys)
            QCOMPARE(panel.child(key)->tipText(), QString());
    }

    void valueRoundTrip() {
        CategoryFixture f;
        Attr7 panel(f.session.dataConn);
        panel.init(attrDefinition());
        panel.changeCate(u"112"_s);
        // Keys are written out of tree order and the check list's ids are reversed, to show that
        // value() reorders both.
        const Dict written{{u"s400"_s, u"402|||401"_s},
                           {u"s200"_s, u"201"_s},
                           {u"s300"_s, u"302"_s},
                           {u"s101"_s, u"Velmora"_s}};
        panel.setValue(written);
        QVERIFY(qobject_cast<Combo3*>(panel.child(u"s200"_s)));
        QVERIFY(qobject_cast<List2*>(panel.child(u"s400"_s)));
        // In the tree's order, check lists in list order.
        const Dict expected{{u"s101"_s, u"Velmora"_s},
                            {u"s200"_s, u"201"_s},
                            {u"s300"_s, u"302"_s},
                            {u"s400"_s, u"401|||402"_s}};
        QCOMPARE(panel.value(), Value(expected));
        QCOMPARE(panel.child(u"s200"_s)->order(), 1);
        // s300 is placed below the 240 top, the 504 Input1 of s101 and the 552 Combo3 of s200, at
        // 1296.
        QCOMPARE(panel.child(u"s300"_s)->y(), twipsToPixels(240 + 504 + 552));
        // The check list's rows take the height of its font, at least 200 each, over its hint line.
        const int list = panel.child(u"s400"_s)->heightTwips();
        QVERIFY(list >= 2 * 200 + 252);
        QCOMPARE(panel.frameHeight(), 240 + 504 + 552 + 552 + list + 120);

        // Writing 202 ("Long") removes Style, so s300 leaves the value entirely. The remaining
        // keys not written come back as empty strings.
        panel.setValue(Dict{{u"s200"_s, u"202"_s}});
        QCOMPARE(panel.value(),
                 Value(Dict{{u"s101"_s, QString()}, {u"s200"_s, u"202"_s}, {u"s400"_s, QString()}}));
    }

    void checksOnWriteOnly_data() {
        QTest::addColumn<bool>("isVali");
        QTest::addColumn<QString>("brandTip");
        // With checking on, the required Brand left empty gets the tip. The optional Model, which
        // has a value, gets none.
        QTest::newRow("checked") << true << u"不能为空"_s;
        QTest::newRow("unchecked") << false << QString();
    }
    void checksOnWriteOnly() {
        QFETCH(bool, isVali);
        QFETCH(QString, brandTip);
        CategoryFixture f;
        Attr7 panel(f.session.dataConn);
        panel.init(attrDefinition());
        panel.changeCate(u"12"_s);
        panel.setValue(Dict{{u"s106"_s, u"M1"_s}}, isVali);
        QCOMPARE(panel.child(u"s101"_s)->tipText(), brandTip);
        QCOMPARE(panel.child(u"s106"_s)->tipText(), QString());
        QCOMPARE(panel.child(u"s101"_s)->titleText(), u"* Brand:  "_s);
        // The container's showInfo arguments are not the panel's: every child checks itself.
        panel.showInfo(false, u"ignored"_s);
        QCOMPARE(panel.child(u"s101"_s)->tipText(), u"不能为空"_s);
        // The panel's own tip stays the definition's "g" hint.
        QCOMPARE(panel.tipText(), u"hint"_s);
    }

    void typedAttributeChecksItself() {
        CategoryFixture f;
        Attr7 panel(f.session.dataConn);
        panel.init(attrDefinition());
        panel.changeCate(u"12"_s);
        QSignalSpy heights(&panel, &FieldControl::heightChange);
        auto* brand = qobject_cast<Input1*>(panel.child(u"s101"_s));
        QVERIFY(brand);
        // The focus-out event is sent straight to the line edit, so the check runs without any
        // real focus change.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(brand->box(), &out);
        QCOMPARE(brand->tipText(), u"不能为空"_s);
        brand->setValue(u"Velmora"_s);
        QCoreApplication::sendEvent(brand->box(), &out);
        QCOMPARE(brand->tipText(), QString());
        // Pending events are flushed first, so a queued rebuild would be counted before heights is
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(heights.count(), 0); // typing rebuilds nothing
    }

    void choiceAddsDependentAttribute() {
        CategoryFixture f;
        Attr7 panel(f.session.dataConn);
        // Order 2 comes back as the second heightChange argument after the choice.
        panel.init(attrDefinition(), Dict(), 2);
        panel.changeCate(u"112"_s);
        panel.setValue(Dict{{u"s101"_s, u"Velmora"_s}, {u"s400"_s, u"401"_s}});
        QCOMPARE(childKeys(panel), (QStringList{u"s101"_s, u"s200"_s, u"s400"_s}));
        const int before = panel.frameHeight();
        QSignalSpy heights(&panel, &FieldControl::heightChange);
        QSignalSpy changes(&panel, &FieldControl::valueChange);

        // The person picks "Short" in the sleeve drop-down.
        auto* sleeve = qobject_cast<Combo3*>(panel.child(u"s200"_s));
        // Index 0 is "Short", in the choice order of the tree. QTRY is used because the rebuild
        // may arrive after the signal.
        sleeve->box()->setCurrentIndex(0);
        QTRY_COMPARE(heights.count(), 1);
        QCOMPARE(childKeys(panel), (QStringList{u"s101"_s, u"s200"_s, u"s300"_s, u"s400"_s}));
        // The added Style drop-down is one Combo3 of 552 twips, which is the whole change in frame
        // height.
        QCOMPARE(heights.at(0).at(0).toInt(), 552);
        QCOMPARE(heights.at(0).at(1).toInt(), 2);
        QCOMPARE(panel.frameHeight(), before + 552);
        // Values chosen before stay; the style list is new and empty.
        QCOMPARE(panel.value(), Value(Dict{{u"s101"_s, u"Velmora"_s},
                                           {u"s200"_s, u"201"_s},
                                           {u"s300"_s, QString()},
                                           {u"s400"_s, u"401"_s}}));
        // The new Style drop-down holds exactly its two choices, Regular and Puff.
        QCOMPARE(qobject_cast<Combo3*>(panel.child(u"s300"_s))->box()->count(), 2);

        // "Long" takes the style away again.
        sleeve = qobject_cast<Combo3*>(panel.child(u"s200"_s));
        sleeve->box()->setCurrentIndex(1);
        QTRY_COMPARE(heights.count(), 2);
        QCOMPARE(heights.at(1).at(0).toInt(), -552);
        QCOMPARE(childKeys(panel), (QStringList{u"s101"_s, u"s200"_s, u"s400"_s}));
        QCOMPARE(panel.poolSize(310), 2);
        // Dependent attributes only change the height. valueChange is never emitted by the panel
        // here.
        QCOMPARE(changes.count(), 0); // the panel itself never reports a value change
    }
};

QTEST_MAIN(TestCategoryControls)
#include "tst_categorycontrols.moc"
