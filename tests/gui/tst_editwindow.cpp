/*
 * Checks the product editor window against an editor fixture's session: which fields it builds,
 * where it places them in twips, and how it checks, loads and saves rows of the prod table. Before
 * building an EditWindow, each test picks the form by writing field ids into the settings
 * document's "c" list. Controls are then driven through value and setValue, and the row is read
 * back with small query helpers. The editor's messages collect in the fixture's ui.shown list and
 * its questions take their answers from ui.answers, so no real dialog opens. Layout checks add up
 * box heights and a 200-twip gap between fields.
 */
#include "common/gui/twips.h"
#include "editor/editorfixture.h"
#include "backoffice/picturestore.h"
#include "editor/gui/attr7.h"
#include "editor/gui/cate6.h"
#include "editor/gui/combo3.h"
#include "editor/gui/custom10.h"
#include "editor/gui/editwindow.h"
#include "editor/gui/input1.h"
#include "editor/gui/pic4.h"
#include "editor/gui/price9.h"
#include "editor/gui/priceoption.h"
#include "editor/gui/ship8.h"
#include "storage/database.h"

#include "support/screenshot.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

namespace {

// The message for a failed check of the whole form and the message for a successful save, compared
// with ui.shown.
const QString invalidMessage = u"填写内容有误，请检查红色字体部分，重新填写正确。"_s;
const QString savedMessage = u"产品保存成功"_s;

// Replaces the form's field list with these ids; the editor builds and stacks the fields in this
// order.
void setFields(EditorFixture& f, const QStringList& ids) {
    List c;
    for (const QString& id : ids)
        c.append(id);
    f.session.settingsDoc.set(u"c"_s, c);
}

// Every field of the shipped form except the description, whose browser has a suite of its own.
QStringList formWithoutDescription(const EditorFixture& f) {
    QStringList ids;
    for (const Value& id : f.session.settingsDoc.value(u"c"_s).toList().items()) {
        if (id.toText() != u"des"_s) ids << id.toText();
    }
    return ids;
}

// Counting rows shows whether a save added no row or exactly one.
qint64 productCount(EditorFixture& f) {
    return f.session.prodConn.query(u"select count(*) as n from prod"_s).number(u"n"_s);
}

// A deleted row reads as "<no row>", so a missing row can be compared like any other text.
QString column(EditorFixture& f, qint64 id, const QString& name) {
    const RecordSet rs = f.session.prodConn.query(u"select * from prod where id=?"_s, {id});
    return rs.atEnd() ? u"<no row>"_s : rs.text(name);
}

// Sorted by name, so the first and second picture are the same files every time.
QStringList samplePictures(const EditorFixture& f) {
    return QDir(pictureFolder(f.session.programFolder, u"test"_s))
        .entryList({u"*.jpg"_s}, QDir::Files, QDir::Name);
}

} // namespace

class TestEditWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Worked layout: name1 starts at 300, k1 at 300+504+200=1004, summary at 1004+504+200=1708 and
    // unit at 1708+1260+200=3168. The scroll height adds unit's 552, a 200 gap and 700 more, which
    // gives 4620.
    void layoutNumbers() {
        EditorFixture f;
        QVERIFY(f.ready);
        setFields(f, {u"name1"_s, u"k1"_s, u"summary"_s, u"unit"_s});
        EditWindow edit(f.session);
        edit.build();
        QCOMPARE(edit.windowTitle(), u"产品编辑"_s);
        // One-line boxes are 504 high with their hints, the several-line box 1260.
        QCOMPARE(edit.topOf(u"name1"_s), 300);
        QCOMPARE(edit.topOf(u"k1"_s), 300 + 504 + 200);
        QCOMPARE(edit.topOf(u"summary"_s), 1004 + 504 + 200);
        QCOMPARE(edit.topOf(u"unit"_s), 1708 + 1260 + 200);
        QCOMPARE(edit.scrollHeight(), 3168 + 552 + 200 + 700);
        QCOMPARE(edit.control(u"unit"_s)->order(), 3);
        // The left edge is 100 twips and the top is k1's 1004, both turned into pixels.
        QCOMPARE(edit.control(u"k1"_s)->pos(), QPoint(twipsToPixels(100), twipsToPixels(1004)));
        QCOMPARE(edit.topOf(u"des"_s), -1);

        // Moves every field after order 1 down by 1000: summary goes from 1708 to 2708, unit from
        // 3168 to 4168 and the height from 4620 to 5620; name1 keeps order 0.
        edit.moveBelow(1000, 1);
        QCOMPARE(edit.topOf(u"name1"_s), 300);
        QCOMPARE(edit.topOf(u"k1"_s), 1004); // its own order is not moved
        QCOMPARE(edit.topOf(u"summary"_s), 2708);
        QCOMPARE(edit.topOf(u"unit"_s), 4168);
        QCOMPARE(edit.scrollHeight(), 5620);
        QCOMPARE(edit.control(u"unit"_s)->y(), twipsToPixels(4168));
    }

    // customweight and salemethod decide whether the fields that depend on them show; the
    // fixture's defaults hide all four.
    void selectorRule() {
        EditorFixture f;
        setFields(f, {u"name1"_s, u"customweight"_s, u"basenum"_s, u"pernum"_s, u"addweight"_s,
                      u"salemethod"_s, u"lotnum"_s, u"weight"_s});
        EditWindow edit(f.session);
        edit.build();
        // Built with "N" and "sell_by_piece": the four dependent fields are hidden and their gaps closed.
        for (const QString& id : {u"basenum"_s, u"pernum"_s, u"addweight"_s, u"lotnum"_s})
            QVERIFY2(edit.control(id)->isHidden(), qPrintable(id));
        // name1 ends at 1004, and customweight, 552 high plus the 200 gap, puts salemethod at
        // 1756.
        const int salemethodTop = 1004 + 552 + 200;
        QCOMPARE(edit.topOf(u"salemethod"_s), salemethodTop);
        QCOMPARE(edit.topOf(u"weight"_s), salemethodTop + 552 + 200);
        const int closedHeight = edit.scrollHeight();

        // Each of the three shown fields takes 704 twips, its 504 plus the gap, and pushes
        // everything below it down by that much.
        edit.control(u"customweight"_s)->setValue(u"Y"_s);
        for (const QString& id : {u"basenum"_s, u"pernum"_s, u"addweight"_s})
            QVERIFY(!edit.control(id)->isHidden());
        QCOMPARE(edit.topOf(u"salemethod"_s), salemethodTop + 3 * 704);
        // weight sits salemethod's 552 plus 200 below it.
        QCOMPARE(edit.topOf(u"weight"_s), salemethodTop + 3 * 704 + 752);
        QCOMPARE(edit.scrollHeight(), closedHeight + 3 * 704);

        // Selling by lot shows lotnum between salemethod and weight, one more 704.
        edit.control(u"salemethod"_s)->setValue(u"sell_by_lot"_s);
        QVERIFY(!edit.control(u"lotnum"_s)->isHidden());
        QCOMPARE(edit.topOf(u"weight"_s), salemethodTop + 3 * 704 + 752 + 704);

        // The same value again changes nothing; back to "N" restores the positions.
        edit.control(u"customweight"_s)->setValue(u"Y"_s);
        // Four fields of 704 each are open: the three weight fields and lotnum. A repeated "Y"
        // does not add the three a second time.
        QCOMPARE(edit.scrollHeight(), closedHeight + 4 * 704);
        edit.control(u"customweight"_s)->setValue(u"N"_s);
        edit.control(u"salemethod"_s)->setValue(u"sell_by_piece"_s);
        // With both selectors back, weight returns to 752 below salemethod and the height to its
        // closed value.
        QCOMPARE(edit.topOf(u"weight"_s), salemethodTop + 752);
        QCOMPARE(edit.scrollHeight(), closedHeight);
    }

    // Controls that grow push down only the fields after them: a custom row moves price and weight
    // by the row's height. A new price option moves weight by the new group's height plus 200 but
    // leaves price itself in place.
    void growingControlsMoveTheFieldsBelow() {
        EditorFixture f;
        setFields(f, {u"name1"_s, u"custom"_s, u"price"_s, u"weight"_s});
        EditWindow edit(f.session);
        edit.build();
        const int weightTop = edit.topOf(u"weight"_s);
        const int priceTop = edit.topOf(u"price"_s);
        auto* custom = qobject_cast<Custom10*>(edit.control(u"custom"_s));
        QVERIFY(custom);
        custom->addRow();
        const int row = custom->rows()[0].nam->heightTwips();
        QCOMPARE(edit.topOf(u"price"_s), priceTop + row);
        QCOMPARE(edit.topOf(u"weight"_s), weightTop + row);
        auto* price = qobject_cast<Price9*>(edit.control(u"price"_s));
        price->addOption();
        QCOMPARE(edit.topOf(u"weight"_s), weightTop + row + price->groups()[1]->heightTwips() + 200);
        QCOMPARE(edit.topOf(u"price"_s), priceTop + row);
    }

    // A field whose definition the editor cannot build is dropped from fieldIds and takes no room,
    // so k1 follows name1 at 1004 as if odd were absent.
    void unknownKindIsLeftOut() {
        EditorFixture f;
        f.session.fieldDefs.set(u"odd"_s,
                                Dict{{u"a"_s, u"odd"_s}, {u"c"_s, u"Odd"_s}, {u"d"_s, 77}, {u"e"_s, 5000}});
        setFields(f, {u"name1"_s, u"odd"_s, u"k1"_s, u"cate"_s, u"attr"_s});
        EditWindow edit(f.session);
        edit.build();
        QCOMPARE(edit.fieldIds(), (QStringList{u"name1"_s, u"k1"_s, u"cate"_s, u"attr"_s}));
        QCOMPARE(edit.topOf(u"odd"_s), -1);
        QCOMPARE(edit.topOf(u"k1"_s), 300 + 504 + 200);
        QVERIFY(qobject_cast<Cate6*>(edit.control(u"cate"_s)));
        QVERIFY(qobject_cast<Attr7*>(edit.control(u"attr"_s)));
    }

    // The category control fills the attribute panel; the panel is 360 high when empty and grows
    // with its attributes. custom must stay 200 below the panel's bottom after every change.
    void categoryDrivesTheAttributePanel() {
        EditorFixture f;
        QVERIFY(f.ready);
        setFields(f, {u"name1"_s, u"cate"_s, u"attr"_s, u"custom"_s});
        const qint64 id = f.addProducts(u"Dress"_s, 1,
                                        Dict{{u"cate"_s, u"300001001"_s},
                                             {u"attr"_s, u"{\"s2\":\"Velmora\",\"s284\":\"612\"}"_s}})
                              .front();
        EditWindow edit(f.session);
        edit.build();
        auto* cate = qobject_cast<Cate6*>(edit.control(u"cate"_s));
        auto* attr = qobject_cast<Attr7*>(edit.control(u"attr"_s));
        QVERIFY(cate && attr);
        const auto customFollowsPanel = [&] {
            return edit.topOf(u"custom"_s) == edit.topOf(u"attr"_s) + attr->heightTwips() + 200;
        };
        QVERIFY(customFollowsPanel());
        QCOMPARE(attr->frameHeight(), 360);

        // Loading the product fills its leaf's seven attributes and its stored values.
        edit.editPro(id);
        QCOMPARE(cate->value(), Value(u"300001001"_s));
        QCOMPARE(attr->dd().count(), 7);
        QCOMPARE(attr->value().toDict().text(u"s2"_s), u"Velmora"_s);
        QCOMPARE(attr->value().toDict().text(u"s284"_s), u"612"_s);
        QVERIFY(attr->frameHeight() > 360);
        QVERIFY(customFollowsPanel());

        // Another leaf: the attributes both categories have keep the product's values.
        cate->setValue(u"300002001"_s);
        // The new leaf's attribute set replaces the old one: s200000312 comes and s284 goes, while
        // s2, which both leaves have, keeps "Velmora".
        QVERIFY(attr->dd().contains(u"s200000312"_s));
        QVERIFY(!attr->dd().contains(u"s284"_s));
        QCOMPARE(attr->value().toDict().text(u"s2"_s), u"Velmora"_s);
        QVERIFY(customFollowsPanel());

        // A new product has no category, so no attributes, and keeps nothing of the last one.
        edit.newProduct();
        QCOMPARE(cate->value(), Value(QString()));
        QVERIFY(attr->dd().isEmpty());
        QCOMPARE(attr->frameHeight(), 360);
        QVERIFY(customFollowsPanel());
        // Choosing the old leaf again on the new product does not bring back the previous
        // product's s2 value.
        cate->setValue(u"300001001"_s);
        QCOMPARE(attr->value().toDict().text(u"s2"_s), QString());
        QVERIFY(customFollowsPanel());
    }

    // Qt hands a wheel the widget under the pointer does not take on to its
    // parents, up to the panel; these boxes must leave it unaccepted.
    void wheelOverTheFormScrolls_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("drop-down") << u"unit"_s;
        QTest::newRow("one-line box") << u"name1"_s;
        QTest::newRow("several-line box") << u"summary"_s;
    }
    // The same wheel goes first to a field's inner "box" child, where it must come back
    // unaccepted, leave the bar at 0 and leave the unit drop-down's choice unchanged. Sent then to
    // the panel's viewport, it must scroll. The bar maximum above 0 shows the form is taller than
    // the window.
    void wheelOverTheFormScrolls() {
        QFETCH(QString, field);
        EditorFixture f;
        setFields(f, formWithoutDescription(f));
        EditWindow edit(f.session);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QScrollBar* bar = edit.panel()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        const QString unitBefore = edit.control(u"unit"_s)->value().toText();
        QWidget* target = edit.control(field)->findChild<QWidget*>(u"box"_s);
        QVERIFY(target);
        const QPointF inside(5, 5);
        // An angle delta of -120 is one notch of the wheel towards the user, which scrolls down.
        QWheelEvent wheel(inside, target->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        QVERIFY(!wheel.isAccepted());
        QCOMPARE(bar->value(), 0);
        QCOMPARE(edit.control(u"unit"_s)->value().toText(), unitBefore);

        QWheelEvent atPanel(inside, edit.panel()->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit.panel()->viewport(), &atPanel);
        QVERIFY(bar->value() > 0);
    }

    // A new product has id 0 until it is saved; leftover values are cleared and the form's
    // defaults set. Price starts with one group of four tiers.
    void newProductValues() {
        EditorFixture f;
        setFields(f, formWithoutDescription(f));
        EditWindow edit(f.session);
        edit.build();
        edit.control(u"name1"_s)->setValue(u"left over"_s);
        edit.newProduct();
        QCOMPARE(edit.id(), qint64(0));
        QCOMPARE(edit.control(u"name1"_s)->value(), Value(QString()));
        QCOMPARE(edit.control(u"weight"_s)->value(), Value(u"0.5"_s));
        QCOMPARE(edit.control(u"unit"_s)->value(), Value(u"100000015"_s));
        QCOMPARE(edit.control(u"pic"_s)->value(), Value(List()));
        QCOMPARE(edit.control(u"custom"_s)->value(), Value(Dict()));
        auto* price = qobject_cast<Price9*>(edit.control(u"price"_s));
        QCOMPARE(price->groups().size(), size_t(1));
        QCOMPARE(price->groups()[0]->tierCount(), 4);
    }

    // A failed check shows one message, puts each failing field's reason in its tip in red and
    // writes no row; "fake" is one of the words name1 refuses, and 800 is over length's limit of
    // 700.
    void validationMessages() {
        EditorFixture f;
        setFields(f, formWithoutDescription(f));
        EditWindow edit(f.session);
        edit.build();
        edit.newProduct();
        const qint64 products = productCount(f);
        edit.control(u"name1"_s)->setValue(u"A fake watch"_s);
        edit.control(u"length"_s)->setValue(u"800"_s);
        edit.saveEdits();
        QCOMPARE(f.ui.shown, QStringList{invalidMessage});
        QCOMPARE(edit.control(u"name1"_s)->tipText(),
                 u"不能包含这些文本：replica或fake或knockoff或counterfeit"_s);
        QCOMPARE(edit.control(u"k1"_s)->tipText(), u"不能为空"_s);
        QCOMPARE(edit.control(u"length"_s)->tipText(), u"不能大于700"_s);
        QCOMPARE(edit.control(u"pic"_s)->tipText(), u"请设置产品图片"_s);
        QCOMPARE(edit.control(u"shiptemp"_s)->tipText(), u"请设置运费"_s);
        QCOMPARE(
            edit.control(u"price"_s)->tipText(),
            u"区间的起始值从1开始，同一区间的最大量必须大于最小量，下一个区间的最小量必须大于上一个区间的最大量"_s);
        QVERIFY(edit.control(u"name1"_s)->findChild<QLabel*>(u"tip"_s)->styleSheet().contains(u"#ff0000"_s));
        // Fields that pass show their hint again.
        QCOMPARE(edit.control(u"weight"_s)->tipText(), f.def(u"weight"_s).text(u"g"_s));
        QCOMPARE(productCount(f), products);

        // A box that loses the focus checks itself.
        auto* k1 = qobject_cast<Input1*>(edit.control(u"k1"_s));
        k1->setValue(u"watch"_s);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(k1->box(), &out);
        QCOMPARE(k1->tipText(), f.def(u"k1"_s).text(u"g"_s));
    }

    // Every kind of control loads a row and saves it back. The picture list holds "gone.jpg",
    // which is not in the folder; loading drops it and turns the others into full paths. Saving
    // writes back bare names without it.
    void roundTripOfEveryKind() {
        EditorFixture f;
        QVERIFY(f.ready);
        // Gives shiptemp value 7001 a text row, which the ship control needs in order to show it.
        QVERIFY(f.session.prodConn.exec(
            u"insert into valtxt (txt, lang, val, \"key\") values ('Free shipping', 0, '7001', 'shiptemp')"_s));
        setFields(f, formWithoutDescription(f));
        const QStringList pictures = samplePictures(f);
        QVERIFY(pictures.size() >= 2);
        const QString picColumn = json::toJson(List{pictures[1], u"gone.jpg"_s, pictures[0]});
        const QString price = u"{\"Red\":[{\"min\":1,\"max\":5,\"pri\":168.16,\"days\":14},"
                              "{\"min\":6,\"max\":15,\"pri\":152.37,\"days\":20}],"
                              "\"Blue\":[{\"min\":1,\"max\":9,\"pri\":12,\"days\":7}]}"_s;
        const QString custom = u"{\"Color\":\"Red\",\"Size\":\"XL\"}"_s;
        // Every attribute of the leaf in the tree's order, the chosen values' sub-attributes included.
        const QString attr = u"{\"s2\":\"Velmora\",\"s284\":\"611\",\"s14\":\"29|||193\","
                             "\"s200000639\":\"47\",\"s200000463\":\"200001508\","
                             "\"s200000295\":\"200001521\",\"s200000138\":\"4\","
                             "\"o200000138\":\"Plaid\",\"s200000140\":\"70\"}"_s;
        Dict record{{u"name1"_s, u"Steel watch"_s},
                    {u"k1"_s, u"watch"_s},
                    {u"cate"_s, u"300001001"_s},
                    {u"attr"_s, attr},
                    {u"custom"_s, custom},
                    {u"pic"_s, picColumn},
                    {u"unit"_s, u"100000017"_s},
                    {u"salemethod"_s, u"sell_by_lot"_s},
                    {u"lotnum"_s, u"12"_s},
                    {u"price"_s, price},
                    {u"weight"_s, u"1.5"_s},
                    {u"customweight"_s, u"Y"_s},
                    {u"basenum"_s, u"2"_s},
                    {u"pernum"_s, u"3"_s},
                    {u"addweight"_s, u"0.5"_s},
                    {u"length"_s, u"10"_s},
                    {u"width"_s, u"11"_s},
                    {u"height"_s, u"12"_s},
                    {u"shiptemp"_s, u"7001"_s},
                    {u"ship"_s, u"{\"ems\":{\"type\":\"all_free\",\"discount\":0}}"_s},
                    {u"avail"_s, u"14"_s}};
        const QList<qint64> ids = f.addProducts(u"Watch"_s, 1, record);
        const qint64 id = ids.front();
        QVERIFY(id > 0);

        EditWindow edit(f.session);
        edit.build();
        QSignalSpy saved(&edit, &EditWindow::productSaved);
        // An existing product keeps the grid page set here, which productSaved carries.
        f.session.curPage = 3;
        edit.editPro(id);
        QCOMPARE(edit.id(), id);
        edit.resize(1000, 900);
        test::saveScreenshot(&edit, u"editor"_s);
        // addProducts names the row "Watch 1" from its prefix, overriding the record's name1.
        QCOMPARE(edit.control(u"name1"_s)->value(), Value(u"Watch 1"_s));
        const QString folder = pictureFolder(f.session.programFolder, u"test"_s);
        QCOMPARE(edit.control(u"pic"_s)->value(),
                 Value(List{QString(folder + pictures[1]), QString(folder + pictures[0])}));
        QCOMPARE(edit.control(u"shiptemp"_s)->value(), Value(u"tempname:7001"_s));
        QCOMPARE(edit.control(u"custom"_s)->value(), Value(json::parse(custom)));
        QCOMPARE(json::toJson(edit.control(u"price"_s)->value()), price);
        QCOMPARE(edit.control(u"cate"_s)->value(), Value(u"300001001"_s));
        QCOMPARE(edit.control(u"attr"_s)->value(), Value(json::parse(attr)));
        QCOMPARE(edit.topOf(u"custom"_s),
                 edit.topOf(u"attr"_s) + edit.control(u"attr"_s)->heightTwips() + 200);
        // The record's "Y" and "sell_by_lot" open all four dependent fields on load.
        QVERIFY(!edit.control(u"basenum"_s)->isHidden());
        QVERIFY(!edit.control(u"lotnum"_s)->isHidden());

        // The save marks the row for upload with uploadstatus 1 and leaves ship as it was, because
        // a template is chosen.
        QVERIFY(edit.validateProduct());
        edit.saveEdits();
        QCOMPARE(f.ui.shown, QStringList{savedMessage});
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toInt(), 3); // an existing product keeps the grid page
        QCOMPARE(column(f, id, u"pic"_s), json::toJson(List{pictures[1], pictures[0]}));
        QCOMPARE(column(f, id, u"price"_s), price);
        QCOMPARE(column(f, id, u"custom"_s), custom);
        QCOMPARE(column(f, id, u"attr"_s), attr);
        QCOMPARE(column(f, id, u"cate"_s), u"300001001"_s);
        QCOMPARE(column(f, id, u"shiptemp"_s), u"7001"_s);
        QCOMPARE(column(f, id, u"ship"_s), record.text(u"ship"_s)); // left as it was
        QCOMPARE(column(f, id, u"uploadstatus"_s), u"1"_s);
        QCOMPARE(column(f, id, u"lotnum"_s), u"12"_s);
        QCOMPARE(column(f, id, u"customweight"_s), u"Y"_s);

        // Custom freight writes ship and clears shiptemp.
        auto* ship = qobject_cast<Ship8*>(edit.control(u"shiptemp"_s));
        ship->setValue(u"{\"cpam\":{\"type\":\"all_standard\",\"discount\":15}}"_s);
        edit.saveEdits();
        QCOMPARE(column(f, id, u"shiptemp"_s), QString());
        QCOMPARE(column(f, id, u"ship"_s), u"{\"cpam\":{\"type\":\"all_standard\",\"discount\":15}}"_s);
        edit.editPro(id);
        QCOMPARE(ship->value(), Value(u"{\"cpam\":{\"type\":\"all_standard\",\"discount\":15}}"_s));

        // The next product with "N" and by piece hides the dependent fields again.
        const qint64 other =
            f.addProducts(u"Plain"_s, 1,
                          Dict{{u"customweight"_s, u"N"_s}, {u"salemethod"_s, u"sell_by_piece"_s}})
                .front();
        edit.editPro(other);
        QVERIFY(edit.control(u"basenum"_s)->isHidden());
        QVERIFY(edit.control(u"lotnum"_s)->isHidden());
        QCOMPARE(edit.control(u"pic"_s)->value(), Value(List()));
    }

    // A new product goes in as a fresh row with checkstatus 0, no pid and uploadstatus 1;
    // productSaved sends page 1 whatever curPage was.
    void newProductSaved() {
        EditorFixture f;
        QVERIFY(f.session.prodConn.exec(
            u"insert into valtxt (txt, lang, val, \"key\") values ('Free shipping', 0, '7001', 'shiptemp')"_s));
        setFields(f, formWithoutDescription(f));
        EditWindow edit(f.session);
        edit.build();
        QSignalSpy saved(&edit, &EditWindow::productSaved);
        f.session.curPage = 4;
        const qint64 products = productCount(f);
        edit.newProduct();
        edit.control(u"name1"_s)->setValue(u"New watch"_s);
        edit.control(u"k1"_s)->setValue(u"watch"_s);
        edit.control(u"cate"_s)->setValue(u"300006003"_s); // a leaf without attributes
        const QString folder = pictureFolder(f.session.programFolder, u"test"_s);
        edit.control(u"pic"_s)->setValue(List{QString(folder + samplePictures(f).front())});
        edit.control(u"shiptemp"_s)->setValue(u"tempname:7001"_s);
        // The empty key is a price group with no option name, holding one tier from 1 to 10.
        edit.control(u"price"_s)
            ->setValue(Dict{
                {QString(), List{Dict{{u"min"_s, 1}, {u"max"_s, 10}, {u"pri"_s, 3.5}, {u"days"_s, 7}}}}});
        edit.saveEdits();
        QCOMPARE(f.ui.shown, QStringList{savedMessage});
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toInt(), 1); // a new product shows page 1
        const qint64 id = edit.id();
        QVERIFY(id > 0);
        QCOMPARE(column(f, id, u"checkstatus"_s), u"0"_s);
        QCOMPARE(column(f, id, u"pid"_s), QString());
        QCOMPARE(column(f, id, u"uploadstatus"_s), u"1"_s);
        QCOMPARE(column(f, id, u"name1"_s), u"New watch"_s);
        // Pictures are stored as bare file names, without the folder the control holds.
        QCOMPARE(column(f, id, u"pic"_s), json::toJson(List{samplePictures(f).front()}));
        QCOMPARE(column(f, id, u"custom"_s), u"{}"_s);
        QCOMPARE(column(f, id, u"cate"_s), u"300006003"_s);
        QCOMPARE(column(f, id, u"attr"_s), u"{}"_s);

        // Saving again changes that row rather than adding a second one.
        edit.control(u"name1"_s)->setValue(u"New watch 2"_s);
        edit.saveEdits();
        QCOMPARE(edit.id(), id);
        QCOMPARE(column(f, id, u"name1"_s), u"New watch 2"_s);
        QCOMPARE(productCount(f), products + 1);
    }

    // The check passes a 60-character k2, but the row is refused, so the editor shows the failure
    // message, sends no productSaved and keeps id 0.
    void aRefusedRowIsNoSuccess() {
        EditorFixture f;
        // A field whose rules allow more than its column takes.
        Dict k2 = f.def(u"k2"_s);
        k2.remove(u"p"_s);
        f.session.fieldDefs.set(u"k2"_s, k2);
        setFields(f, {u"name1"_s, u"k2"_s});
        EditWindow edit(f.session);
        edit.build();
        QSignalSpy saved(&edit, &EditWindow::productSaved);
        edit.newProduct();
        edit.control(u"name1"_s)->setValue(u"Watch"_s);
        edit.control(u"k2"_s)->setValue(QString(60, u'w'));
        QVERIFY(edit.validateProduct());
        edit.saveEdits();
        QCOMPARE(f.ui.shown, QStringList{u"产品保存失败，请检查填写的内容。"_s});
        QCOMPARE(saved.count(), 0);
        QCOMPARE(edit.id(), qint64(0));
    }

    // A save that writes no row never says it saved.
    void aSaveWithoutItsRowIsNoSuccess_data() {
        QTest::addColumn<bool>("switched");
        QTest::addColumn<QString>("expected");
        QTest::newRow("product deleted meanwhile") << false << u"该产品已不存在，未能保存。"_s;
        QTest::newRow("account switched under the editor")
            << true << u"该产品属于账户test，当前账户已切换，未能保存。"_s;
    }
    // The product loaded under account "test" is either deleted or belongs to an account no longer
    // current. In both cases the save shows the matching message, adds no row and sends nothing; a
    // switched account leaves the row as it was.
    void aSaveWithoutItsRowIsNoSuccess() {
        QFETCH(bool, switched);
        QFETCH(QString, expected);
        EditorFixture f;
        setFields(f, {u"name1"_s});
        const qint64 id = f.addProducts(u"Watch"_s, 1).front();
        EditWindow edit(f.session);
        edit.build();
        QSignalSpy saved(&edit, &EditWindow::productSaved);
        edit.editPro(id);
        QCOMPARE(edit.account(), u"test"_s);
        edit.control(u"name1"_s)->setValue(u"Changed watch"_s);
        if (switched)
            f.session.curAccount = u"staff@shop.com"_s;
        else
            QVERIFY(f.session.prodConn.exec(u"delete from prod where id=?"_s, {id}));
        const qint64 products = productCount(f);

        edit.saveEdits();

        QCOMPARE(f.ui.shown, QStringList{expected});
        QCOMPARE(saved.count(), 0);
        QCOMPARE(productCount(f), products);
        QCOMPARE(column(f, id, u"name1"_s), switched ? u"Watch 1"_s : u"<no row>"_s);
    }

    // The red results of one product's check do not stay on the next product.
    void loadingClearsTheMessages() {
        EditorFixture f;
        setFields(f, formWithoutDescription(f));
        const qint64 id = f.addProducts(u"Watch"_s, 1).front();
        EditWindow edit(f.session);
        edit.build();
        edit.newProduct();
        edit.saveEdits();
        QCOMPARE(edit.control(u"name1"_s)->tipText(), u"不能为空"_s);
        QCOMPARE(edit.control(u"pic"_s)->tipText(), u"请设置产品图片"_s);
        // Collects the object names of the price control's Input1 cells that show the empty-field
        // tip, the tier cells included.
        const auto emptyCells = [&edit] {
            QStringList empty;
            for (const Input1* cell : edit.control(u"price"_s)->findChildren<Input1*>()) {
                if (cell->tipText() == u"不能为空"_s) empty.append(cell->objectName());
            }
            return empty;
        };
        QVERIFY(!emptyCells().isEmpty()); // the price tiers' own cells

        // Loading a product puts every tip back to its definition's hint and drops the red.
        edit.editPro(id);
        QCOMPARE(emptyCells(), QStringList());
        QCOMPARE(edit.control(u"name1"_s)->tipText(), f.def(u"name1"_s).text(u"g"_s));
        QCOMPARE(edit.control(u"pic"_s)->tipText(), f.def(u"pic"_s).text(u"g"_s));
        QVERIFY(!edit.control(u"name1"_s)->findChild<QLabel*>(u"tip"_s)->styleSheet().contains(u"#ff0000"_s));

        // The tips come back with a new check and go again with newProduct.
        edit.saveEdits(); // the sample product has no picture
        QCOMPARE(edit.control(u"pic"_s)->tipText(), u"请设置产品图片"_s);
        edit.newProduct();
        QCOMPARE(edit.control(u"pic"_s)->tipText(), f.def(u"pic"_s).text(u"g"_s));
    }

    // Changes are counted from the last load or save: nothing before a load, and reloading drops
    // an unsaved k1 edit and shows the stored "watch".
    void unsavedChangesAreKnown() {
        EditorFixture f;
        setFields(f, {u"name1"_s, u"k1"_s});
        const qint64 id = f.addProducts(u"Watch"_s, 1, Dict{{u"k1"_s, u"watch"_s}}).front();
        EditWindow edit(f.session);
        edit.build();
        QVERIFY(!edit.hasUnsavedChanges()); // nothing loaded
        edit.editPro(id);
        QVERIFY(!edit.hasUnsavedChanges());
        edit.control(u"name1"_s)->setValue(u"Watch 2"_s);
        QVERIFY(edit.hasUnsavedChanges());
        edit.saveEdits();
        QCOMPARE(f.ui.shown, QStringList{savedMessage});
        QVERIFY(!edit.hasUnsavedChanges());
        edit.control(u"k1"_s)->setValue(u"clock"_s);
        edit.editPro(id);
        QVERIFY(!edit.hasUnsavedChanges());
        QCOMPARE(edit.control(u"k1"_s)->value(), Value(u"watch"_s));
    }

    // Closing without mustclose refuses the close event and hides the window, and the exib button
    // hides it too; only with mustclose set does close() succeed.
    void closingHides() {
        EditorFixture f;
        setFields(f, {u"name1"_s});
        EditWindow edit(f.session);
        edit.show();
        QVERIFY(edit.isBuilt());
        QVERIFY(!edit.close());
        QVERIFY(edit.isHidden());
        edit.show();
        edit.findChild<QPushButton*>(u"exib"_s)->click();
        QVERIFY(edit.isHidden());
        edit.show();
        edit.mustclose = true;
        QVERIFY(edit.close());
    }

    // A custom attribute longer than its box shows its beginning.
    void longCustomValuesShowTheirStart() {
        EditorFixture f;
        setFields(f, {u"name1"_s, u"custom"_s});
        const QString name = u"Outer shell material"_s;
        const QString value = u"Ninety percent recycled polyester with ten percent elastane lining"_s;
        const qint64 id =
            f.addProducts(u"Coat"_s, 1, Dict{{u"custom"_s, QString(u"{\""_s + name + u"\":\""_s + value + u"\"}"_s)}})
                .front();
        EditWindow edit(f.session);
        edit.show();
        edit.editPro(id);
        QStringList texts;
        for (auto* line : edit.control(u"custom"_s)->findChildren<QLineEdit*>()) {
            if (line->text().isEmpty()) continue;
            texts.append(line->text());
            QCOMPARE(line->cursorPosition(), 0);
        }
        QCOMPARE(texts, (QStringList{name, value}));
        test::saveScreenGrab(&edit, u"editor-custom-attributes"_s);
    }

    // button picks exib or the frame's close; answer is queued for the question; hidden is the
    // expected result.
    void closingWithUnsavedEditsAsks_data() {
        QTest::addColumn<bool>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("关闭, OK discards") << true << int(Interaction::Answer::Ok) << true;
        QTest::newRow("关闭, Cancel keeps the edits") << true << int(Interaction::Answer::Cancel) << false;
        QTest::newRow("the frame's close, Cancel keeps the edits") << false << int(Interaction::Answer::Cancel) << false;
    }

    // An untouched product closes without a question. With an edit, the question is asked once: OK
    // hides the window and Cancel keeps it shown. Either way the edited value stays in the
    // control.
    void closingWithUnsavedEditsAsks() {
        QFETCH(bool, button);
        QFETCH(int, answer);
        QFETCH(bool, hidden);
        EditorFixture f;
        setFields(f, {u"name1"_s});
        const qint64 id = f.addProducts(u"Watch"_s, 1).front();
        EditWindow edit(f.session);
        edit.show();
        edit.editPro(id);
        // Saved or untouched: closing asks nothing.
        edit.findChild<QPushButton*>(u"exib"_s)->click();
        QVERIFY(edit.isHidden());
        QVERIFY(f.ui.shown.isEmpty());

        edit.show();
        edit.control(u"name1"_s)->setValue(u"Watch 2"_s);
        f.ui.answers.enqueue(Interaction::Answer(answer));
        if (button)
            edit.findChild<QPushButton*>(u"exib"_s)->click();
        else
            edit.close();
        QCOMPARE(f.ui.shown,
                 QStringList{u"产品编辑窗口中有未保存的修改，关闭窗口将放弃这些修改。确定要关闭吗？"_s});
        QCOMPARE(edit.isHidden(), hidden);
        QCOMPARE(edit.control(u"name1"_s)->value(), Value(u"Watch 2"_s));
    }

    // The savb button hands the save to the runner set with setSaveRunner; this runner never calls
    // it, so nothing is saved or shown, and runs counts one hand-over.
    void saveTakesTheRunner() {
        EditorFixture f;
        setFields(f, {u"name1"_s});
        EditWindow edit(f.session);
        edit.build();
        int runs = 0;
        edit.setSaveRunner([&runs](const std::function<void()>&) { ++runs; }); // busy: nothing runs
        edit.findChild<QPushButton*>(u"savb"_s)->click();
        QCOMPARE(runs, 1);
        QVERIFY(f.ui.shown.isEmpty());
    }
};

QTEST_MAIN(TestEditWindow)
#include "tst_editwindow.moc"
