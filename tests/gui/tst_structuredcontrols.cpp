/*
 * Exercises the editor's structured field controls through their public calls: the factory that
 * maps a kind code to a control class, the freight control with its template drop-down and carrier
 * rows, the price control with option groups of tiers, the custom name-value control and the
 * picture boxes. Each test builds an EditorFixture for the session and field definitions, calls
 * init with a definition and an optional value and number, and then checks setValue and value
 * round trips. A control reports size changes through heightChange: the first argument is the
 * change in twips and the second echoes the number given to init, and several tests add these
 * changes up against heightTwips.
 */
#include "common/gui/twips.h"
#include "editor/editorfixture.h"
#include "backoffice/picturestore.h"
#include "editor/gui/combo3.h"
#include "editor/gui/custom10.h"
#include "editor/gui/fieldcontrolfactory.h"
#include "editor/gui/input1.h"
#include "editor/gui/list2.h"
#include "editor/gui/pic4.h"
#include "editor/gui/price9.h"
#include "editor/gui/priceoption.h"
#include "editor/gui/ship8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

namespace {

// Two freight templates keyed by id; the shipping tests expect the drop-down to list these two
// plus a custom-freight entry at index 2.
Dict twoTemplates() {
    return Dict{{u"7001"_s, u"Free shipping"_s}, {u"-1"_s, u"原始运费设置"_s}};
}

// Searches the control's rows one by one for the carrier key and returns null when no row has it.
const Ship8::Row* rowOf(const Ship8& ship, const QString& key) {
    for (const Ship8::Row& row : ship.rows()) {
        if (row.key == key) return &row;
    }
    return nullptr;
}

Dict tier(int min, int max, double pri, int days) {
    return Dict{{u"min"_s, min}, {u"max"_s, max}, {u"pri"_s, pri}, {u"days"_s, days}};
}

// Makes n tiers of ten quantities each, with the price one lower per tier: tiers(3) gives 1-10 at
// 9.5, 11-20 at 8.5 and 21-30 at 7.5, all with 7 days.
List tiers(int n) {
    List list;
    for (int i = 0; i < n; ++i)
        list.append(tier(i * 10 + 1, i * 10 + 10, 9.5 - i, 7));
    return list;
}

// Writes size bytes of 'x' so a file can sit exactly on, over or under a size limit; a failed open
// returns from this helper and records the failure, but the calling test carries on.
void writeBytes(const QString& path, qint64 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

} // namespace

class TestStructuredControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a kind code with the class name the factory must build; an unknown code must
    // give no control at all.
    void factory_data() {
        QTest::addColumn<int>("d");
        QTest::addColumn<QString>("className");
        QTest::newRow("110") << 110 << u"velmora::Input1"_s;
        QTest::newRow("220") << 220 << u"velmora::List2"_s;
        QTest::newRow("310") << 310 << u"velmora::Combo3"_s;
        QTest::newRow("4") << 4 << u"velmora::Pic4"_s;
        QTest::newRow("6") << 6 << u"velmora::Cate6"_s;
        QTest::newRow("7") << 7 << u"velmora::Attr7"_s;
        QTest::newRow("8") << 8 << u"velmora::Ship8"_s;
        QTest::newRow("9") << 9 << u"velmora::Price9"_s;
        QTest::newRow("10") << 10 << u"velmora::Custom10"_s;
        QTest::newRow("unknown") << 77 << QString();
    }
    void factory() {
        QFETCH(int, d);
        QFETCH(QString, className);
        EditorFixture f;
        QWidget parent;
        FieldControl* control = createFieldControl(controlKind(d), f.session, &parent);
        // Compares by meta-object class name, so a null control reads as an empty name and matches
        // the unknown row; any control that is built must be parented to the widget passed in.
        QCOMPARE(control ? QString::fromLatin1(control->metaObject()->className()) : QString(), className);
        if (control) QCOMPARE(control->parent(), &parent);
    }

    void shipCustomFreightRoundTrip() {
        EditorFixture f;
        QVERIFY(f.ready);
        Ship8 ship(f.session.carrierDefs);
        // Expects one row per carrier definition and a template drop-down holding both templates
        // with custom freight last.
        ship.init(f.def(u"shiptemp"_s), twoTemplates(), 23);
        QCOMPARE(ship.widthTwips(), 10000);
        QCOMPARE(int(ship.rows().size()), int(f.session.carrierDefs.count()));
        QCOMPARE(ship.tempname()->box()->count(), 3);
        QCOMPARE(ship.tempname()->box()->itemText(2), u"自定义运费"_s);

        // Custom freight is JSON keyed by carrier, each entry with a type and a discount; a
        // carrier left out, such as ems here, must come out unticked, and value must return the
        // same text.
        const QString freight = u"{\"cpam\":{\"type\":\"all_standard\",\"discount\":15},"
                                "\"dhl\":{\"type\":\"all_free\",\"discount\":0}}"_s;
        ship.setValue(freight);
        const Ship8::Row* cpam = rowOf(ship, u"cpam"_s);
        const Ship8::Row* dhl = rowOf(ship, u"dhl"_s);
        const Ship8::Row* ems = rowOf(ship, u"ems"_s);
        QVERIFY(cpam && dhl && ems);
        QVERIFY(cpam->company->isChecked());
        QVERIFY(cpam->stand->isChecked());
        QCOMPARE(cpam->discount->text(), u"15"_s);
        QVERIFY(dhl->company->isChecked());
        QVERIFY(dhl->free->isChecked());
        QVERIFY(!ems->company->isChecked());
        QCOMPARE(ship.value(), Value(freight));

        // A write starts from clean rows.
        ship.setValue(u"{\"ems\":{\"type\":\"all_free\",\"discount\":0}}"_s);
        // cpam had discount 15 from the previous write; a value that names only ems resets it to
        // unticked with discount 0.
        QVERIFY(!cpam->company->isChecked());
        QCOMPARE(cpam->discount->text(), u"0"_s);
        QCOMPARE(ship.value(), Value(u"{\"ems\":{\"type\":\"all_free\",\"discount\":0}}"_s));

        // Nothing ticked and no template: empty text, which the editor refuses.
        ship.setValue(QString());
        QCOMPARE(ship.value(), Value(QString()));
    }

    void shipCarrierWithoutDiscount() {
        EditorFixture f;
        Ship8 ship(f.session.carrierDefs);
        ship.init(f.def(u"shiptemp"_s), twoTemplates());
        // The carrier definitions give sgp no discount, so its row offers only the free choice:
        // standard and discount are hidden, and free starts selected.
        const Ship8::Row* sgp = rowOf(ship, u"sgp"_s); // no discount in the carriers
        QVERIFY(sgp);
        QVERIFY(sgp->stand->isHidden());
        QVERIFY(sgp->discount->isHidden());
        QVERIFY(!sgp->company->isHidden());
        QVERIFY(sgp->free->isChecked());
        // Writing a value keeps it on its one visible choice; a stored
        // standard freight for it shows, and reads back, as free.
        ship.setValue(QString());
        QVERIFY(sgp->free->isChecked());
        ship.setValue(u"{\"sgp\":{\"type\":\"all_standard\",\"discount\":10}}"_s);
        QVERIFY(sgp->company->isChecked());
        QVERIFY(sgp->free->isChecked());
        // The stored standard type with discount 10 reads back as all_free with discount 0.
        QCOMPARE(ship.value(), Value(u"{\"sgp\":{\"type\":\"all_free\",\"discount\":0}}"_s));
    }

    void shipDiscountBounds_data() {
        // A discount is acceptable from 0 up to, but not including, 100; empty input is not
        // acceptable.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        QTest::newRow("zero") << u"0"_s << true;
        QTest::newRow("below 100") << u"99.5"_s << true;
        QTest::newRow("100") << u"100"_s << false;
        QTest::newRow("negative") << u"-1"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void shipDiscountBounds() {
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        EditorFixture f;
        Ship8 ship(f.session.carrierDefs);
        ship.init(f.def(u"shiptemp"_s), twoTemplates());
        QLineEdit* discount = rowOf(ship, u"ems"_s)->discount;
        discount->setText(typed);
        QCOMPARE(discount->hasAcceptableInput(), kept);
    }

    void shipTemplateShrinksAndGrows() {
        EditorFixture f;
        Ship8 ship(f.session.carrierDefs);
        ship.init(f.def(u"shiptemp"_s), twoTemplates(), 5);
        const int customHeight = ship.heightTwips();
        QSignalSpy heights(&ship, &FieldControl::heightChange);

        // Picking a template by value hides the carrier rows: one negative height change, which
        // leaves the drop-down's height plus 300 twips.
        ship.setValue(u"tempname:7001"_s);
        QCOMPARE(ship.value(), Value(u"tempname:7001"_s));
        QCOMPARE(ship.tempname()->valueId(), u"7001"_s);
        QCOMPARE(heights.count(), 1);
        const int shrink = heights.at(0).at(0).toInt();
        QVERIFY(shrink < 0);
        QCOMPARE(heights.at(0).at(1).toInt(), 5);
        QCOMPARE(ship.heightTwips(), customHeight + shrink);
        QCOMPARE(ship.heightTwips(), ship.tempname()->heightTwips() + 300); // only the drop-down remains
        QVERIFY(ship.rows().front().group->isHidden());

        // The person chooses custom freight again.
        ship.tempname()->box()->setCurrentIndex(2);
        // Selecting custom freight in the drop-down brings the rows back with the opposite change
        // and restores the earlier height; with no carrier ticked, the value is empty.
        QCOMPARE(heights.count(), 2);
        QCOMPARE(heights.at(1).at(0).toInt(), -shrink);
        QCOMPARE(ship.heightTwips(), customHeight);
        QVERIFY(!ship.rows().front().group->isHidden());
        QCOMPARE(ship.value(), Value(QString()));
    }

    void newPriceControl() {
        EditorFixture f;
        Price9 price(f.session.fieldDefs);
        // With no value, the control shows one unnamed option group of 4 tiers, the definition's
        // tier limit.
        price.init(f.def(u"price"_s), {}, 14);
        QCOMPARE(price.groups().size(), size_t(1));
        QCOMPARE(price.groups().front()->tierCount(), 4);
        // Empty cells read as zeros.
        const Dict table = price.value().toDict();
        // Every cell reads as 0, and the group's key is the empty option name.
        QCOMPARE(json::toJson(table), u"{\"\":[{\"min\":0,\"max\":0,\"pri\":0,\"days\":0},"
                                      "{\"min\":0,\"max\":0,\"pri\":0,\"days\":0},"
                                      "{\"min\":0,\"max\":0,\"pri\":0,\"days\":0},"
                                      "{\"min\":0,\"max\":0,\"pri\":0,\"days\":0}]}"_s);
        // Only the last row can be removed.
        const auto& rows = price.groups().front()->rows();
        // Only the last row's delete is visible, so tiers are removed from the end.
        QVERIFY(rows[0].deleteline->isHidden());
        QVERIFY(rows[2].deleteline->isHidden());
        QVERIFY(!rows[3].deleteline->isHidden());
    }

    void priceTableRoundTrip() {
        EditorFixture f;
        Dict d = f.def(u"price"_s);
        // Raises the tier limit to 5 so all five of the Blue group's tiers fit.
        d.set(u"f"_s, 5);
        Price9 price(f.session.fieldDefs);
        price.init(d, {}, 3);
        const int startHeight = price.heightTwips();
        QSignalSpy heights(&price, &FieldControl::heightChange);

        const Dict table{{u"Red"_s, tiers(3)}, {u"Blue"_s, tiers(5)}};
        price.setValue(table);
        QCOMPARE(price.groups().size(), size_t(2));
        QCOMPARE(price.groups()[0]->tierCount(), 3);
        QCOMPARE(price.groups()[1]->tierCount(), 5);
        QCOMPARE(price.value(), Value(table));

        // Every change of height was reported, and they add up.
        int total = 0;
        for (const QList<QVariant>& change : heights) {
            total += change.at(0).toInt();
            QCOMPARE(change.at(1).toInt(), 3);
        }
        // Each change carries the init number 3, and the changes must add up to the full growth
        // from the start height.
        QCOMPARE(price.heightTwips(), startHeight + total);
        QVERIFY(total > 0);

        // The second group sits 200 below the first.
        PriceOption* first = price.groups()[0];
        PriceOption* second = price.groups()[1];
        // Groups are stacked: the second starts 260 twips plus the first group's height plus a
        // 200-twip gap down, converted to pixels.
        QCOMPARE(second->y(), twipsToPixels(260 + first->heightTwips() + 200));

        // Back to one option: the extra group goes, the height comes back down.
        price.setValue(Dict{{QString(), tiers(4)}});
        QCOMPARE(price.groups().size(), size_t(1));
        // Going back to one unnamed group returns the control exactly to its start height.
        QCOMPARE(price.heightTwips(), startHeight);
        QCOMPARE(price.value(), Value(Dict{{QString(), tiers(4)}}));
    }

    void priceTierLimit() {
        EditorFixture f;
        Price9 price(f.session.fieldDefs);
        price.init(f.def(u"price"_s)); // "f" is 4
        PriceOption* group = price.groups().front();
        QSignalSpy heights(&price, &FieldControl::heightChange);
        // At the limit of 4, addTier changes nothing and reports no height change.
        group->addTier();
        QCOMPARE(group->tierCount(), 4);
        QCOMPARE(heights.count(), 0);
        // Six tiers are cut to the limit of four, with no height change since the count stays the
        // same.
        price.setValue(Dict{{QString(), tiers(6)}});
        QCOMPARE(group->tierCount(), 4);
        // Deleting the last tier is the one change reported, and its height is negative.
        group->deleteTier(3);
        QCOMPARE(group->tierCount(), 3);
        QCOMPARE(heights.count(), 1);
        QVERIFY(heights.at(0).at(0).toInt() < 0);
        group->deleteTier(0); // the first tier stays
        QCOMPARE(group->tierCount(), 3);
    }

    void priceOptionsAddAndRemove() {
        EditorFixture f;
        Price9 price(f.session.fieldDefs);
        price.init(f.def(u"price"_s));
        QSignalSpy heights(&price, &FieldControl::heightChange);
        // The add button appends a group; the reported growth is the new group's height plus the
        // 200-twip gap between groups.
        price.findChild<QPushButton*>(u"add"_s)->click();
        QCOMPARE(price.groups().size(), size_t(2));
        QCOMPARE(heights.count(), 1);
        const int grown = heights.at(0).at(0).toInt();
        QCOMPARE(grown, price.groups()[1]->heightTwips() + 200);
        // Delete removes the last group and reports exactly the opposite change.
        price.findChild<QPushButton*>(u"delete"_s)->click();
        QCOMPARE(heights.count(), 2);
        QCOMPARE(heights.at(1).at(0).toInt(), -grown);
        price.findChild<QPushButton*>(u"delete"_s)->click(); // group 0 stays
        QCOMPARE(price.groups().size(), size_t(1));
        QCOMPARE(heights.count(), 2);

        // No options clears the one group left.
        price.setValue(Dict{{u"Red"_s, tiers(2)}});
        // An empty table keeps the one group but clears its option name and its cells.
        price.setValue(Dict());
        QCOMPARE(price.groups().front()->optionName()->text(), QString());
        QCOMPARE(price.groups().front()->rows()[0].min->text(), QString());
    }

    void priceCellsShowTheirChecks() {
        EditorFixture f;
        Price9 price(f.session.fieldDefs);
        price.init(f.def(u"price"_s));
        // One tier of quantities 1 to 5 at price 0 with 90 days: days above 60 and a price below
        // 0.01 each get an error tip.
        price.setValue(Dict{{QString(), List{tier(1, 5, 0, 90)}}});
        price.showInfo(true, u"区间"_s);
        const PriceOption::Row& row = price.groups().front()->rows()[0];
        QCOMPARE(row.days->tipText(), u"不能大于60"_s);
        QCOMPARE(row.pri->tipText(), u"不能小于0.01"_s);
        QCOMPARE(row.min->tipText(), QString()); // no hint of its own, no error
        // The control's own tip is the text passed to showInfo.
        QCOMPARE(price.tipText(), u"区间"_s);
    }

    void customRoundTripAndGrowth() {
        EditorFixture f;
        Custom10 custom(f.session.fieldDefs);
        // Starts with one empty pair, whose height is the base for the growth checks.
        custom.init(f.def(u"custom"_s), {}, 6);
        QCOMPARE(custom.rows().size(), size_t(1));
        const int oneRow = custom.heightTwips();
        QSignalSpy heights(&custom, &FieldControl::heightChange);

        const Dict pairs{{u"Color"_s, u"Red"_s}, {u"Size"_s, u"XL"_s}, {u"Material"_s, u"Steel"_s}};
        custom.setValue(pairs);
        QCOMPARE(custom.rows().size(), size_t(3));
        QCOMPARE(custom.value(), Value(pairs));
        // Going from one row to three reports two changes, each the height of one name cell and
        // each carrying the init number 6.
        QCOMPARE(heights.count(), 2);
        QCOMPARE(heights.at(0).at(0).toInt(), custom.rows()[0].nam->heightTwips());
        QCOMPARE(heights.at(0).at(1).toInt(), 6);
        QCOMPARE(custom.heightTwips(), oneRow + 2 * custom.rows()[0].nam->heightTwips());

        // An empty dictionary shows one empty pair and reads back empty.
        custom.setValue(Dict());
        QCOMPARE(custom.rows().size(), size_t(1));
        QCOMPARE(custom.rows()[0].nam->text(), QString());
        QCOMPARE(custom.value(), Value(Dict()));
        QCOMPARE(custom.heightTwips(), oneRow);
    }

    void customValueCaptionIsWhole() {
        EditorFixture f;
        Custom10 custom(f.session.fieldDefs);
        custom.init(f.def(u"custom"_s));
        custom.addRow();
        for (const Custom10::Row& row : custom.rows()) {
            // The value cell's caption is found by object name, and it must be wide enough for its
            // whole text.
            QLabel* caption = row.valu->findChild<QLabel*>(u"title"_s);
            QCOMPARE(caption->text(), u"属性值:  "_s);
            QVERIFY(caption->width() >= caption->fontMetrics().horizontalAdvance(caption->text()));
            // The cell keeps its width and stands beside the name cell.
            QCOMPARE(row.valu->widthTwips(), f.def(u"customvalue"_s).value(u"e"_s).toInt());
            // The value cell sits 1500 twips from the left, plus the name cell's width, plus a
            // 120-twip gap.
            QCOMPARE(row.valu->x(), twipsToPixels(1500 + row.nam->widthTwips() + 120));
        }
    }

    void customCleansWhatItIsGiven() {
        EditorFixture f;
        Dict d = f.def(u"custom"_s);
        // Allows at most two pairs.
        d.set(u"f"_s, 2);
        Custom10 custom(f.session.fieldDefs);
        custom.init(d);
        custom.setValue(Dict{{u"A"_s, QString()}, {u"B"_s, u"1"_s}, {u"C"_s, u"2"_s}, {u"D"_s, u"3"_s}});
        // The pair with an empty value is dropped before the limit applies, so B and C are kept
        // and D is cut.
        QCOMPARE(custom.value(), Value(Dict{{u"B"_s, u"1"_s}, {u"C"_s, u"2"_s}}));
        custom.addRow(); // at the limit
        QCOMPARE(custom.rows().size(), size_t(2));
        // Deleting twice from two rows leaves one, because the first row is never removed.
        custom.deleteRow();
        custom.deleteRow(); // the first row stays
        QCOMPARE(custom.rows().size(), size_t(1));
    }

    void customHalfRows() {
        EditorFixture f;
        Custom10 custom(f.session.fieldDefs);
        custom.init(f.def(u"custom"_s));
        // A row with neither a name nor a value counts as complete, and its name cell shows the
        // definition's hint rather than an error.
        QVERIFY(custom.rowsComplete());
        custom.showInfo(true);
        QCOMPARE(custom.rows()[0].nam->tipText(),
                 f.def(u"customname"_s).text(u"g"_s)); // an empty row is no error
        custom.rows()[0].nam->setValue(u"Color"_s);
        // A name without a value makes the rows incomplete, and the value cell shows an error tip.
        QVERIFY(!custom.rowsComplete());
        custom.showInfo(true);
        QCOMPARE(custom.rows()[0].valu->tipText(), u"不能为空"_s);
    }

    void picturesShowAndOrder() {
        EditorFixture f;
        QVERIFY(f.ready);
        Pic4 pic(f.session);
        pic.init(f.def(u"pic"_s), {}, 7); // "f" is 6
        const QString placeholder = f.session.path(u"skin/nopic.jpg"_s);
        // Boxes at index 6 and above stay hidden, and every box starts on the placeholder.
        for (int i = 0; i < Pic4::boxCount; ++i) {
            QCOMPARE(pic.shownIn(i), placeholder);
            QCOMPARE(pic.box(i)->isHidden(), i >= 6);
        }
        const QString folder = pictureFolder(f.session.programFolder, u"test"_s);
        const QStringList names = QDir(folder).entryList({u"*.jpg"_s}, QDir::Files, QDir::Name);
        QVERIFY(!names.isEmpty());
        List eight;
        // Eight paths that cycle through the test folder's pictures, which is more than the six
        // visible boxes.
        for (int i = 0; i < 8; ++i)
            eight.append(QString(folder + names.value(i % names.size())));
        pic.setValue(eight);
        QCOMPARE(pic.value(), Value(eight)); // the list keeps all eight
        // Box i shows entry i + 1, so the boxes show entries 1 to 6; entries 0 and 7 live only in
        // the value.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(pic.shownIn(i), eight.at(i + 1).toText());

        // A path that shows no picture keeps the placeholder and stays in the list.
        pic.setValue(List{QString(folder + u"missing.jpg"_s)});
        QCOMPARE(pic.shownIn(0), placeholder);
        QCOMPARE(pic.value().toList().count(), 1);
    }

    void picturesAddAndDelete() {
        EditorFixture f;
        Pic4 pic(f.session);
        pic.init(f.def(u"pic"_s));
        pic.setValue(List());
        // The size limit comes from picsize in the settings document.
        const qint64 limit = qint64(f.session.settingsDoc.value(u"picsize"_s).toNumber());
        QVERIFY(limit > 0);
        QTemporaryDir outside;
        const QString exact = outside.path() + u"/exact.jpg"_s;
        const QString tooBig = outside.path() + u"/big.jpg"_s;
        const QString empty = outside.path() + u"/empty.jpg"_s;
        writeBytes(exact, limit);
        writeBytes(tooBig, limit + 1);
        writeBytes(empty, 0);

        // Answers for the next four file dialogs, in order: a file of exactly the limit, one byte
        // over, an empty file, and a cancel. Only the first is added; the oversized file and the
        // empty file each show the definition's hint once.
        f.ui.fileAnswers << exact << tooBig << empty << QString();
        pic.findChild<QPushButton*>(u"add"_s)->click();
        pic.findChild<QPushButton*>(u"add"_s)->click();
        pic.findChild<QPushButton*>(u"add"_s)->click();
        pic.findChild<QPushButton*>(u"add"_s)->click(); // dialog cancelled
        QCOMPARE(pic.value(), Value(List{exact}));
        const QString hint = f.def(u"pic"_s).text(u"g"_s);
        QCOMPARE(f.ui.shown, (QStringList{hint, hint}));

        // Three pictures, delete one: two stay, the third box shows the placeholder.
        f.ui.fileAnswers << exact << exact;
        pic.addPicture();
        pic.addPicture();
        QCOMPARE(pic.value().toList().count(), 3);
        pic.findChild<QPushButton*>(u"delete"_s)->click();
        QCOMPARE(pic.value().toList().count(), 2);
        QCOMPARE(pic.shownIn(2), f.session.path(u"skin/nopic.jpg"_s));
        pic.deleteLast();
        pic.deleteLast();
        pic.deleteLast(); // nothing left to delete
        QCOMPARE(pic.value().toList().count(), 0);
    }

    void picturesUpToTheLimit() {
        EditorFixture f;
        Pic4 pic(f.session);
        pic.init(f.def(u"pic"_s));
        QTemporaryDir outside;
        const QString small = outside.path() + u"/small.jpg"_s;
        writeBytes(small, 10);
        List six;
        for (int i = 0; i < 6; ++i)
            six.append(small);
        pic.setValue(six);
        // A spare answer is queued to show whether a dialog opens: at six pictures addPicture asks
        // for nothing, so the answer stays queued and the list stays at six.
        f.ui.fileAnswers << small;
        pic.addPicture(); // a seventh is not asked for
        QCOMPARE(pic.value().toList().count(), 6);
        QCOMPARE(f.ui.fileAnswers.size(), 1);
    }
};

QTEST_MAIN(TestStructuredControls)
#include "tst_structuredcontrols.moc"
