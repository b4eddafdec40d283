/*
 * Exercises the three field controls Input1, List2 and Combo3, each built from a definition Dict,
 * and checks their title text and alignment, their sizes in twips, how values are set and read,
 * and when valueChange fires. Each test builds a control with init, passing the definition, the
 * options, an order and a title width, then the optional arguments the tests vary. It then reads
 * the results back through accessors and child widgets. The anonymous helpers build definitions
 * and option sets and fake a loss of focus.
 */
#include "common/gui/twips.h"
#include "editor/gui/combo3.h"
#include "editor/gui/input1.h"
#include "editor/gui/list2.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Builds a field definition. Going by the checks below, "a" comes back as the field name in
// valueChange, "c" as the title, "d" chooses the kind of control, "e" gives the 6000 twips read by
// widthTwips, "g" is the hint text and "n" marks the field as required.
Dict definition(int kind, int required = 0) {
    Dict d;
    d.set(u"a"_s, u"field"_s);
    d.set(u"c"_s, u"标题"_s);
    d.set(u"d"_s, kind);
    d.set(u"e"_s, 6000);
    d.set(u"g"_s, u"提示"_s);
    d.set(u"n"_s, required);
    return d;
}

// Options map a key to the text shown, and keys k1 to k3 appear in this order as rows 0 to 2, as
// listValues and comboValues rely on.
Dict threeOptions() {
    Dict options;
    options.set(u"k1"_s, u"One"_s);
    options.set(u"k2"_s, u"Two"_s);
    options.set(u"k3"_s, u"Three"_s);
    return options;
}

// Finds a part of a control by object name, such as "title" or "tip", and gives null if there is
// none.
QLabel* part(QWidget* control, const QString& name) {
    return control->findChild<QLabel*>(name);
}

// Sends the focus-out straight to the box, so the control reacts as to a lost focus without any
// window being shown or the focus really moving.
void loseFocus(QWidget* box) {
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &event);
}

} // namespace

class TestFieldControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The required mark "* " is added only when the field is required, hints are shown and
    // notshowxh is false, while the tip follows showTips alone.
    void titles_data() {
        QTest::addColumn<int>("required");
        QTest::addColumn<bool>("showTips");
        QTest::addColumn<bool>("notshowxh");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("tipShown");
        QTest::newRow("required with tips") << 1 << true << false << u"* 标题:  "_s << true;
        QTest::newRow("required without tips") << 1 << false << false << u"标题:  "_s << false;
        QTest::newRow("not required") << 0 << true << false << u"标题:  "_s << true;
        QTest::newRow("mark suppressed") << 1 << true << true << u"标题:  "_s << true;
    }
    void titles() {
        QFETCH(int, required);
        QFETCH(bool, showTips);
        QFETCH(bool, notshowxh);
        QFETCH(QString, title);
        QFETCH(bool, tipShown);
        Input1 input;
        // The sixth argument 1 gives a right-aligned title, next to the 0 and 2 that
        // titleAlignment checks.
        input.init(definition(110, required), Dict(), 0, 1500, showTips, 1, 0, notshowxh);
        QCOMPARE(input.titleText(), title);
        QCOMPARE(input.tipShown(), tipShown);
        QLabel* titleLabel = part(&input, u"title"_s);
        // The title label is exactly as wide as the title width argument, 1500 twips converted to
        // pixels.
        QCOMPARE(titleLabel->width(), twipsToPixels(1500));
        QVERIFY(titleLabel->alignment() & Qt::AlignRight);
        QCOMPARE(input.tipText(), u"提示"_s);

        // The other controls share the title rule.
        Combo3 combo;
        // Combo3 gets no notshowxh argument, so in the "mark suppressed" row it still shows "* "
        // and the expected text switches.
        combo.init(definition(310, required), threeOptions(), 0, 1500, showTips);
        QCOMPARE(combo.titleText(), notshowxh ? u"* 标题:  "_s : title);
    }

    void titleAlignment() {
        List2 list;
        list.init(definition(210), threeOptions(), 0, 1200, true, 0);
        QVERIFY(part(&list, u"title"_s)->alignment() & Qt::AlignLeft);
        // Calling init again on the same list lays the title out anew: 0 gives left and 2 centred
        // alignment, while 1 gives right as in titles.
        list.init(definition(210), threeOptions(), 0, 1200, true, 2);
        QVERIFY(part(&list, u"title"_s)->alignment() & Qt::AlignHCenter);
    }

    // Heights are in twips and the hint line adds 252, so a one-line input is 252 + 252 = 504 and
    // a drop-down is 300 + 252 = 552. An empty list without hints has no height at all.
    void heights_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("showTips");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("height");
        QTest::newRow("one line") << u"input1"_s << 110 << true << 0 << 504;
        QTest::newRow("one line, no tips") << u"input1"_s << 110 << false << 0 << 252;
        QTest::newRow("several lines") << u"input1"_s << 120 << true << 0 << 1260;
        // A list's height follows its rows in the font (-1): checked below.
        QTest::newRow("list of three") << u"list2"_s << 220 << true << 3 << -1;
        QTest::newRow("empty list") << u"list2"_s << 210 << false << 0 << 0;
        QTest::newRow("drop-down") << u"combo3"_s << 310 << true << 3 << 552;
        QTest::newRow("drop-down, no tips") << u"combo3"_s << 320 << false << 3 << 300;
    }
    void heights() {
        QFETCH(QString, control);
        QFETCH(int, kind);
        QFETCH(bool, showTips);
        QFETCH(int, options);
        QFETCH(int, height);
        Dict items;
        for (int i = 1; i <= options; ++i)
            items.set(u"k"_s + QString::number(i), u"Item"_s);
        // Each control is held through the FieldControl base, so the checks after the branches use
        // only its interface.
        std::unique_ptr<FieldControl> field;
        if (control == u"input1"_s) {
            auto* input = new Input1;
            input->init(definition(kind), items, 0, 1500, showTips);
            field.reset(input);
        } else if (control == u"list2"_s) {
            auto* list = new List2;
            list->init(definition(kind), items, 0, 1500, showTips);
            field.reset(list);
            if (height < 0) {
                // Each of the three rows takes at least 200 twips of the box's height.
                QVERIFY(list->box()->height() >= twipsToPixels(200 * options));
                // Worked: a box of H pixels is converted back to twips and 252 is added for the
                // hint. Rounding in the two conversions is why the match gets a small slack.
                height = int(pixelsToTwips(list->box()->height())) + (showTips ? 252 : 0);
                QVERIFY(qAbs(field->heightTwips() - height) <= 15); // within a pixel
                // Once the slack check passes, the exact value is adopted so that the shared
                // comparisons below hold.
                height = field->heightTwips();
            }
        } else {
            auto* combo = new Combo3;
            combo->init(definition(kind), items, 0, 1500, showTips);
            field.reset(combo);
        }
        QCOMPARE(field->heightTwips(), height);
        // height() in pixels must equal the twips height converted, and the width comes from the
        // definition's 6000 whatever the kind.
        QCOMPARE(field->height(), twipsToPixels(height));
        QCOMPARE(field->widthTwips(), 6000);
    }

    // Every entry of a short list is readable without scrolling; a long one
    // shows at least five and scrolls to the rest.
    void listShowsItsEntries_data() {
        // Five and eight entries fit whole, while twenty show at least five and need a scroll bar.
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("five") << 5 << false;
        QTest::newRow("eight") << 8 << false;
        QTest::newRow("twenty") << 20 << true;
    }
    void listShowsItsEntries() {
        QFETCH(int, options);
        QFETCH(bool, scrolls);
        Dict items;
        for (int i = 1; i <= options; ++i)
            items.set(u"k"_s + QString::number(i), QString(u"Spandex(氨纶) "_s + QString::number(i)));
        QWidget window;
        // Fixes the font family and size that the row heights, and so the counts of whole rows,
        // depend on.
        window.setStyleSheet(u"QWidget { font-family: \"Noto Sans CJK SC\"; font-size: 9pt; }"_s);
        auto* list = new List2(&window);
        list->init(definition(220), items, 0, 1500, true);
        // The window is given exactly the control's size, so the list is measured as the control
        // lays it out.
        window.resize(list->size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QListWidget* box = list->box();
        int whole = 0;
        // A row counts only when it lies wholly inside the viewport, so a row cut at the bottom
        // edge does not count.
        for (int i = 0; i < box->count(); ++i) {
            const QRect row = box->visualItemRect(box->item(i));
            if (row.top() >= 0 && row.bottom() < box->viewport()->height()) ++whole;
        }
        QVERIFY2(whole >= std::min(options, 5), qPrintable(QString::number(whole) + u" rows readable"_s));
        // All rows being whole must mean no scrolling, and any hidden row must mean a scroll range
        // above zero.
        QCOMPARE(whole == options, !scrolls);
        QCOMPARE(box->verticalScrollBar()->maximum() > 0, scrolls);
        // The hint line starts below the list.
        QVERIFY(list->findChild<QLabel*>(u"tip"_s)->geometry().top() >= box->geometry().bottom());
    }

    // A wheel turn changes the drop-down only while its box holds the focus. Otherwise the event
    // is left unaccepted and the value stays k1.
    void dropDownTakesTheWheelOnlyWithFocus_data() {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("value");
        QTest::newRow("without focus") << false << false << u"k1"_s;
        QTest::newRow("with focus") << true << true << u"k2"_s;
    }
    void dropDownTakesTheWheelOnlyWithFocus() {
        QFETCH(bool, focused);
        QFETCH(bool, taken);
        QFETCH(QString, value);
        Combo3 combo;
        combo.init(definition(310), threeOptions());
        combo.setValue(u"k1"_s);
        combo.show();
        // The window must be active before the focus can be set or cleared reliably.
        QVERIFY(QTest::qWaitForWindowActive(&combo));
        // A shown window hands the focus to its first box; take it away for the case without.
        if (focused)
            combo.box()->setFocus();
        else
            combo.box()->clearFocus();
        QTRY_COMPARE(combo.box()->hasFocus(), focused);
        QCOMPARE(combo.box()->focusPolicy(), Qt::StrongFocus); // a wheel does not give it the focus
        QSignalSpy changes(&combo, &FieldControl::valueChange);
        const QPointF inside(5, 5);
        // A delta of -120 is one notch turned towards the user, which moves the choice one row
        // down, from k1 to k2.
        QWheelEvent wheel(inside, combo.box()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo.box(), &wheel);
        QCOMPARE(wheel.isAccepted(), taken);
        QCOMPARE(combo.value(), Value(value));
        QCOMPARE(changes.count(), taken ? 1 : 0);
    }

    // The box fills what the title leaves: 900 + 3200 = 4100 for the input and 750 + 3200 = 3950
    // for the drop-down, whose box starts right after the title at 750.
    void widths() {
        Input1 input;
        input.init(definition(110), Dict(), 0, 900, false, 1, 4100);
        QCOMPARE(input.widthTwips(), 4100);
        QCOMPARE(input.box()->width(), twipsToPixels(3200));
        Combo3 combo;
        combo.init(definition(310), threeOptions(), 0, 750, false, 1, 3950);
        QCOMPARE(combo.widthTwips(), 3950);
        QCOMPARE(combo.box()->width(), twipsToPixels(3200));
        QCOMPARE(combo.box()->x(), twipsToPixels(750));
    }

    // setValue trims the text and reports nothing, while every focus loss reports the current text
    // and the field name "field", changed or not.
    void inputValues() {
        Input1 input;
        // The third argument is the order, which order() gives back.
        input.init(definition(110), Dict(), 7);
        QCOMPARE(input.order(), 7);
        QSignalSpy changes(&input, &FieldControl::valueChange);
        input.setValue(u"  Velmora watch  "_s);
        QCOMPARE(input.text(), u"Velmora watch"_s);
        QCOMPARE(changes.count(), 0); // writing is not reported; losing the focus is

        loseFocus(input.box());
        loseFocus(input.box()); // also without a change
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(1).at(0).toString(), u"Velmora watch"_s);
        QCOMPARE(changes.at(1).at(1).toString(), u"field"_s);

        Input1 lines;
        lines.init(definition(120));
        // On a multi-line input only the outer spaces go and the line break stays, and the box is
        // a QPlainTextEdit.
        lines.setValue(u"line 1\nline 2 "_s);
        QCOMPARE(lines.text(), u"line 1\nline 2"_s);
        QVERIFY(qobject_cast<QPlainTextEdit*>(lines.box()));
    }

    // On a multi-choice list a value is keys joined by "|||", given back in row order, so
    // "k3|||k1" reads as "k1|||k3". There is one report for each actual change.
    void listValues() {
        List2 list;
        list.init(definition(220), threeOptions(), 3);
        QCOMPARE(list.box()->item(0)->text(), u"One"_s);
        QSignalSpy changes(&list, &FieldControl::valueChange);

        list.setValue(u"k3|||k1"_s);
        QCOMPARE(list.text(), u"k1|||k3"_s);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toString(), u"k1|||k3"_s);
        QCOMPARE(changes.at(0).at(1).toString(), u"field"_s);

        list.setValue(u"k1|||k3"_s); // the value it has
        QCOMPARE(changes.count(), 1);
        // A key that names no row leaves the current choice in place rather than clearing it.
        list.setValue(u"nothing"_s); // names no item: the choice stays
        QCOMPARE(list.text(), u"k1|||k3"_s);
        QCOMPARE(changes.count(), 1);

        // A choice of the person is reported once.
        list.box()->item(1)->setSelected(true);
        // Selecting row 1 by hand adds k2 to the existing choice and reports the whole set.
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(1).at(0).toString(), u"k1|||k2|||k3"_s);
    }

    // On a single-choice list keys match regardless of letter case, and text gives the key as
    // stored. Of several matches only the last is kept.
    void listLetterCase() {
        List2 single;
        single.init(definition(210), threeOptions());
        QSignalSpy changes(&single, &FieldControl::valueChange);
        single.setValue(u"K1"_s);
        QCOMPARE(single.text(), u"k1"_s);
        single.setValue(u"k2|||k3"_s); // several matches: the last wins
        QCOMPARE(single.text(), u"k3"_s);
        QCOMPARE(changes.count(), 2);

        // init replaces the options and clears the choice, so the old key k3 is gone.
        single.init(definition(210), Dict{{u"x"_s, u"X"_s}});
        QCOMPARE(single.box()->count(), 1); // init refills
        QCOMPARE(single.text(), QString());
    }

    // Unlike the list, the drop-down compares keys with their letter case, so "K1" matches nothing
    // and nothing is reported. Here text() gives the key.
    void comboValues() {
        Combo3 combo;
        combo.init(definition(310), threeOptions());
        QCOMPARE(combo.text(), QString());
        QCOMPARE(combo.valueId(), QString());
        QSignalSpy changes(&combo, &FieldControl::valueChange);

        combo.setValue(u"K1"_s); // keys compare exactly
        QCOMPARE(combo.text(), QString());
        QCOMPARE(changes.count(), 0);
        combo.setValue(u"k2"_s);
        QCOMPARE(combo.text(), u"k2"_s);
        QCOMPARE(combo.valueId(), u"k2"_s);
        QCOMPARE(changes.count(), 1);
        combo.setValue(u"k2"_s);
        QCOMPARE(changes.count(), 1);

        combo.box()->setCurrentIndex(2); // the person chooses
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(1).at(0).toString(), u"k3"_s);
    }

    void comboFreeText() {
        Combo3 combo;
        // Kind 320 accepts text that is no key: text keeps it and valueId is empty. Choosing a row
        // gives the shown text, with its key as valueId.
        combo.init(definition(320), threeOptions());
        QSignalSpy changes(&combo, &FieldControl::valueChange);
        combo.setValue(u"typed text"_s);
        QCOMPARE(combo.text(), u"typed text"_s);
        QCOMPARE(combo.valueId(), QString());
        QCOMPARE(changes.count(), 1);
        combo.box()->setCurrentIndex(0);
        QCOMPARE(combo.text(), u"One"_s);
        QCOMPARE(combo.valueId(), u"k1"_s);
        QCOMPARE(changes.count(), 2);
    }

    // showInfo(true, message) replaces the hint with the message in red, and showInfo(false)
    // brings back the definition's hint in grey.
    void hints() {
        Input1 input;
        input.init(definition(110));
        QLabel* tip = part(&input, u"tip"_s);
        input.showInfo(true, u"不能为空"_s);
        QCOMPARE(input.tipText(), u"不能为空"_s);
        QVERIFY(tip->styleSheet().contains(u"#ff0000"_s));
        input.showInfo(false);
        QCOMPARE(input.tipText(), u"提示"_s);
        QVERIFY(tip->styleSheet().contains(u"#404040"_s));
    }
};

// QTEST_MAIN builds the application object the widgets need and runs each private slot above.
QTEST_MAIN(TestFieldControls)
#include "tst_fieldcontrols.moc"
