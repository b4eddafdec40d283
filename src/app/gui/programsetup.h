#pragma once

class QApplication;

namespace velmora {

// What the desktop program sets up before its first window: its name, that
// only the main window's unload ends it, and Qt's own texts (standard
// buttons, file dialogs) in Chinese.
void setUpProgram(QApplication& app);

} // namespace velmora
