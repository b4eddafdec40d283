/*
 * Builds the three editor panels that the batch window places on its canvas: one for text, one for
 * numbers and one for pictures. Each constructor makes its child widgets, lays them on a grid with
 * no outer margin, and fixes the panel's width. The entries are read back as one plain value by
 * edit() or options() when the user applies or previews. init() empties the entry boxes, so a
 * panel shown again for another field starts blank. The picture panel does no work of its own: its
 * buttons only emit signals for the owner to handle, and it displays whatever bytes the owner
 * passes to showPreview().
 */
#include "batch/gui/batchpanels.h"

#include "common/gui/twips.h"
#include "common/number.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Every caption on the panels is one of these wrapped labels. Plain-text format shows any
// markup-like characters in a caption as they are, instead of reading them as rich text.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The object name given here lets a box be found with findChild by that name. The parent owns the
// box.
QLineEdit* box(const QString& name, QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(name);
    return line;
}

// Parses the box text with readNumber and narrows the result to float. An empty box is passed
// through too, so its value is whatever readNumber returns for an empty string.
float boxNumber(const QLineEdit* line) {
    return float(readNumber(line->text()));
}

} // namespace

TextEditPanel::TextEditPanel(QWidget* parent)
    : QWidget(parent), start_(box(u"starttext"_s, this)), end_(box(u"endtext"_s, this)),
      find_(box(u"findtext"_s, this)), replace_(box(u"replacetext"_s, this)), newText_(new QPlainTextEdit(this)) {
    setObjectName(u"editText"_s);
    newText_->setObjectName(u"newtext"_s);
    // The minimum height keeps the whole-value box taller than the single-line boxes above it,
    // since it can hold several lines.
    newText_->setMinimumHeight(twipsToPixels(1800));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(note(u"在开头部分添加文本："_s, this), 0, 0, 1, 4);
    grid->addWidget(start_, 1, 0, 1, 4);
    grid->addWidget(note(u"在结尾部分添加文本："_s, this), 2, 0, 1, 4);
    grid->addWidget(end_, 3, 0, 1, 4);
    grid->addWidget(note(u"将"_s, this), 4, 0);
    grid->addWidget(find_, 4, 1);
    grid->addWidget(note(u"替换成："_s, this), 4, 2);
    grid->addWidget(replace_, 4, 3);
    grid->addWidget(note(u"* 若要删除某段文本，可将其替换为空文本"_s, this), 5, 0, 1, 4);
    grid->addWidget(note(u"新文本："_s, this), 6, 0, 1, 4);
    grid->addWidget(newText_, 7, 0, 1, 4);
    grid->addWidget(note(u"* 将用此内容覆盖掉原来的内容"_s, this), 8, 0, 1, 4);
    // Only the find box and the replace box in row 4 stretch, so they share the spare width. The
    // captions between them keep their own size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    setFixedWidth(twipsToPixels(7000));
}

// All five texts are taken as they stand, without trimming.
TextEdit TextEditPanel::edit() const {
    return TextEdit{start_->text(), end_->text(), find_->text(), replace_->text(), newText_->toPlainText()};
}

// The window calls this each time it shows a field editor, so no text from an earlier field
// carries over.
void TextEditPanel::init() {
    for (QLineEdit* line : {start_, end_, find_, replace_})
        line->clear();
    newText_->clear();
}

NumberEditPanel::NumberEditPanel(QWidget* parent)
    : QWidget(parent), method_(new QComboBox(this)), operand_(box(u"valu"_s, this)),
      newValue_(box(u"newvalue"_s, this)) {
    setObjectName(u"editdigi"_s);
    method_->setObjectName(u"meth"_s);
    // edit() hands the selected caption to numberMethod, so it relies on these exact four texts.
    method_->addItems({u"加"_s, u"减"_s, u"乘"_s, u"除"_s});
    method_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The skin's box look leaves the open list as narrow as the box, which
    // cut each method in half: both take the widest text, the arrow and the
    // list's tick beside it.
    const QFontMetrics metrics = method_->fontMetrics();
    // For example, if the widest caption is 24 px and the font height is 16 px, the box gets at
    // least 56 px and the open list at least 72 px. The added heights leave room for the arrow and
    // the list's tick.
    int widest = 0;
    for (int i = 0; i < method_->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(method_->itemText(i)));
    method_->setMinimumWidth(widest + 2 * metrics.height());
    method_->view()->setMinimumWidth(widest + 3 * metrics.height());
    // Both boxes accept only standard notation (no exponent) in the C locale, so the decimal
    // separator is a dot whatever the system locale. The installed filter lets eventFilter see
    // their focus changes.
    for (QLineEdit* line : {operand_, newValue_}) {
        auto* validator = new QDoubleValidator(line);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        line->setValidator(validator);
        line->installEventFilter(this);
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(note(u"在原值的基础上"_s, this), 0, 0);
    grid->addWidget(method_, 0, 1);
    grid->addWidget(operand_, 0, 2);
    grid->addWidget(note(u"新值："_s, this), 1, 0);
    grid->addWidget(newValue_, 1, 1, 1, 2);
    grid->addWidget(note(u"* 将用此值覆盖掉原来的值"_s, this), 2, 0, 1, 3);
    setFixedWidth(twipsToPixels(6000));
}

// Both numbers go through boxNumber even when their box is empty, so the caller receives both
// whichever method is meant.
NumberEdit NumberEditPanel::edit() const {
    return NumberEdit{numberMethod(method_->currentText()), boxNumber(operand_), boxNumber(newValue_)};
}

// The selected method is kept; only the two numbers are cleared.
void NumberEditPanel::init() {
    operand_->clear();
    newValue_->clear();
}

bool NumberEditPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* line = qobject_cast<QLineEdit*>(watched);
    // This applies only to non-empty text that the validator does not accept, such as a lone "-";
    // an empty box may be left. The focus is taken back by a queued single-shot, so setFocus runs
    // only after Qt has finished moving the focus. Because the line is the timer's context, the
    // call is dropped if the box is destroyed first.
    if (line && event->type() == QEvent::FocusOut && !line->text().isEmpty() && !line->hasAcceptableInput()) {
        // Taken back once the focus change is over.
        QTimer::singleShot(0, line, [line] { line->setFocus(); });
    }
    // The event always goes on to the base filter. The box therefore still receives its FocusOut
    // before the focus is taken back.
    return QWidget::eventFilter(watched, event);
}

PicturePanel::PicturePanel(QWidget* parent)
    : QWidget(parent), side_(new QSpinBox(this)), kb_(new QSpinBox(this)),
      watermark_(new QCheckBox(u"添加水印"_s, this)), text_(box(u"watermarktext"_s, this)),
      file_(box(u"watermarkfile"_s, this)), corner_(new QComboBox(this)), margin_(new QSpinBox(this)),
      opacity_(new QSpinBox(this)), square_(new QCheckBox(u"放在白色正方形画布上"_s, this)),
      before_(new QLabel(this)), after_(new QLabel(this)), beforeText_(note(QString(), this)),
      afterText_(note(QString(), this)) {
    setObjectName(u"editpic"_s);
    side_->setObjectName(u"picside"_s);
    // The longest side ranges from 100 to 5000 px, default 1000. The file size ranges from 20 to
    // 5000 KB, default 200; setLargestKb may replace that default.
    side_->setRange(100, 5000);
    side_->setValue(1000);
    kb_->setObjectName(u"pickb"_s);
    kb_->setRange(20, 5000);
    kb_->setValue(200);
    watermark_->setObjectName(u"watermark"_s);
    text_->setPlaceholderText(u"水印文字"_s);
    file_->setPlaceholderText(u"或选择PNG水印图片"_s);
    corner_->setObjectName(u"watermarkcorner"_s);
    // options() casts the selected index straight to Corner, so these captions must stay in that
    // enum's order. Index 3, the default, is the bottom-right corner.
    corner_->addItems({u"左上角"_s, u"右上角"_s, u"左下角"_s, u"右下角"_s});
    corner_->setCurrentIndex(3);
    margin_->setObjectName(u"watermarkmargin"_s);
    margin_->setRange(0, 500);
    margin_->setValue(10);
    opacity_->setObjectName(u"watermarkopacity"_s);
    // Opacity runs from 5 to 100 percent and options() divides it by 100. The default 60 therefore
    // becomes 0.6.
    opacity_->setRange(5, 100);
    opacity_->setValue(60);
    opacity_->setSuffix(u"%"_s);
    square_->setObjectName(u"square"_s);
    auto* browse = new QPushButton(u"浏览…"_s, this);
    browse->setObjectName(u"choosewatermark"_s);
    auto* preview = new QPushButton(u"预览"_s, this);
    preview->setObjectName(u"previewpicture"_s);
    preview->setToolTip(u"按当前设置预览第一个选中产品的第一张图片"_s);
    // The before and after pictures and their captions stay hidden until showPreview() fills them.
    for (QLabel* shown : {before_, after_, beforeText_, afterText_}) {
        shown->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        shown->hide();
    }
    before_->setObjectName(u"previewbefore"_s);
    after_->setObjectName(u"previewafter"_s);
    beforeText_->setObjectName(u"previewbeforetext"_s);
    afterText_->setObjectName(u"previewaftertext"_s);
    auto* fit = new QPushButton(u"压缩选中产品的图片"_s, this);
    fit->setObjectName(u"fitpictures"_s);
    auto* undo = new QPushButton(u"撤销"_s, this);
    undo->setObjectName(u"undopictures"_s);
    undo->setToolTip(u"撤销最近一次处理，可逐次撤销直到恢复原图"_s);
    auto* open = new QPushButton(u"打开图片文件夹"_s, this);
    open->setObjectName(u"openfolder"_s);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(note(u"把选中产品的图片压缩到上传要求以内（JPEG格式），可同时添加水印。原图会保留："
                         "每次处理都从原图开始，可以逐次撤销，直到恢复原图。"_s,
                         this),
                    0, 0, 1, 6);
    grid->addWidget(note(u"最长边不超过："_s, this), 1, 0);
    grid->addWidget(side_, 1, 1);
    grid->addWidget(note(u"像素"_s, this), 1, 2);
    grid->addWidget(note(u"每张不超过："_s, this), 1, 3);
    grid->addWidget(kb_, 1, 4);
    grid->addWidget(note(u"KB"_s, this), 1, 5);
    grid->addWidget(watermark_, 2, 0);
    grid->addWidget(text_, 2, 1, 1, 5);
    grid->addWidget(file_, 3, 1, 1, 4);
    grid->addWidget(browse, 3, 5);
    grid->addWidget(note(u"位置："_s, this), 4, 0);
    grid->addWidget(corner_, 4, 1);
    grid->addWidget(note(u"边距："_s, this), 4, 2);
    grid->addWidget(margin_, 4, 3);
    grid->addWidget(note(u"不透明度："_s, this), 4, 4);
    grid->addWidget(opacity_, 4, 5);
    grid->addWidget(square_, 5, 0, 1, 6);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview);
    buttons->addWidget(fit);
    buttons->addWidget(undo);
    buttons->addStretch(1);
    buttons->addWidget(open);
    grid->addLayout(buttons, 6, 0, 1, 6);
    grid->addWidget(note(u"提示：上传时，超过大小限制的图片会自动压缩后上传。"_s, this), 7, 0, 1, 6);
    auto* shown = new QGridLayout;
    shown->addWidget(before_, 0, 0);
    shown->addWidget(after_, 0, 1);
    shown->addWidget(beforeText_, 1, 0);
    shown->addWidget(afterText_, 1, 1);
    grid->addLayout(shown, 8, 0, 1, 6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    setFixedWidth(twipsToPixels(7000));

    // The text, file, corner, margin and opacity entries are enabled only while the watermark box
    // is ticked. The lambda runs once now for the unticked start, then again on every toggle.
    const auto enable = [this] {
        for (QWidget* w : std::initializer_list<QWidget*>{text_, file_, corner_, margin_, opacity_})
            w->setEnabled(watermark_->isChecked());
    };
    enable();
    connect(watermark_, &QCheckBox::toggled, this, enable);
    // Choosing a file ticks the watermark first. Otherwise watermarkFile() would return nothing
    // for the chosen file, because it ignores the path while the box is unticked.
    connect(browse, &QPushButton::clicked, this, [this] {
        watermark_->setChecked(true);
        Q_EMIT chooseWatermark();
    });
    connect(preview, &QPushButton::clicked, this, &PicturePanel::previewPicture);
    connect(fit, &QPushButton::clicked, this, &PicturePanel::fitPictures);
    connect(undo, &QPushButton::clicked, this, &PicturePanel::undoPictures);
    connect(open, &QPushButton::clicked, this, &PicturePanel::openFolder);
}

FitOptions PicturePanel::options() const {
    FitOptions options;
    options.longestSide = side_->value();
    // The spin box is in KB and the limit is in bytes: for example, 200 becomes 204800.
    options.largestBytes = qint64(kb_->value()) * 1024;
    options.square = square_->isChecked();
    // A file path takes precedence, so a watermark text is set only when the box is ticked and the
    // path is blank. Corner, margin and opacity are filled in even when the box is unticked.
    if (watermark_->isChecked() && file_->text().trimmed().isEmpty()) options.watermark.text = text_->text();
    options.watermark.corner = Corner(corner_->currentIndex());
    options.watermark.margin = margin_->value();
    options.watermark.opacity = opacity_->value() / 100.0;
    return options;
}

// The path is trimmed and is empty while the box is unticked. The file is never opened here.
QString PicturePanel::watermarkFile() const {
    return watermark_->isChecked() ? file_->text().trimmed() : QString();
}

void PicturePanel::setWatermarkFile(const QString& path) {
    file_->setText(path);
}

void PicturePanel::setLargestKb(int kb) {
    // Zero or negative values keep the current limit. QSpinBox clamps positive values to the
    // 20–5000 range.
    if (kb > 0) kb_->setValue(kb);
}

void PicturePanel::showPreview(const QByteArray& before, const QString& beforeCaption,
                               const QByteArray& after, const QString& afterCaption) {
    // Each picture is scaled to fit a square whose side is half of the panel's width after a
    // 300-twip gap is taken off.
    const int side = (width() - twipsToPixels(300)) / 2;
    const auto show = [side](QLabel* label, QLabel* text, const QByteArray& bytes, const QString& caption) {
        QPixmap picture;
        // If the bytes do not load, the pixmap stays null and is set as it is, which clears the
        // label; the caption is still shown.
        picture.loadFromData(bytes);
        label->setPixmap(picture.isNull()
                             ? picture
                             : picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        text->setText(caption);
        label->show();
        text->show();
    };
    show(before_, beforeText_, before, beforeCaption);
    show(after_, afterText_, after, afterCaption);
    // The panel grows to fit the pictures that are now shown. The caller can then call placePanel
    // again to enlarge the canvas.
    adjustSize();
}

} // namespace velmora
