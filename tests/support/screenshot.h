#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace velmora::test {

// Saves a picture of the window as NAME.png into the folder named by
// VELMORA_SCREENSHOT_DIR (scripts/screenshots.sh sets it); nothing otherwise.
inline void saveScreenshot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// The same taken from the screen, for windows with web views, which a widget
// grab leaves blank. Needs a display server: scripts/screenshots.sh runs such
// suites under Xvfb; offscreen it takes nothing.
inline void saveScreenGrab(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (folder.isEmpty() || QGuiApplication::platformName() == QLatin1StringView("offscreen")) return;
    QDir().mkpath(folder);
    QTest::qWait(300); // the display shows the last changes
    const QRect frame = window->frameGeometry();
    window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(folder + u'/' + name + QStringLiteral(".png"));
}

} // namespace velmora::test
