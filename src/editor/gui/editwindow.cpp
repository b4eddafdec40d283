/*
 * Builds, once and on first show or first use, a scrolling form with one field control per id in
 * the settings, placed by tops_, which is indexed by each control's order. valueChanged checks
 * text entries, passes a category choice to the attribute panel, and lets selector fields show or
 * hide the fields that depend on them. newProduct and editPro fill every field and keep their
 * values as the saved baseline. Saving validates every field, writes the columns to the prod table
 * and takes a new baseline. Closing hides the window, asking first when values differ from that
 * baseline.
 */
#include "editor/gui/editwindow.h"

#include "common/gui/twips.h"
#include "common/interaction.h"
#include "common/text.h"
#include "backoffice/picturestore.h"
#include "editor/editorvalues.h"
#include "editor/fieldkinds.h"
#include "editor/gui/attr7.h"
#include "editor/gui/cate6.h"
#include "editor/gui/custom10.h"
#include "editor/gui/fieldcontrol.h"
#include "editor/gui/fieldcontrolfactory.h"
#include "editor/gui/html5.h"
#include "editor/gui/input1.h"
#include "startup/fieldrules.h"
#include "startup/optionlists.h"
#include "startup/session.h"
#include "storage/recordrow.h"
#include "storage/records.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
// Form layout in twips: first field at 300, left margin 100, 200 between fields and 700 below the
// last.
constexpr int firstTop = 300;
constexpr int controlLeft = 100;
constexpr int controlGap = 200;
constexpr int panelMargin = 700;
const QString saveFailedMessage = QStringLiteral("产品保存失败，请检查填写的内容。");
const QString productGoneMessage = QStringLiteral("该产品已不存在，未能保存。");
const QString otherAccountMessage = QStringLiteral("该产品属于账户%1，当前账户已切换，未能保存。");
const QString unsavedCloseQuestion =
    QStringLiteral("产品编辑窗口中有未保存的修改，关闭窗口将放弃这些修改。确定要关闭吗？");
} // namespace

EditWindow::EditWindow(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), panel_(new QScrollArea(this)), content_(new QWidget),
      savb_(new QPushButton(u"保存"_s, this)), exib_(new QPushButton(u"关闭"_s, this)) {
    setObjectName(u"edit"_s);
    setWindowTitle(u"产品编辑"_s);
    savb_->setObjectName(u"savb"_s);
    exib_->setObjectName(u"exib"_s);
    panel_->setObjectName(u"panel"_s);
    content_->setObjectName(u"content"_s);
    panel_->setWidget(content_);
    // The content keeps the size resizeContent gives it, so the scroll area scrolls instead of
    // squeezing the fields.
    panel_->setWidgetResizable(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(savb_);
    buttons->addWidget(exib_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel_, 1);
    layout->addLayout(buttons);
    connect(savb_, &QPushButton::clicked, this, [this] {
        // The save runs inside saveRunner_ when one is set, otherwise directly.
        if (saveRunner_)
            saveRunner_([this] { saveEdits(); });
        else
            saveEdits();
    });
    connect(exib_, &QPushButton::clicked, this, &QWidget::close);
}

void EditWindow::showEvent(QShowEvent* event) {
    // build() returns at once after its first run, so showing again keeps the form and its values.
    build();
    QWidget::showEvent(event);
}

void EditWindow::closeEvent(QCloseEvent* event) {
    // mustclose lets the window really close; otherwise it is only hidden and kept for the next
    // product.
    if (mustclose) {
        event->accept();
        return;
    }
    event->ignore();
    // Without unsaved changes or without an interaction it hides without asking; any answer but Ok
    // keeps it open.
    if (hasUnsavedChanges() && session_.interaction &&
        session_.interaction->question(unsavedCloseQuestion, Interaction::Buttons::OkCancel) != Interaction::Answer::Ok)
        return;
    hide();
}

void EditWindow::build() {
    if (built_) return;
    built_ = true;
    int top = firstTop;
    int position = 0;
    // Field ids follow the order of "c"; an empty id, one without a definition or one met before
    // is skipped, so each control appears once.
    const List ids = session_.settingsDoc.value(u"c"_s).toList();
    for (const Value& entry : ids.items()) {
        const QString fieldId = entry.toText();
        const Dict d = session_.fieldDefs.value(fieldId).toDict();
        if (fieldId.isEmpty() || d.isEmpty() || controls_.contains(fieldId)) continue;
        const ControlKind kind = controlKind(d.value(u"d"_s).toInt());
        FieldControl* control = createFieldControl(kind, session_, content_);
        // A kind no control takes is left out of the form, so its column is
        // neither shown nor written.
        if (control == nullptr) continue;
        control->setObjectName(fieldId);
        // position becomes the control's order(), which topOf and moveBelow use as its index into
        // tops_.
        control->init(d, readOptionList(session_, d), position);
        connect(control, &FieldControl::valueChange, this, &EditWindow::valueChanged);
        connect(control, &FieldControl::heightChange, this, &EditWindow::moveBelow);
        // This first text box of the form receives focus after loading and after a category
        // choice.
        if (firstInput_ == nullptr && kind == ControlKind::Input)
            firstInput_ = qobject_cast<Input1*>(control);
        fieldIds_.append(fieldId);
        controls_.insert(fieldId, control);
        byOrder_.push_back(control);
        tops_.push_back(top);
        placeControl(control, top);
        control->show();
        // Each field starts its own height plus 200 below the previous one's top.
        top += control->heightTwips() + controlGap;
        ++position;
    }
    scrollHeight_ = top + panelMargin;
    resizeContent();
    // The place it takes when the seller restores it from maximised: whole,
    // with room for the frame the window manager adds.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a 1920 by 1040 area this gives 1632 by 884, centered on the area.
        QRect normal(QPoint(), area.size() * 0.85);
        normal.moveCenter(area.center());
        setGeometry(normal);
    }
    // Defaults for the two selectors; when they change the value, valueChanged passes it to
    // applySelector so the dependent fields follow.
    if (FieldControl* weight = control(u"customweight"_s)) weight->setValue(u"N"_s);
    if (FieldControl* method = control(u"salemethod"_s)) method->setValue(u"sell_by_piece"_s);
}

void EditWindow::placeControl(FieldControl* control, int top) {
    control->move(twipsToPixels(controlLeft), twipsToPixels(top));
}

void EditWindow::resizeContent() {
    int widest = 0;
    for (const FieldControl* control : byOrder_)
        widest = std::max(widest, control->widthTwips());
    // 200 twips of margin to the right of the widest control.
    content_->resize(twipsToPixels(controlLeft + widest + 200), twipsToPixels(scrollHeight_));
}

int EditWindow::topOf(const QString& fieldId) const {
    const FieldControl* field = control(fieldId);
    // -1 for a field that is not on the form.
    if (field == nullptr) return -1;
    return tops_[size_t(field->order())];
}

void EditWindow::moveBelow(int delta, int order) {
    for (FieldControl* field : byOrder_) {
        // Only fields after order move; hiding a 300-high field at order 2 passes -500, lifting
        // every field from order 3 by 500 twips and shrinking the scroll height by as much.
        if (field->order() <= order) continue;
        tops_[size_t(field->order())] += delta;
        placeControl(field, tops_[size_t(field->order())]);
    }
    scrollHeight_ += delta;
    resizeContent();
}

void EditWindow::setFieldShown(const QString& fieldId, bool show) {
    FieldControl* field = control(fieldId);
    if (field == nullptr) return;
    // The field's height plus the gap, the space it took when built.
    const int delta = field->heightTwips() + controlGap;
    if (show) {
        // Room is made before showing and the gap closed after hiding, so the field never overlaps
        // its neighbours.
        moveBelow(delta, field->order());
        field->setVisible(true);
    } else {
        field->setVisible(false);
        moveBelow(-delta, field->order());
    }
}

void EditWindow::valueChanged(const QString& newvalue, const QString& key) {
    auto* field = qobject_cast<FieldControl*>(sender());
    if (field == nullptr) return;
    // Text boxes are only checked; their text changes nothing else in the form.
    if (qobject_cast<Input1*>(field) != nullptr) {
        const QString message = checkValue(newvalue, field->definition());
        field->showInfo(!message.isEmpty(), message);
        return;
    }
    if (qobject_cast<Cate6*>(field) != nullptr) {
        // The attribute panel is rebuilt for the new leaf id, or for an empty one while no leaf is
        // chosen.
        if (auto* attr = qobject_cast<Attr7*>(control(u"attr"_s))) attr->changeCate(newvalue);
        focusFirstInput();
        return;
    }
    // The value of any other control goes to applySelector, which acts only on the two selector
    // keys.
    applySelector(key, newvalue);
}

void EditWindow::applySelector(const QString& key, const QString& newvalue) {
    if (key == u"customweight"_s) {
        const bool show = newvalue == u"Y"_s;
        // "Y" shows the three weight fields; any other value hides them.
        for (const QString& id : {u"basenum"_s, u"pernum"_s, u"addweight"_s})
            setFieldShown(id, show);
    } else if (key == u"salemethod"_s) {
        setFieldShown(u"lotnum"_s, newvalue == u"sell_by_lot"_s);
    }
}

void EditWindow::focusFirstInput() {
    if (firstInput_ != nullptr) firstInput_->box()->setFocus();
}

QString EditWindow::pictureFolder() const {
    return velmora::pictureFolder(session_.programFolder, session_.curAccount);
}

void EditWindow::newProduct() {
    build();
    panel_->verticalScrollBar()->setValue(0);
    // id_ 0 marks a product not yet stored, for which writeProduct adds a row.
    id_ = 0;
    // The account at opening is kept, so a save after switching accounts is refused.
    account_ = session_.curAccount;
    for (const QString& fieldId : fieldIds_) {
        FieldControl* field = controls_.value(fieldId);
        const Value value = newProductValue(fieldId, field->definition());
        field->setValue(value);
        // The panel's values for the next change of category are the new product's.
        if (auto* attr = qobject_cast<Attr7*>(field)) attr->va = value.toDict();
    }
    clearMessages();
    keepSavedValues();
    focusFirstInput();
}

void EditWindow::editPro(qint64 id0) {
    build();
    id_ = id0;
    account_ = session_.curAccount;
    panel_->verticalScrollBar()->setValue(0);
    // Fields are filled only when the product row exists; otherwise they keep what they held.
    const RecordSet rs = session_.prodConn.query(u"select * from prod where id=?"_s, {id0});
    if (rs.isValid() && !rs.atEnd()) {
        const Dict record = readRecord(rs);
        const QString folder = pictureFolder();
        for (const QString& fieldId : fieldIds_) {
            FieldControl* field = controls_.value(fieldId);
            const Value value = valueFromRecord(fieldId, record, folder);
            field->setValue(value);
            // The category picker may rebuild the panel after it; the product's
            // values then stay.
            if (auto* attr = qobject_cast<Attr7*>(field)) attr->va = value.toDict();
        }
    }
    clearMessages();
    keepSavedValues();
    focusFirstInput();
}

void EditWindow::clearMessages() {
    // The lines themselves, the parts of panels included: a panel asked to
    // show its hint would check its parts, and a loaded product shows no result.
    for (FieldControl* field : byOrder_) {
        // The qualified call skips the overrides of Attr7 and Custom10, which would validate their
        // parts; findChildren searches recursively, so parts nested in panels are reached too.
        field->FieldControl::showInfo(false);
        for (FieldControl* part : field->findChildren<FieldControl*>())
            part->FieldControl::showInfo(false);
    }
}

namespace {

// What a field holds, to compare: the description's page text as it stands,
// since its value() also files the pictures it shows.
Value comparableValue(const FieldControl* field) {
    if (const auto* html = qobject_cast<const Html5*>(field)) return html->value2();
    return field->value();
}

} // namespace

void EditWindow::keepSavedValues() {
    // The baseline hasUnsavedChanges compares against, taken after loading and after each save.
    savedValues_.clear();
    for (const QString& fieldId : fieldIds_)
        savedValues_.insert(fieldId, comparableValue(controls_.value(fieldId)));
}

bool EditWindow::hasUnsavedChanges() const {
    // With no product opened yet there is nothing to lose.
    if (account_.isEmpty()) return false;
    for (const QString& fieldId : fieldIds_) {
        if (comparableValue(controls_.value(fieldId)) != savedValues_.value(fieldId)) return true;
    }
    return false;
}

bool EditWindow::validateProduct() {
    bool ok = true;
    // Every field is checked even after one fails, so each shows its own result.
    for (const QString& fieldId : fieldIds_) {
        FieldControl* field = controls_.value(fieldId);
        const auto* attr = qobject_cast<Attr7*>(field);
        const FieldCheck check = checkField(fieldId, field->value(), field->definition(), session_.fieldDefs,
                                            attr != nullptr ? attr->dd() : Dict());
        field->showInfo(check.isErr, check.info);
        bool fieldOk = check.ok;
        // A custom row with only a name or only a value would be lost on saving.
        if (auto* custom = qobject_cast<Custom10*>(field)) fieldOk = fieldOk && custom->rowsComplete();
        ok = ok && fieldOk;
    }
    return ok;
}

void EditWindow::saveEdits() {
    session_.keepRemotePictures = false;
    if (!validateProduct()) {
        if (session_.interaction) session_.interaction->message(invalidProductMessage);
        return;
    }
    writeProduct();
}

void EditWindow::writeProduct() {
    // The current connections are the current account's; a product of
    // another account is never written there.
    if (account_ != session_.curAccount) {
        if (session_.interaction) session_.interaction->message(otherAccountMessage.arg(account_));
        return;
    }
    // An edited product whose row has gone since opening is not written again.
    if (id_ != 0 && session_.prodConn.query(u"select id from prod where id=?"_s, {id_}).atEnd()) {
        if (session_.interaction) session_.interaction->message(productGoneMessage);
        return;
    }
    std::unique_ptr<RecordRow> row;
    // A new product reports page 1 to productSaved, and an edited one the session's current page.
    int page = 1;
    if (id_ != 0) {
        row = std::make_unique<RecordRow>(session_.prodConn, u"prod"_s, id_);
        page = session_.curPage;
    } else {
        row = std::make_unique<RecordRow>(session_.prodConn, u"prod"_s);
        // Only a new row gets these starting columns; every save marks uploadstatus 1.
        row->set(u"checkstatus"_s, u"0"_s);
        row->set(u"pid"_s, QString());
    }
    row->set(u"uploadstatus"_s, u"1"_s);
    Dict columns;
    PictureStore store = pictureStore(session_, session_.curAccount);
    for (const QString& fieldId : fieldIds_) {
        // Each field adds its columns through writeFieldColumns, filing pictures through store.
        writeFieldColumns(fieldId, controls_.value(fieldId)->value(), store, columns);
    }
    // A field without a column of its own is not stored; the others are.
    for (qsizetype i = 0; i < columns.count(); ++i) {
        // Values are trimmed of blanks before they are set.
        if (row->hasColumn(columns.keyAt(i)))
            row->set(columns.keyAt(i), trimBlanks(columns.valueAt(i).toText()));
    }
    if (!row->write()) {
        if (session_.interaction) session_.interaction->message(saveFailedMessage);
        return;
    }
    // A second save of a new product changes the row the first one added.
    id_ = row->id();
    keepSavedValues();
    if (session_.interaction) session_.interaction->message(productSavedMessage);
    Q_EMIT productSaved(page);
}

} // namespace velmora
