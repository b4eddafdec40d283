#include "batch/gui/batchpanels.h"

#include "common/gui/twips.h"
#include "common/number.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* box(const QString& name, QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(name);
    return line;
}

float boxNumber(const QLineEdit* line) {
    return float(readNumber(line->text()));
}

} // namespace

TextEditPanel::TextEditPanel(QWidget* parent)
    : QWidget(parent), start_(box(u"starttext"_s, this)), end_(box(u"endtext"_s, this)),
      find_(box(u"findtext"_s, this)), replace_(box(u"replacetext"_s, this)), newText_(new QPlainTextEdit(this)) {
    setObjectName(u"editText"_s);
    newText_->setObjectName(u"newtext"_s);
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
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    setFixedWidth(twipsToPixels(7000));
}

TextEdit TextEditPanel::edit() const {
    return TextEdit{start_->text(), end_->text(), find_->text(), replace_->text(), newText_->toPlainText()};
}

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
    method_->addItems({u"加"_s, u"减"_s, u"乘"_s, u"除"_s});
    method_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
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

NumberEdit NumberEditPanel::edit() const {
    return NumberEdit{numberMethod(method_->currentText()), boxNumber(operand_), boxNumber(newValue_)};
}

void NumberEditPanel::init() {
    operand_->clear();
    newValue_->clear();
}

bool NumberEditPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* line = qobject_cast<QLineEdit*>(watched);
    if (line && event->type() == QEvent::FocusOut && !line->text().isEmpty() && !line->hasAcceptableInput()) {
        // Taken back once the focus change is over.
        QTimer::singleShot(0, line, [line] { line->setFocus(); });
    }
    return QWidget::eventFilter(watched, event);
}

PicturePanel::PicturePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(u"editpic"_s);
    auto* help = new QLabel(u"<a href=\"help\">如何批量修改图片大小？</a>"_s, this);
    help->setObjectName(u"helplink"_s);
    help->setTextFormat(Qt::RichText);
    help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    auto* open = new QPushButton(u"打开图片文件夹"_s, this);
    open->setObjectName(u"openfolder"_s);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(note(u"提示：可以用第三方软件(例如Photoshop、光影魔术手等)对图片文件夹里的图片进行批量修改，"
                         "添加水印，调整尺寸等操作。"_s,
                         this),
                    0, 0, 1, 2);
    grid->addWidget(help, 1, 0);
    grid->addWidget(open, 2, 0);
    grid->setColumnStretch(1, 1);
    setFixedWidth(twipsToPixels(7000));
    connect(help, &QLabel::linkActivated, this, &PicturePanel::openHelp);
    connect(open, &QPushButton::clicked, this, &PicturePanel::openFolder);
}

} // namespace velmora
