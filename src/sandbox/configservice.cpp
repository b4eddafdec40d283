// The configuration service and the update check.

#include "sandbox/sandboxstate.h"

#include "common/scrambler.h"

#include <QFile>
#include <QStringList>

namespace velmora::sandbox {

namespace {

// Answer parts 1 to 5, in this order; parts 0 and 6 carry nothing the client reads.
const char* const documentFiles[] = {"fields.json", "settings.json", "carriers.json", "backoffice.json",
                                     "sites.json"};

QString readDocument(const QString& programFolder, const char* name) {
    if (programFolder.isEmpty()) return {};
    QFile file(programFolder + QStringLiteral("/config/") + QLatin1StringView(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    // The scrambler cannot bring a tilde back (it comes out as a blank); in
    // JSON a tilde can only stand inside a string, where \u007e means the same.
    text.replace(QLatin1Char('~'), QStringLiteral("\\u007e"));
    return text;
}

// True when version a is newer than version b, compared number by number.
bool isNewer(const QString& a, const QString& b) {
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        const int x = left.value(i).toInt();
        const int y = right.value(i).toInt();
        if (x != y) return x > y;
    }
    return false;
}

} // namespace

void addConfigServiceRoutes(SandboxState& state) {
    state.server.Get("/config", [&state](const httplib::Request& request, httplib::Response& response) {
        QString folder;
        QString suffix;
        {
            std::lock_guard lock(state.mutex);
            folder = state.programFolder;
            suffix = state.suffix;
        }
        const QString account = QString::fromStdString(request.get_param_value("a"));
        QStringList parts{QStringLiteral("velmora-sandbox")};
        for (const char* name : documentFiles)
            parts.append(readDocument(folder, name));
        parts.append(QString());
        const QString answer = scramble(parts.join(QStringLiteral("|$|$|")), account, suffix);
        response.set_content(answer.toStdString(), "text/plain; charset=utf-8");
    });

    state.server.Get("/update", [&state](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(state.mutex);
        QString answer;
        if (state.updateAnswer) {
            answer = *state.updateAnswer;
        } else {
            const QString asked = QString::fromStdString(request.get_param_value("ver"));
            const bool newer = !state.offeredVersion.isEmpty() && isNewer(state.offeredVersion, asked);
            answer = newer ? QStringLiteral("0") : QStringLiteral("1");
        }
        response.set_content(answer.toStdString(), "text/plain; charset=utf-8");
    });

}

} // namespace velmora::sandbox
