#include "app/gui/programsetup.h"

#include "app/gui/statusline.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velmora {

void setUpProgram(QApplication& app) {
    QApplication::setApplicationName(QString::fromUtf16(productName));
    // The splash closes before the main window shows, so the last window
    // closing must not end the program; the main window's unload does.
    QApplication::setQuitOnLastWindowClosed(false);

    // Every text of the program is Chinese; without Qt's translations its
    // message boxes would still offer "OK" and "Cancel". Missing files leave
    // the English texts.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace velmora
