/*
 * Reads and writes data/c.txt, the twice-scrambled JSON object behind the support settings.
 */
#include "startup/supportsettings.h"

#include "common/scrambler.h"
#include "startup/session.h"
#include "storage/files.h"

#include <QDir>

namespace velmora {

void loadSupportSettings(Session& session) {
    session.settings.loadSupportText(readTextFile(session.path(QStringLiteral("data/c.txt"))));
}

bool writeSupportSettings(const QString& programFolder, const Dict& changes) {
    const QString path = QDir(programFolder).filePath(QStringLiteral("data/c.txt"));
    // A fresh Settings gives the built-in suffix, the same one loadSupportText uses before any
    // file is merged.
    const Settings defaults;
    const QString key(Settings::supportFileKey);
    const QString suffix = defaults.value(Settings::scramblerSuffix);
    Dict values{{QString(Settings::supportAddress), defaults.value(Settings::supportAddress)},
                {QString(Settings::supportTelephone), defaults.value(Settings::supportTelephone)}};
    const QString stored = readTextFile(path);
    // A stored file replaces the seeded values completely; the defaults are used only when the
    // file is empty or missing.
    if (!stored.isEmpty()) values = json::parseDict(descramble(descramble(stored, key, suffix), key, suffix));
    for (qsizetype i = 0; i < changes.count(); ++i)
        values.set(changes.keyAt(i), changes.valueAt(i).toText());
    const QString text = json::toJson(Value(values));
    // The text is scrambled twice to match the two descramble passes on reading.
    return writeTextFile(scramble(scramble(text, key, suffix), key, suffix), path);
}

} // namespace velmora
