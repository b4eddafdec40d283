#pragma once

#include <QString>

namespace velmora {

class Session;

// The program's name as the main window's caption starts with it.
inline constexpr auto productName = u"Velmora";

// Name of a Windows release from its version family and numbers; empty for
// any other system.
enum class OsFamily { Windows9x, WindowsNT, Other };
QString operatingSystemName(OsFamily family, int major, int minor);
// The name of the system the program runs on: the Windows release name when
// the table above knows it, else the system's own name and version.
QString currentOperatingSystemName();

// "当前账户：<account>      软件版本: …      操作系统: …      网址: …      电话: …"
QString statusLineText(const Session& session, const QString& osName = currentOperatingSystemName());
// "Velmora - <account>"
QString captionText(const Session& session);

} // namespace velmora
