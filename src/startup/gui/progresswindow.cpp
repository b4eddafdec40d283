/*
 * Shows one borderless-focus progress window over the main window while a command runs.
 * showProgress sets the title, the range and the stop button, then disables the main window's
 * direct child controls. Each stepProgress call advances the bar and the counter in the title.
 * hideProgress or closeForUnload enable those controls again. The stop button and closeEvent use
 * isrun_ to tell whether a run is going on.
 */
#include "startup/gui/progresswindow.h"

#include "common/gui/twips.h"
#include "common/interaction.h"
#include "common/text.h"
#include "startup/command.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace velmora {

namespace {

// This is the part of the title that changes between steps, for example " (3/" in "上传 (3/10)".
// Because the slash is included, a replace changes the current count and never the total.
QString counter(int value) {
    return QStringLiteral(" (") + QString::number(value) + QLatin1Char('/');
}

const QString stopText = QStringLiteral("停止");
const QString stoppingText = QStringLiteral("正在停止…");

} // namespace

ProgressWindow::ProgressWindow(Interaction& interaction, QWidget* mainWindow, CommandRunner* commands)
    : QWidget(mainWindow, Qt::Window | Qt::WindowDoesNotAcceptFocus), interaction_(interaction),
      mainWindow_(mainWindow), commands_(commands), bar_(new QProgressBar(this)),
      stop_(new QPushButton(stopText, this)) {
    setObjectName(QStringLiteral("progress"));
    setWindowTitle(QStringLiteral("程序正在运行，请稍候…"));
    // Shown over the window the seller works in, which keeps the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_, 1);
    layout->addWidget(stop_);
    bar_->setTextVisible(true);
    bar_->setAlignment(Qt::AlignCenter);
    bar_->setFormat(QString());
    stop_->setObjectName(QStringLiteral("stop"));
    stop_->setFocusPolicy(Qt::NoFocus);
    // Wide enough for the longer of its two texts.
    stop_->setMinimumWidth(stop_->fontMetrics().horizontalAdvance(stoppingText) + twipsToPixels(300));
    connect(stop_, &QPushButton::clicked, this, &ProgressWindow::requestStop);
    // The window is 9912 twips wide and at least 720 twips high, or taller if the stop button
    // needs more height. It is then centred on the primary screen.
    resize(twipsToPixels(9912), std::max(twipsToPixels(720), stop_->sizeHint().height()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}

void ProgressWindow::showProgress(const QString& title, int total, int current) {
    total_ = total;
    current_ = current;
    // A stop asked for in an earlier stage of the same command holds for this one.
    stopping_ = commands_ && commands_->stopRequested();
    showStopButton();
    setMainWindowResting(true);
    show();
    raise();
    isrun_ = true;
    setWindowTitle(title + counter(current) + QString::number(total) + QLatin1Char(')'));
    // A negative total gives a range of 0 to 0 rather than an inverted range.
    bar_->setRange(0, qMax(0, total));
    bar_->setValue(current);
    bar_->setFormat(QString());
    Q_EMIT started();
}

void ProgressWindow::stepProgress(double seconds) {
    const int v = current_;
    current_ = v + 1;
    // The value is capped at the maximum, so steps beyond the total leave the bar full while the
    // title count keeps rising.
    bar_->setValue(qMin(current_, bar_->maximum()));
    setWindowTitle(windowTitle().replace(counter(v), counter(v + 1)));
    bar_->setFormat(QString());
    // A long pause goes to waitSeconds and returns there, so the throttled event round below is
    // skipped for that step.
    if (seconds > keepAlivePause) {
        waitSeconds(seconds);
        return;
    }
    // Repainting after every one of thousands of quick steps would cost more
    // than the steps themselves.
    if (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= eventInterval) {
        QCoreApplication::processEvents();
        sinceEvents_.start();
    }
}

void ProgressWindow::hideProgress() {
    hide();
    isrun_ = false;
    setMainWindowResting(false);
}

void ProgressWindow::setProgressText(const QString& text) {
    bar_->setFormat(text);
}

QString ProgressWindow::barText() const {
    return bar_->text();
}

void ProgressWindow::requestStop() {
    // A stop asked for while no run is going on is ignored. Once requested, the button stays
    // disabled until the next showProgress.
    if (!isrun_) return;
    stopping_ = true;
    if (commands_) commands_->requestStop();
    showStopButton();
}

void ProgressWindow::showStopButton() {
    stop_->setText(stopping_ ? stoppingText : stopText);
    stop_->setEnabled(!stopping_);
}

void ProgressWindow::setMainWindowResting(bool resting) {
    // The main window itself stays enabled: disabling it would disable the
    // windows it owns (the batch window, the editor) and their messages too.
    if (!resting) {
        // QPointer skips any control deleted during the run.
        for (const QPointer<QWidget>& control : std::as_const(rested_)) {
            if (control) control->setEnabled(true);
        }
        rested_.clear();
        return;
    }
    // When controls are already resting, the call returns early so that a second showProgress does
    // not overwrite the list. Controls that were already disabled are never recorded, so they stay
    // disabled afterwards.
    if (!mainWindow_ || !rested_.isEmpty()) return;
    for (QWidget* control : mainWindow_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isWindow() || !control->isEnabled()) continue;
        control->setEnabled(false);
        rested_.append(control);
    }
}

void ProgressWindow::closeForUnload() {
    // isrun_ is cleared first so that the closeEvent triggered by close() accepts without asking.
    isrun_ = false;
    setMainWindowResting(false);
    close();
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    if (!isrun_) {
        event->accept();
        return;
    }
    const auto answer =
        interaction_.question(QStringLiteral("程序正在运行，不能退出，如果需要强制退出软件，请点击\"确定\""),
                              Interaction::Buttons::OkCancel);
    if (answer != Interaction::Answer::Ok) {
        event->ignore();
        return;
    }
    // Confirming also closes the main window, so the whole program quits rather than only this
    // window.
    if (mainWindow_) mainWindow_->close();
    event->accept();
}

} // namespace velmora
