#include "common/gui/dialoginteraction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int minimumBoxWidth = 320; // pixels

QString messageTitle() {
    return QApplication::applicationDisplayName();
}

const QString noWebBrowserMessage =
    QStringLiteral("没有找到可以打开网页的浏览器，请安装浏览器或设置默认浏览器后重试。网址：\n");
const QString folderNotOpenedMessage = QStringLiteral("无法打开文件夹，请手动打开：\n");

// Whether the desktop has a program for web addresses. The system's opener
// starts detached and reports success even when it finds no browser, so the
// handler is asked for first where the desktop can name it.
bool webBrowserAvailable() {
#ifdef Q_OS_LINUX
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return false;
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) return true; // cannot tell: let the opener try
    QProcess mime;
    mime.start(query, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/http")});
    if (!mime.waitForFinished(3000)) {
        mime.kill();
        mime.waitForFinished(1000);
        return true;
    }
    return !mime.readAllStandardOutput().trimmed().isEmpty();
#else
    return true;
#endif
}

// A window the seller works in: not a dialog of this class, a menu or the
// progress of a run, which never takes the focus.
bool isWorkingWindow(const QWidget* window) {
    return window && window->isVisible() && !window->isMinimized() && !qobject_cast<const QMessageBox*>(window) &&
           window->windowType() != Qt::Popup && !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

} // namespace

// Remembers the window of the seller's last click or key press: the window
// whose command is running. The window manager's focus comes later than the
// command's first message, or not at all for a window shown again.
class WindowInUse : public QObject {
public:
    QPointer<QWidget> window;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && isWorkingWindow(widget->window())) window = widget->window();
        }
        return false;
    }
};

DialogInteraction::DialogInteraction(QWidget* parent) : parent_(parent), inUse_(std::make_unique<WindowInUse>()) {
    if (qApp) qApp->installEventFilter(inUse_.get());
}

DialogInteraction::~DialogInteraction() = default;

QWidget* DialogInteraction::dialogParent() const {
    if (owner_ && owner_->isVisible()) return owner_;
    const bool parentShown = parent_ && parent_->isVisible();
    // The splash stays on top while the program starts: its messages go over it.
    if (parentShown && parent_->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return parent_;
    if (isWorkingWindow(inUse_->window)) return inUse_->window;
    // The window the seller works in asked (the editor, the batch window): the
    // dialog goes over it and gives it back, rather than raising the main window.
    // A window that never takes the focus (the progress of a run) is no
    // window the seller works in.
    QWidget* active = QApplication::activeWindow();
    if (isWorkingWindow(active)) return active;
    // A hidden parent (the main window during a long run) would hide the dialog too.
    return parentShown ? parent_.data() : nullptr;
}

QMessageBox::StandardButton DialogInteraction::showBox(QMessageBox::Icon icon, const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton) const {
    QWidget* parent = dialogParent();
    QMessageBox box(icon, messageTitle(), text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // A short message makes a narrow box, whose caption the window manager cuts short.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(minimumBoxWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // Over a window that stays on top (the splash while the program starts),
    // or with none behind it, a message must stay on top as well, or it opens
    // hidden behind the splash.
    if (!parent || parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const auto chosen = QMessageBox::StandardButton(box.exec());
    // The window that asked is where the seller goes on working.
    if (parent && parent->isVisible()) parent->activateWindow();
    return chosen;
}

void DialogInteraction::message(const QString& text) {
    showBox(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

Interaction::Answer DialogInteraction::question(const QString& text, Buttons buttons) {
    if (buttons == Buttons::YesNo) {
        const auto chosen =
            showBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        return chosen == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    if (buttons == Buttons::Ok) {
        message(text);
        return Answer::Ok;
    }
    const auto chosen =
        showBox(QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    return chosen == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

QString DialogInteraction::openFile(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(dialogParent(), caption, QString(), filter);
}

QString DialogInteraction::saveFile(const QString& caption, const QString& suggestedName,
                                    const QString& filter) {
    return QFileDialog::getSaveFileName(dialogParent(), caption, suggestedName, filter);
}

QString DialogInteraction::chooseFolder(const QString& caption) {
    return QFileDialog::getExistingDirectory(dialogParent(), caption);
}

CaptchaReply DialogInteraction::captcha(const QString& pictureAddress) {
    if (!captchaPrompt_) return CaptchaReply{QString(), 0, true};
    return captchaPrompt_(dialogParent(), pictureAddress);
}

void DialogInteraction::openExternal(const QString& addressOrPath) {
    const QFileInfo local(addressOrPath);
    if (local.isAbsolute() && local.exists()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(addressOrPath)))
            message(folderNotOpenedMessage + QDir::toNativeSeparators(addressOrPath));
        return;
    }
    const QUrl address(addressOrPath);
    const bool web = address.scheme() == u"http" || address.scheme() == u"https";
    if ((web && !webBrowserAvailable()) || !QDesktopServices::openUrl(address))
        message(noWebBrowserMessage + addressOrPath);
}

} // namespace velmora
