/*
 * Shows the updater's fixed-size window with a progress bar and a status line, fed by the
 * installer's downloader signals. A single-shot timer calls runUpdate after startDelayMs;
 * runUpdate runs the whole update synchronously through the installer. All ways out, whether a
 * normal end, the delayed end after a refused build, or closing the window, go through finish(),
 * which emits updateFinished at most once.
 */
#include "updater/updatewindow.h"

#include "updater/updateinstaller.h"

#include <QLabel>
#include <QProgressBar>

#include <utility>

namespace velmora::updater {

namespace {

// Geometry is kept in twips: 1440 per logical inch.
int px(int twips) {
    // Twips are converted at 96 pixels per logical inch and rounded: 7512 twips give 7512 × 96 /
    // 1440 = 500.8, so 501 pixels.
    return qRound(twips * 96.0 / 1440.0);
}

} // namespace

UpdateWindow::UpdateWindow(UpdateInstaller& installer, QWidget* parent)
    : QWidget(parent), installer_(installer) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("检测到新的版本，正在升级中，请稍候…"));
    // By the same conversion the window is fixed at 501 × 102 pixels (1536 twips give 102.4).
    setFixedSize(px(7512), px(1536));

    pb_ = new QProgressBar(this);
    pb_->setObjectName(QStringLiteral("pb"));
    pb_->setGeometry(px(240), px(360), px(6972), px(492));
    pb_->setRange(0, 100);
    pb_->setValue(0);
    pb_->setTextVisible(true);
    pb_->setAlignment(Qt::AlignCenter);
    // The starting text has the same shape showProgress writes, so the bar does not change style
    // on the first chunk.
    pb_->setFormat(QStringLiteral("0.0 %"));

    label5_ = new QLabel(this);
    label5_->setObjectName(QStringLiteral("Label5"));
    label5_->setGeometry(px(240), px(1080), px(6972), px(300));

    Downloader& downloader = installer_.downloader();
    // Progress and status arrive as signals from the downloader owned by the installer, so the
    // window needs no reference to the download itself.
    connect(&downloader, &Downloader::entDLFileDowning, this, &UpdateWindow::showProgress);
    connect(&downloader, &Downloader::entDLFileStatus, this, &UpdateWindow::showStatus);

    timer1_.setSingleShot(true);
    timer1_.setInterval(startDelayMs);
    connect(&timer1_, &QTimer::timeout, this, &UpdateWindow::runUpdate);
    // The timer starts in the constructor, so the delay counts from construction rather than from
    // show().
    timer1_.start();
}

int UpdateWindow::percentFor(qint64 downloaded, qint64 fileSize) {
    // An unknown or zero size shows 0 and avoids a division by zero.
    if (fileSize <= 0) return 0;
    // For example 512 of 2048 bytes give 25; 3000 of 2000 give 150, capped to 100.
    return int(qMin<qint64>(100, qRound64(double(downloaded) / double(fileSize) * 100.0)));
}

void UpdateWindow::showProgress(const QString&, qint64 downloaded, qint64 fileSize, qint64) {
    const int percent = percentFor(downloaded, fileSize);
    // The percent is always whole, so the decimal written after it is always ".0".
    pb_->setFormat(QString::number(percent) + QStringLiteral(".0 %"));
    pb_->setValue(percent);
}

void UpdateWindow::showStatus(int status) {
    label5_->setText(QStringLiteral("状态： ") + statusText(status));
}

void UpdateWindow::runUpdate() {
    timer1_.stop();
    // run() blocks until the update ends; only a refused build keeps the window open afterwards.
    if (installer_.run() == UpdateInstaller::Outcome::Refused) {
        // The download itself ended as "下载完成", yet nothing was installed:
        // the window says so and stays long enough to be read.
        label5_->setText(refusedText());
        // If the window is closed during this wait, closeEvent finishes first and this delayed
        // call then emits nothing.
        QTimer::singleShot(refusalShownMs, this, &UpdateWindow::finish);
        return;
    }
    finish();
}

QString UpdateWindow::refusedText() {
    return QStringLiteral("状态： 新版本未通过校验，继续使用当前版本");
}

void UpdateWindow::finish() {
    // std::exchange returns the old flag, so only the first call emits updateFinished.
    if (!std::exchange(finished_, true)) Q_EMIT updateFinished();
}

void UpdateWindow::closeEvent(QCloseEvent* event) {
    // Stopping the timer first keeps runUpdate from starting after a close during the start delay;
    // cancel() then ends a download already running.
    timer1_.stop();
    installer_.cancel();
    QWidget::closeEvent(event);
    finish();
}

} // namespace velmora::updater
