/*
 * Runs the batch-edit window: a tree of editable fields on the left, a scrolled canvas in the
 * middle, and a preview list and buttons along the bottom. Choosing a field in the tree calls
 * showFieldEditor, which hides every panel, resets the canvas and places the single panel that
 * matches the field's batch kind. currentEdit later reads that same panel back into a BatchEdit.
 * Each action that changes data (apply, reprice, fit pictures, the two undos) takes the products
 * ticked in the session at the moment of the click and passes the work to runCommand with a
 * CommandContext.
 */
#include "batch/gui/batchwindow.h"

#include "backoffice/picturestore.h"
#include "batch/batchundo.h"
#include "batch/gui/batchpanels.h"
#include "common/gui/twips.h"
#include "common/interaction.h"
#include "editor/fieldkinds.h"
#include "editor/gui/attr7.h"
#include "editor/gui/fieldcontrol.h"
#include "editor/gui/fieldcontrolfactory.h"
#include "pictures/picturepreview.h"
#include "pictures/picturetools.h"
#include "pricing/reprice.h"
#include "startup/command.h"
#include "startup/optionlists.h"
#include "startup/session.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// All three sizes are in twips. panelLeft is each panel's left offset and also the margin kept
// around a placed panel; canvasWidth and canvasHeight are the size every field editor starts from.
constexpr int panelLeft = 240;
constexpr int canvasWidth = 8000;
constexpr int canvasHeight = 4000;

} // namespace

// canvas_ is created without a parent. scroll_->setWidget below gives the scroll area ownership of
// it, and the panels and field controls are all children of the canvas.
BatchWindow::BatchWindow(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), tree_(new QTreeWidget(this)), scroll_(new QScrollArea(this)),
      canvas_(new QWidget), text_(new TextEditPanel(canvas_)), number_(new NumberEditPanel(canvas_)),
      pictures_(new PicturePanel(canvas_)), list_(makeControl(int(ControlKind::List))),
      combo_(makeControl(int(ControlKind::Combo))), category_(makeControl(int(ControlKind::Category))),
      attributes_(makeControl(int(ControlKind::Attribute))), ok_(new QPushButton(u"确定"_s, this)),
      preview_(new QTreeWidget(this)) {
    setObjectName(u"batch"_s);
    // Closing the window deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"批量修改"_s);
    resize(twipsToPixels(12000), twipsToPixels(7800));

    tree_->setObjectName(u"fieldtree"_s);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setFixedWidth(twipsToPixels(2800));
    scroll_->setObjectName(u"scrollpanel"_s);
    scroll_->setWidget(canvas_);
    // With resizing off, the canvas keeps the size that placePanel and growScrollHeight give it,
    // and the scroll bars follow that size.
    scroll_->setWidgetResizable(false);
    ok_->setObjectName(u"PushButton2"_s);
    auto* close = new QPushButton(u"关闭"_s, this);
    close->setObjectName(u"PushButton1"_s);
    auto* previewButton = new QPushButton(u"预览"_s, this);
    previewButton->setObjectName(u"previewButton"_s);
    auto* undoButton = new QPushButton(u"撤销上次批量修改"_s, this);
    undoButton->setObjectName(u"undoButton"_s);
    preview_->setObjectName(u"previewList"_s);
    preview_->setRootIsDecorated(false);
    preview_->setHeaderLabels({u"ID"_s, u"产品标题"_s, u"修改前"_s, u"修改后"_s});
    preview_->setColumnWidth(0, twipsToPixels(700));
    preview_->setColumnWidth(1, twipsToPixels(2800));
    preview_->setColumnWidth(2, twipsToPixels(3600));
    preview_->setFixedHeight(twipsToPixels(1900));
    preview_->hide();

    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addWidget(scroll_, 1);
    layout->addLayout(body, 1);
    layout->addWidget(preview_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(undoButton);
    auto* repriceButton = new QPushButton(u"按定价规则重新定价"_s, this);
    repriceButton->setObjectName(u"repriceButton"_s);
    buttons->addWidget(repriceButton);
    connect(repriceButton, &QPushButton::clicked, this, [this] {
        const QList<qint64> ids = tickedProducts(session_.selIdDic);
        runCommand(session_, [&](CommandContext& context) { repriceProducts(context, ids); });
    });
    buttons->addStretch(1);
    buttons->addWidget(previewButton);
    buttons->addWidget(ok_);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Any change of the current tree item rebuilds the panel, including changes made by
    // setCurrentItem in load and chooseField.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { showFieldEditor(); });
    connect(ok_, &QPushButton::clicked, this, &BatchWindow::applyEdit);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(previewButton, &QPushButton::clicked, this, &BatchWindow::showPreview);
    connect(undoButton, &QPushButton::clicked, this, &BatchWindow::undoLastChange);
    connect(pictures_, &PicturePanel::openFolder, this, [this] {
        session_.interaction->openExternal(pictureFolder(session_.programFolder, session_.curAccount));
    });
    connect(pictures_, &PicturePanel::fitPictures, this, &BatchWindow::fitPictures);
    connect(pictures_, &PicturePanel::previewPicture, this, &BatchWindow::previewPicture);
    connect(pictures_, &PicturePanel::undoPictures, this,
            [this] { runCommand(session_, [](CommandContext& context) { undoPictureFit(context); }); });
    connect(pictures_, &PicturePanel::chooseWatermark, this, [this] {
        const QString path = session_.interaction->openFile(u"选择水印图片"_s, u"PNG (*.png)"_s);
        if (!path.isEmpty()) pictures_->setWatermarkFile(path);
    });
    // picsize is read as bytes and divided down to KB: for example, 204800 gives 200. A result of
    // zero or less is ignored by setLargestKb.
    pictures_->setLargestKb(int(session_.settingsDoc.value(u"picsize"_s).toNumber() / 1024));
    if (combo_ && attributes_) {
        // While the attribute field is chosen, the drop-down picks the
        // category whose attributes the panel offers.
        connect(combo_, &FieldControl::valueChange, this, [this](const QString& value) {
            // combo_ also serves ordinary choice fields. Its changes pick a category only while
            // the attribute field is selected.
            if (selectedField() != u"attr"_s) return;
            if (auto* panel = qobject_cast<Attr7*>(attributes_)) panel->changeCate(value);
            scroll_->setFocus();
        });
    }
    // Controls that grow or shrink enlarge or reduce the canvas by the given number of twips, so
    // the scroll range follows them.
    for (FieldControl* control : {list_, combo_, category_, attributes_}) {
        if (control)
            connect(control, &FieldControl::heightChange, this, [this](int changeH) { growScrollHeight(changeH); });
    }
    // The window starts with no panel shown; load() selects a field and places its panel.
    hideAllPanels();
}

FieldControl* BatchWindow::makeControl(int kind) {
    return createFieldControl(ControlKind(kind), session_, canvas_);
}

// Centres the window on the primary screen and refills the tree from the settings list "f". Each
// item shows the field definition's "c" caption and holds the field key under Qt::UserRole.
void BatchWindow::load() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    tree_->clear();
    QTreeWidgetItem* chosen = nullptr;
    for (const Value& field : session_.settingsDoc.value(u"f"_s).toList().items()) {
        const QString key = field.toText();
        auto* item = new QTreeWidgetItem(tree_, {session_.fieldDefs.value(key).toDict().text(u"c"_s)});
        item->setData(0, Qt::UserRole, key);
        // If two captions are the same, the first one wins.
        if (!chosen && item->text(0) == curtitle) chosen = item;
    }
    // A title that names no field selects the first one.
    if (!chosen) chosen = tree_->topLevelItem(0);
    tree_->setCurrentItem(chosen);
    // This direct call builds the panel even when setCurrentItem emits no change, as happens with
    // an empty tree, where chosen is null.
    showFieldEditor();
}

// The title is stored for the next load(). If no item has this caption, the current selection
// stays as it is.
void BatchWindow::chooseField(const QString& title) {
    curtitle = title;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        if (item->text(0) == title) {
            tree_->setCurrentItem(item);
            return;
        }
    }
}

// Returns an empty key when no item is selected.
QString BatchWindow::selectedField() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void BatchWindow::hideAllPanels() {
    for (QWidget* panel : std::initializer_list<QWidget*>{text_, number_, pictures_, list_, combo_, category_, attributes_}) {
        if (panel) panel->hide();
    }
}

// The canvas only grows here. For example, a panel whose right edge is at pixel 500, with a margin
// of m pixels, makes the canvas at least 501 + m wide.
void BatchWindow::placePanel(QWidget* panel, int topTwips) {
    panel->move(twipsToPixels(panelLeft), twipsToPixels(topTwips));
    panel->adjustSize();
    panel->show();
    // The canvas holds the whole panel, so that the scroll bars reach all of it.
    const int margin = twipsToPixels(panelLeft);
    canvas_->resize(std::max(canvas_->width(), panel->geometry().right() + 1 + margin),
                    std::max(canvas_->height(), panel->geometry().bottom() + 1 + margin));
}

void BatchWindow::growScrollHeight(int twips) {
    canvas_->resize(canvas_->width(), canvas_->height() + twipsToPixels(twips));
}

void BatchWindow::showFieldEditor() {
    hideAllPanels();
    // The canvas is reset before a panel is placed, because placePanel never shrinks it. Without
    // the reset, a large earlier panel would leave empty scroll room.
    canvas_->resize(twipsToPixels(canvasWidth), twipsToPixels(canvasHeight));
    text_->init();
    number_->init();

    const QString key = selectedField();
    const Dict& definition = session_.fieldDefs.value(key).toDict();
    const BatchKind kind = batchKind(key, definition);
    if (kind == BatchKind::Category && category_) {
        category_->init(definition, Dict(), 0, 1000, false);
        placePanel(category_);
        // The category panel always gets a canvas 13000 twips wide, whatever its own width.
        canvas_->resize(twipsToPixels(13000), canvas_->height());
    } else if (kind == BatchKind::Attributes && combo_ && attributes_) {
        const Dict categoryChoice{{u"a"_s, u"cate"_s}, {u"c"_s, u"产品类目"_s}, {u"e"_s, 7000}};
        combo_->init(categoryChoice, session_.cateCache, 0, 1000, false, 1);
        placePanel(combo_);
        // The attribute panel takes the width the window gives it, so that its
        // drop-downs show whole and it scrolls only up and down.
        // The scroll area's own size: its viewport learns it only once shown.
        layout()->activate();
        // The room is the scroll area's contents width less the width of a vertical scroll bar, so
        // the panel still fits once that bar appears.
        const int room = scroll_->contentsRect().width() - scroll_->verticalScrollBar()->sizeHint().width();
        Dict fitted = definition;
        // "e" carries the panel width in twips, less panelLeft on each side. For example, if room
        // converts to 15000 twips, "e" becomes 14520.
        fitted.set(u"e"_s, int(pixelsToTwips(room)) - 2 * panelLeft);
        attributes_->init(fitted, Dict(), 0, 1000, false);
        // The attribute panel starts below the category drop-down, with a 240-twip gap above the
        // drop-down and another between the two.
        placePanel(attributes_, 240 + combo_->heightTwips() + 240);
        // Setting the canvas exactly to room stops horizontal scrolling; only vertical scrolling
        // is left.
        canvas_->resize(room, canvas_->height());
    } else if (kind == BatchKind::Choice) {
        // The definition's "d" code decides whether the list control or the drop-down shows the
        // options.
        FieldControl* control = controlKind(definition.value(u"d"_s).toInt()) == ControlKind::List ? list_ : combo_;
        control->init(definition, readOptionList(session_, definition), 0, 1100, false);
        placePanel(control);
    } else if (kind == BatchKind::Text) {
        placePanel(text_);
    } else if (kind == BatchKind::Number || kind == BatchKind::PriceTiers) {
        placePanel(number_);
    } else if (kind == BatchKind::Pictures) {
        placePanel(pictures_);
    }
    // The view returns to the top, and the previous field's preview is cleared because its rows no
    // longer match the field.
    scroll_->verticalScrollBar()->setValue(0);
    preview_->clear();
    preview_->hide();
}

// Reads back only the panel that matches the field's kind. For pictures, and for fields of no
// kind, the edit carries just the field id.
BatchEdit BatchWindow::currentEdit() const {
    BatchEdit edit;
    edit.fieldId = selectedField();
    const Dict& definition = session_.fieldDefs.value(edit.fieldId).toDict();
    switch (batchKind(edit.fieldId, definition)) {
    case BatchKind::Text:
        edit.text = text_->edit();
        break;
    case BatchKind::Number:
    case BatchKind::PriceTiers:
        edit.number = number_->edit();
        break;
    case BatchKind::Category:
        if (category_) edit.choice = category_->value().toText();
        break;
    case BatchKind::Choice:
        // The choice is read from whichever of the two controls showFieldEditor made visible for
        // this field.
        edit.choice = (list_->isVisible() ? list_ : combo_)->value().toText();
        break;
    case BatchKind::Attributes:
        if (attributes_) edit.attributes = attributes_->value().toDict();
        break;
    case BatchKind::Pictures:
    case BatchKind::None:
        break;
    }
    return edit;
}

void BatchWindow::applyEdit() {
    const BatchEdit edit = currentEdit();
    // Picture fields have their own buttons on the picture panel, so OK does nothing for them.
    if (batchKind(edit.fieldId, session_.fieldDefs.value(edit.fieldId).toDict()) == BatchKind::Pictures) return;
    // The products are those ticked now, not when the window opened.
    const QList<qint64> ids = tickedProducts(session_.selIdDic);
    runCommand(session_, [&](CommandContext& context) { applyBatch(context, edit, ids, upload); });
}

// Reads the watermark file's bytes into the options. If the file cannot be opened, a message is
// shown and nothing is returned, which stops both fitting and previewing.
std::optional<FitOptions> BatchWindow::pictureOptions() {
    FitOptions options = pictures_->options();
    const QString watermark = pictures_->watermarkFile();
    if (!watermark.isEmpty()) {
        QFile file(watermark);
        if (!file.open(QIODevice::ReadOnly)) {
            session_.interaction->message(u"水印图片无法读取："_s + watermark);
            return std::nullopt;
        }
        options.watermark.image = file.readAll();
    }
    return options;
}

void BatchWindow::fitPictures() {
    const std::optional<FitOptions> options = pictureOptions();
    if (!options) return;
    const QList<qint64> ids = tickedProducts(session_.selIdDic);
    runCommand(session_, [&](CommandContext& context) { fitProductPictures(context, ids, *options); });
}

void BatchWindow::previewPicture() {
    const QList<qint64> ids = tickedProducts(session_.selIdDic);
    // Only the first ticked product is previewed, and only its first picture.
    if (ids.isEmpty()) {
        session_.interaction->message(u"请选择要处理图片的产品"_s);
        return;
    }
    const std::optional<FitOptions> options = pictureOptions();
    if (!options) return;
    const PicturePreview preview = previewPictureFit(session_, ids.constFirst(), *options);
    if (!preview.ok()) {
        session_.interaction->message(preview.error);
        return;
    }
    pictures_->showPreview(preview.before, picturePreviewCaption(u"处理前"_s, preview.before), preview.after,
                           preview.unchanged ? u"处理后：无需处理"_s
                                             : picturePreviewCaption(u"处理后"_s, preview.after));
    // Placing the panel again enlarges the canvas to cover the preview pictures that were just
    // added.
    placePanel(pictures_);
}

void BatchWindow::showPreview() {
    const BatchEdit edit = currentEdit();
    preview_->clear();
    // For each ticked product, the list shows its before and after values. A product whose value
    // cannot be read shows a note in place of the after value.
    for (const BatchPreviewRow& row : previewBatch(session_, edit, tickedProducts(session_.selIdDic))) {
        auto* item = new QTreeWidgetItem(preview_, {QString::number(row.id), row.title, row.before,
                                                    row.unreadable ? u"无法读取，不修改"_s : row.after});
        // Titles and values may be longer than their columns, so each one is repeated as a
        // tooltip.
        for (int column = 1; column < 4; ++column)
            item->setToolTip(column, item->text(column));
    }
    // The preview list is shown only when at least one row was produced.
    preview_->setVisible(preview_->topLevelItemCount() > 0);
}

void BatchWindow::undoLastChange() {
    runCommand(session_, [](CommandContext& context) { undoLastBatch(context); });
    // The preview is cleared whatever the undo returned, since its rows may no longer match the
    // stored values.
    preview_->clear();
    preview_->hide();
}

} // namespace velmora
