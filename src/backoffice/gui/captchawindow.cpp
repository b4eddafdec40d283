/*
 * Builds the modal captcha dialog and the prompt that reuses one dialog. showPic loads the
 * picture, clears the input and the previous answer, centres the window and runs it modally.
 * accept keeps the trimmed code and the chosen interval, and closes only when a code was typed;
 * reject, from Esc or "更换图片", only reloads a fresh picture. Closing by the title bar marks the
 * reply as given up. captchaWindowPrompt creates the window on first use and keeps it in a shared
 * holder, which deletes it when the last copy of the prompt goes.
 */
#include "backoffice/gui/captchawindow.h"

#include "common/gui/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QPointer>

#include <memory>

namespace velmora {

// " 60 " gives 60; "", "abc" or "6o" give 0.
double intervalValue(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

CaptchaWindow::CaptchaWindow(QWidget* parent, QWebEngineProfile* profile) : QDialog(parent) {
    setObjectName(QStringLiteral("vcode"));
    setWindowTitle(QStringLiteral("输入验证码"));
    setModal(true);

    picture_ = new QWebEngineView(this);
    if (profile) picture_->setPage(new QWebEnginePage(profile, picture_));
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setFixedSize(260, 90);

    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("code"));
    QFont big = input_->font();
    big.setPointSize(20);
    big.setBold(true);
    input_->setFont(big);

    auto* ok = new QPushButton(QStringLiteral("确定\n(按Enter键)"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* change = new QPushButton(QStringLiteral("更换图片\n(按Esc键)"), this);
    change->setObjectName(QStringLiteral("change"));
    // Not auto-default, so Enter always reaches the OK button.
    change->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CaptchaWindow::accept);
    connect(change, &QPushButton::clicked, this, &CaptchaWindow::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(picture_);
    left->addWidget(input_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(change);
    left->addLayout(buttons);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* hint = new QLabel(QStringLiteral("温馨提示：如果不想继续输入验证码，请将上传间隔时间设长一点(一般为60秒)。"
                                           "设置时间后必须输入左边的验证码并点《确定》！"),
                            this);
    hint->setWordWrap(true);
    hint->setFixedWidth(230);
    interval_ = new QComboBox(this);
    interval_->setObjectName(QStringLiteral("interval"));
    interval_->setEditable(true);
    interval_->addItems({QStringLiteral("0"), QStringLiteral("60"), QStringLiteral("120"), QStringLiteral("300"),
                         QStringLiteral("600")});
    // No item is chosen, so an untouched box reads as an empty text, which gives an interval of 0.
    interval_->setCurrentIndex(-1);
    auto* right = new QVBoxLayout;
    right->addWidget(hint);
    right->addWidget(new QLabel(QStringLiteral("设置上传间隔时间(秒)："), this));
    right->addWidget(interval_);
    right->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(line);
    layout->addLayout(right);
}

CaptchaReply CaptchaWindow::showPic(const QString& pictureAddress) {
    address_ = pictureAddress;
    load(pictureAddress);
    input_->clear();
    // Cleared so that a code or a close from an earlier call does not leak into this reply.
    code_.clear();
    closed_ = false;
    adjustSize();
    // adjustSize fixed the size first, so the centre is taken over the primary screen's available
    // area.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    input_->setFocus();
    // exec returns only after accept or closeEvent, because reject keeps the window open; only
    // closeEvent sets closed_, which gives an empty code, interval 0 and the given-up flag.
    exec();
    if (closed_) return {QString(), 0, true};
    return {code_, chosenInterval_, false};
}

void CaptchaWindow::accept() {
    code_ = input_->text().trimmed();
    // The interval is read even when the code is empty.
    chosenInterval_ = intervalValue(interval_->currentText());
    if (code_.isEmpty()) {
        if (showMessage)
            showMessage(QString::fromUtf16(enterCodeText));
        else
            QMessageBox::information(this, QString(), QString::fromUtf16(enterCodeText));
        return;
    }
    QDialog::accept();
}

void CaptchaWindow::reject() {
    // The reload address is built from the address showPic was given, not from the last one shown.
    load(captchaReloadAddress(address_));
}

void CaptchaWindow::closeEvent(QCloseEvent* event) {
    // Closed by its title bar: the upload of this product gives up.
    closed_ = true;
    event->accept();
    // done is called directly because the overridden reject would only reload the picture.
    QDialog::done(QDialog::Rejected);
}

void CaptchaWindow::load(const QString& address) {
    shownAddress_ = address;
    picture_->load(QUrl(address));
}

DialogInteraction::CaptchaPrompt captchaWindowPrompt(QWebEngineProfile* profile) {
    // Owns the window: it must not outlive the profile it was made with.
    struct Kept {
        QPointer<CaptchaWindow> window;
        // QPointer turns null if the window was deleted with its parent; deleting null does
        // nothing, and the next prompt builds a new window.
        ~Kept() { delete window; }
    };
    auto kept = std::make_shared<Kept>();
    return [kept, profile](QWidget* parent, const QString& pictureAddress) {
        // The parent is fixed at creation: later calls with another parent reuse the first window.
        if (!kept->window) kept->window = new CaptchaWindow(parent, profile);
        return kept->window->showPic(pictureAddress);
    };
}

} // namespace velmora
