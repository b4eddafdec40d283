#include "startup/gui/progresswindow.h"

#include "common/gui/twips.h"
#include "common/interaction.h"
#include "common/text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString counter(int value) {
    return QStringLiteral(" (") + QString::number(value) + QLatin1Char('/');
}

} // namespace

ProgressWindow::ProgressWindow(Interaction& interaction, QWidget* mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Window), interaction_(interaction), mainWindow_(mainWindow),
      bar_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("progress"));
    setWindowTitle(QStringLiteral("程序正在运行，请稍候…"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    bar_->setTextVisible(true);
    bar_->setAlignment(Qt::AlignCenter);
    bar_->setFormat(QString());
    resize(twipsToPixels(9912), twipsToPixels(720));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}

void ProgressWindow::showProgress(const QString& title, int total, int current) {
    total_ = total;
    current_ = current;
    show();
    raise();
    isrun_ = true;
    if (mainWindow_ && mainWindow_->isVisible()) {
        // A window manager forgets a hidden window's maximised state; the
        // window comes back as the seller left it.
        mainGeometry_ = mainWindow_->saveGeometry();
        mainWindow_->hide();
    }
    setWindowTitle(title + counter(current) + QString::number(total) + QLatin1Char(')'));
    bar_->setRange(0, qMax(0, total));
    bar_->setValue(current);
    bar_->setFormat(QString());
    Q_EMIT started();
}

void ProgressWindow::stepProgress(double seconds) {
    const int v = current_;
    current_ = v + 1;
    bar_->setValue(qMin(current_, bar_->maximum()));
    setWindowTitle(windowTitle().replace(counter(v), counter(v + 1)));
    bar_->setFormat(QString());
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
    if (!mainWindow_) return;
    if (!mainGeometry_.isEmpty() && !mainWindow_->isVisible()) mainWindow_->restoreGeometry(mainGeometry_);
    mainGeometry_.clear();
    mainWindow_->show();
}

void ProgressWindow::setProgressText(const QString& text) {
    bar_->setFormat(text);
}

QString ProgressWindow::barText() const {
    return bar_->text();
}

void ProgressWindow::closeForUnload() {
    isrun_ = false;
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
    if (mainWindow_) mainWindow_->close();
    event->accept();
}

} // namespace velmora
