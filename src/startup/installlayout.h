#pragma once

#include <QString>

namespace velmora {

// An installed Velmora (the Debian package, or `cmake --install`) keeps its
// executables and a read-only template of the program folder together, marked
// by this file; each user then works in a program folder of their own.
inline constexpr auto installedTemplateMarker = QLatin1StringView("installed-template");

// True when the folder holds the executables of an installed Velmora.
bool isInstalledTemplate(const QString& executableFolder);

// The user's own program folder of an installed Velmora:
// $XDG_DATA_HOME/velmora (default ~/.local/share/velmora).
QString userProgramFolder();

// Lays the user's program folder out from the template on first start: the
// databases and pictures are copied (they change), the configuration, skin and
// editor page are links into the template (a package upgrade renews them).
// The user's data of a folder laid out before is left as it is. The folder
// is the user's alone (0700, the databases 0600), tightened on every start
// when it was laid out before. False, with the reason, when the folder
// cannot be made.
bool layOutUserProgramFolder(const QString& templateFolder, const QString& userFolder, QString* error);

// The program folder of programs run from executableFolder: that folder, or
// for an installed program the user's own (laid out on first start; when it
// cannot be, the start-up's checks of the folder say what is missing). An
// installed program then creates every file for the user alone (umask 077).
QString programFolderOf(const QString& executableFolder);

} // namespace velmora
