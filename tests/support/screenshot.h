#pragma once

#include <QDir>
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

} // namespace velmora::test
