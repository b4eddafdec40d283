/*
 * Builds the texts the main window shows: the caption, and the status line joined from the
 * account, the program version, the system name and the support address and telephone from
 * settings. The system name comes from a fixed table of Windows releases keyed by version numbers,
 * with Qt's pretty product name as the fallback.
 */
#include "app/gui/statusline.h"

#include "startup/session.h"
#include "startup/updatecheck.h"

#include <QOperatingSystemVersion>
#include <QSysInfo>

namespace velmora {

QString operatingSystemName(OsFamily family, int major, int minor) {
    // The 9x family tells its releases apart by minor version alone.
    if (family == OsFamily::Windows9x) {
        switch (minor) {
        case 0:
            return QStringLiteral("Windows 95");
        case 10:
            return QStringLiteral("Windows 98");
        case 90:
            return QStringLiteral("Windows Mellinnium");
        default:
            return QString();
        }
    }
    if (family != OsFamily::WindowsNT) return QString();
    // Under NT, majors 3 and 4 match whatever the minor; later majors need an exact minor, so
    // major 6 minor 2 and anything newer return empty.
    if (major == 3) return QStringLiteral("Windows NT 3.51");
    if (major == 4) return QStringLiteral("Windows NT 4.0");
    if (major == 5 && minor == 0) return QStringLiteral("Windows 2000");
    if (major == 5 && minor == 1) return QStringLiteral("Windows XP");
    if (major == 5 && minor == 2) return QStringLiteral("Windows 2003");
    if (major == 6 && minor == 0) return QStringLiteral("Windows Vista");
    if (major == 6 && minor == 1) return QStringLiteral("Windows 7");
    return QString();
}

QString currentOperatingSystemName() {
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    // Every Windows maps to the NT family here, so the 9x branch is reached only by direct
    // callers; major 10, for instance, falls through to prettyProductName.
    const OsFamily family =
        current.type() == QOperatingSystemVersion::Windows ? OsFamily::WindowsNT : OsFamily::Other;
    const QString known = operatingSystemName(family, current.majorVersion(), current.minorVersion());
    // Systems the table does not know (Linux, newer Windows) still get their
    // name and version, "Debian GNU/Linux 12 (bookworm)" for example.
    return known.isEmpty() ? QSysInfo::prettyProductName() : known;
}

QString statusLineText(const Session& session, const QString& osName) {
    // Six spaces separate the fields.
    const QString gap = QStringLiteral("      ");
    return QStringLiteral("当前账户：") + session.curAccount + gap + QStringLiteral("软件版本: ") +
           programVersion() + gap + QStringLiteral("操作系统: ") + osName + gap + QStringLiteral("网址: ") +
           session.settings.value(Settings::supportAddress) + gap + QStringLiteral("电话: ") +
           session.settings.value(Settings::supportTelephone);
}

QString captionText(const Session& session) {
    return QString::fromUtf16(productName) + QStringLiteral(" - ") + session.curAccount;
}

} // namespace velmora
