/*
 * Shows up to ten product pictures in a row of framed boxes, with buttons below them to add a
 * picture and to drop the last one. paths_ holds the chosen paths in order and is the control's
 * value. shown_ runs parallel to boxes_ and records which file each box displays, falling back to
 * the skin's placeholder. init sizes the boxes and hides the unused ones, setValue fills them from
 * a list, and the buttons append through the session's file dialog or remove the last path.
 */
#include "editor/gui/pic4.h"

#include "backoffice/picturebank.h"
#include "common/interaction.h"
#include "common/text.h"
#include "imaging/picturefit.h"
#include "startup/session.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
constexpr int boxSize = 1200;
constexpr int boxStep = 1320;
constexpr int buttonTop = 1440;
constexpr int buttonHeight = 300;
constexpr int tipHeight = 252;
} // namespace

Pic4::Pic4(Session& session, QWidget* parent)
    : FieldControl(parent), session_(session), frame_(new QGroupBox(this)),
      add_(new QPushButton(u"增加图片"_s, frame_)), delete_(new QPushButton(u"删除最后一张"_s, frame_)) {
    frame_->setObjectName(u"frame"_s);
    add_->setObjectName(u"add"_s);
    delete_->setObjectName(u"delete"_s);
    // shown_ gets one entry per box, so showPicture can index both vectors by the same box number.
    for (int i = 0; i < boxCount; ++i) {
        auto* label = new QLabel(frame_);
        label->setObjectName(u"Image1_"_s + QString::number(i));
        label->setScaledContents(true);
        label->setFrameShape(QFrame::Box);
        place(label, boxStep * i, 0, boxSize, boxSize);
        boxes_.push_back(label);
        shown_.emplace_back();
    }
    tip_->setParent(frame_);
    connect(add_, &QPushButton::clicked, this, &Pic4::addPicture);
    connect(delete_, &QPushButton::clicked, this, &Pic4::deleteLast);
}

// Gives the number of usable boxes: the definition's "f" held to 0..10, so an "f" of 12 gives 10,
// and one of 0 or below leaves no box and makes addPicture refuse every picture.
int Pic4::most() const {
    return std::clamp(definition().value(u"f"_s).toInt(), 0, boxCount);
}

void Pic4::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                int titleAlign) {
    Q_UNUSED(baseData);
    setUpCommon(d, orderNum, titleWidth, showTips, titleAlign);
    for (int i = 0; i < boxCount; ++i) {
        showPicture(i, QString());
        boxes_[size_t(i)]->setVisible(i < most());
    }
    place(add_, 0, buttonTop, 1500, buttonHeight);
    place(delete_, 1620, buttonTop, 1800, buttonHeight);
    placeTip(3540, buttonTop + 30, d.value(u"e"_s).toInt() - titleWidth - 3540, true);
    const int frameHeight = buttonTop + buttonHeight + 120;
    place(frame_, titleWidth, 0, d.value(u"e"_s).toInt() - titleWidth, frameHeight);
    setSizeTwips(d.value(u"e"_s).toInt(), frameHeight);
}

void Pic4::showPicture(int box, const QString& path) {
    const QString placeholder = session_.path(u"skin/nopic.jpg"_s);
    QPixmap picture;
    // An empty path and a file that does not load both show the placeholder, and shown_ then
    // records the placeholder rather than the requested path.
    if (path.isEmpty() || !picture.load(path)) {
        picture.load(placeholder);
        shown_[size_t(box)] = placeholder;
    } else {
        shown_[size_t(box)] = path;
    }
    boxes_[size_t(box)]->setPixmap(picture);
}

QString Pic4::shownIn(int box) const {
    return shown_[size_t(box)];
}

void Pic4::setValue(const Value& value) {
    paths_ = value.toList();
    for (int i = 0; i < most(); ++i)
        showPicture(i, QString());
    // Paths are read from position 1, so path i goes to box i − 1; paths beyond the usable boxes
    // stay in paths_ but are not shown.
    for (qsizetype i = 1; i <= paths_.count() && i <= most(); ++i)
        showPicture(int(i - 1), paths_.at(i).toText());
}

void Pic4::addPicture() {
    if (paths_.count() >= most() || session_.interaction == nullptr) return;
    const QString path = session_.interaction->openFile(u"增加图片"_s, u"JPEG (*.jpg)"_s);
    if (path.isEmpty()) return;
    const qint64 size = fileSize(path);
    const qint64 limit = qint64(session_.settingsDoc.value(u"picsize"_s).toNumber());
    // A larger picture is taken when the upload fits it on the way.
    const auto fitted = [&] {
        QFile file(path);
        return fitsOnUpload(session_) && file.open(QIODevice::ReadOnly) && pictureSize(file.readAll()).isValid();
    };
    // Refused with the hint text when the size is 0 or less, or when it is above the "picsize"
    // limit and fitted() fails; a size of 600000 against a limit of 500000 passes only through
    // fitted().
    if (size <= 0 || (size > limit && !fitted())) {
        session_.interaction->message(tipText());
        return;
    }
    paths_.append(path);
    showPicture(int(paths_.count() - 1), path);
}

void Pic4::deleteLast() {
    if (paths_.isEmpty()) return;
    const int last = int(paths_.count() - 1);
    // Removal is at position count(), which matches the from-1 positions that setValue reads; the
    // box is reset only when it is one of the usable ones.
    paths_.removeAt(paths_.count());
    if (last < most()) showPicture(last, QString());
}

} // namespace velmora
