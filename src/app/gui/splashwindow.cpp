/*
 * Shows the start-up picture as a borderless, always-on-top window. setUp sizes and places it,
 * then a one-shot timer emits timerFired so the start-up work runs after the picture is up.
 */
#include "app/gui/splashwindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace velmora {

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(new QLabel(this)) {
    setObjectName(QStringLiteral("initimg"));
    timer_.setSingleShot(true);
    // A 1 ms single shot gives the event loop a turn to show the window first.
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &SplashWindow::timerFired);
}

void SplashWindow::setUp(const QString& picturePath) {
    const QPixmap pixmap(picturePath);
    if (!pixmap.isNull()) {
        picture_->setPixmap(pixmap);
        picture_->resize(pixmap.size());
        resize(pixmap.size());
    } else {
        resize(400, 300);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centred over the screen above the strip below the work area (the
        // task bar when it sits at the bottom).
        const QRect whole = screen->geometry();
        const QRect work = screen->availableGeometry();
        // Example: a 1080-high screen with a 40-pixel task bar at the bottom gives a strip of 40
        // and puts a 300-high window at y = (1080 - 300 - 40) / 2 = 370.
        const int bottomStrip = qMax(0, whole.bottom() - work.bottom());
        move(whole.x() + (whole.width() - width()) / 2,
             whole.y() + (whole.height() - height() - bottomStrip) / 2);
    }
    timer_.start();
}

} // namespace velmora
