/*
 * Lets the user choose either a back-office freight template or the product's own freight per
 * carrier. tempname_ is a combo of the templates plus a custom entry with an empty key; changing
 * it runs templateChanged, which shows or hides the carrier rows and the hint and reports the
 * height change. Each Row ties a carrier key to a tick box, a standard/free radio pair and a
 * discount box, all inside one frame per carrier. value and setValue turn this state into, and
 * read it back from, either a "tempname:" string or a JSON object.
 */
#include "editor/gui/ship8.h"

#include "common/gui/twips.h"
#include "editor/editorvalues.h"
#include "editor/gui/combo3.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
constexpr int controlWidth = 10000;
constexpr int groupHeight = 360;
constexpr int groupWidth = 7000;
constexpr int tipHeight = 252;
const QString templatePrefix = QStringLiteral("tempname:");
} // namespace

Ship8::Ship8(const Dict& carrierDefs, QWidget* parent)
    : FieldControl(parent), carrierDefs_(carrierDefs), tempname_(new Combo3(this)) {
    tempname_->setObjectName(u"tempname"_s);
    connect(tempname_, &FieldControl::valueChange, this, &Ship8::templateChanged);
}

void Ship8::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                 int titleAlign) {
    setUpCommon(d, orderNum, titleWidth, showTips, titleAlign);
    titleWidth_ = titleWidth;
    Dict templates = baseData;
    // The empty key stands for custom freight, which the empty value set just below selects.
    templates.set(QString(), u"自定义运费"_s);
    tempname_->init(d, templates, 0, 0, false, 0, controlWidth - titleWidth);
    tempname_->setValue(QString());
    place(tempname_, titleWidth, 0, controlWidth - titleWidth, tempname_->heightTwips());

    // Deleting each frame also deletes the widgets created inside it.
    for (const Row& row : rows_)
        delete row.group;
    rows_.clear();
    int top = tempname_->heightTwips() + 300;
    for (qsizetype i = 0; i < carrierDefs_.count(); ++i) {
        const Dict carrier = carrierDefs_.valueAt(i).toDict();
        Row row;
        row.key = carrierDefs_.keyAt(i);
        row.group = new QFrame(this);
        row.group->setObjectName(u"group"_s + QString::number(i));
        row.company = new QCheckBox(carrier.text(u"title"_s), row.group);
        row.company->setObjectName(u"company"_s);
        row.stand = new QRadioButton(u"标准运费"_s, row.group);
        row.stand->setObjectName(u"stand"_s);
        row.discountTitle = new QLabel(u"减免"_s, row.group);
        row.discount = new QLineEdit(u"0"_s, row.group);
        row.discount->setObjectName(u"discount"_s);
        // A discount is a percentage below 100.
        auto* validator = new QDoubleValidator(0, 99.99, 2, row.discount);
        validator->setNotation(QDoubleValidator::StandardNotation);
        row.discount->setValidator(validator);
        // The filter lets eventFilter keep focus in a box whose text the validator rejects, such
        // as "100" or an empty box.
        row.discount->installEventFilter(this);
        row.percent = new QLabel(u" %"_s, row.group);
        row.free = new QRadioButton(u"免运费"_s, row.group);
        row.free->setObjectName(u"free"_s);
        place(row.company, 0, 40, 2400, 280);
        place(row.stand, 2400, 40, 1200, 280);
        place(row.discountTitle, 3650, 40, 500, 280);
        place(row.discount, 4150, 20, 700, 300);
        place(row.percent, 4850, 40, 400, 280);
        place(row.free, 5300, 40, 1400, 280);
        place(row.group, titleWidth, top, groupWidth, groupHeight);
        // Both radio buttons share the row's frame, so checking one unchecks the other; a carrier
        // without a discount starts as free.
        const bool hasDiscount = carrier.contains(u"discount"_s);
        row.hasDiscount = hasDiscount;
        row.stand->setVisible(hasDiscount);
        row.discountTitle->setVisible(hasDiscount);
        row.discount->setVisible(hasDiscount);
        row.percent->setVisible(hasDiscount);
        (hasDiscount ? row.stand : row.free)->setChecked(true);
        row.group->show();
        rows_.push_back(row);
        top += groupHeight;
    }
    placeTip(titleWidth, top + 50, controlWidth - titleWidth, true);
    setSizeTwips(controlWidth, customHeight());
}

int Ship8::customHeight() const {
    // With a 300-twip combo and three carriers this gives 300 + 300 + 1080 = 1680, and the height
    // is 1680 + 50 + 252 + 300 = 2282.
    const int lastBottom = tempname_->heightTwips() + 300 + groupHeight * int(rows_.size());
    return lastBottom + 50 + tipHeight + 300;
}

int Ship8::templateHeight() const {
    return tempname_->heightTwips() + 300;
}

Value Ship8::value() const {
    const QString chosen = tempname_->text();
    // A chosen template wins: the carrier rows are ignored, and the value is "tempname:" followed
    // by the template's key.
    if (!chosen.isEmpty()) return QString(templatePrefix + chosen);
    Dict freight;
    for (const Row& row : rows_) {
        if (!row.company->isChecked()) continue;
        Dict entry;
        entry.set(u"type"_s, row.stand->isChecked() ? u"all_standard"_s : u"all_free"_s);
        // The discount is stored for free carriers too, as whatever number the box holds.
        entry.set(u"discount"_s, numberValue(row.discount->text()));
        freight.set(row.key, entry);
    }
    if (freight.isEmpty()) return QString();
    return json::toJson(freight);
}

void Ship8::setValue(const Value& value) {
    QString text = value.toText();
    if (text.isEmpty()) text = u"{}"_s;
    // A carrier without a discount box can only be free: its standard choice is never shown.
    for (const Row& row : rows_) {
        (row.hasDiscount ? row.stand : row.free)->setChecked(true);
        // Every row is reset first, so carriers missing from the text end up unticked.
        row.company->setChecked(false);
        row.discount->setText(u"0"_s);
    }
    tempname_->setValue(QString());
    // The prefix is matched anywhere in the text and in any letter case; "TempName: 12" selects
    // the template keyed "12".
    if (text.contains(templatePrefix, Qt::CaseInsensitive)) {
        QString id = text;
        id.remove(templatePrefix, Qt::CaseInsensitive);
        tempname_->setValue(id.trimmed());
        return;
    }
    const Dict freight = json::parseDict(text);
    // Carriers named in the text but not among the rows are ignored.
    for (const Row& row : rows_) {
        if (!freight.contains(row.key)) continue;
        const Dict entry = freight.value(row.key).toDict();
        row.company->setChecked(true);
        // Any type other than "all_standard", or a carrier without a discount box, is shown as
        // free, and its discount stays at 0.
        if (entry.text(u"type"_s) == u"all_standard"_s && row.hasDiscount) {
            row.stand->setChecked(true);
            row.discount->setText(entry.text(u"discount"_s));
        } else {
            row.free->setChecked(true);
        }
    }
}

void Ship8::templateChanged() {
    const bool custom = tempname_->text().isEmpty();
    const int newHeight = custom ? customHeight() : templateHeight();
    for (const Row& row : rows_)
        row.group->setVisible(custom);
    tip_->setVisible(custom);
    const int change = newHeight - heightTwips();
    // No size change means no signal, so switching between two templates resizes nothing.
    if (change == 0) return;
    setSizeTwips(widthTwips(), newHeight);
    Q_EMIT heightChange(change, order());
}

bool Ship8::eventFilter(QObject* watched, QEvent* event) {
    // Leaving a discount box is refused while it holds no valid percentage.
    if (event->type() == QEvent::FocusOut) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        // A box holding unacceptable input gets focus back through a zero-delay timer, which runs
        // after the focus change finishes and is dropped if the box is destroyed first.
        if (box != nullptr && !box->hasAcceptableInput())
            QTimer::singleShot(0, box, [box] { box->setFocus(); });
    }
    return FieldControl::eventFilter(watched, event);
}

} // namespace velmora
