// Sets values in a program folder's data/c.txt, keeping the others:
//   velmora-settings <program folder> key=value ...
// The demo run uses it to point the program at the local sandbox.

#include "common/json.h"
#include "common/scrambler.h"
#include "startup/settings.h"
#include "storage/files.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace velmora;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: velmora-settings <program folder> key=value ...\n");
        return 2;
    }
    const QString path = QDir(args.at(1)).filePath(QStringLiteral("data/c.txt"));
    const QString key(Settings::supportFileKey);
    const QString suffix = Settings().value(Settings::scramblerSuffix);

    // A new file starts with the built-in support address and telephone: a
    // file without them would show none.
    const Settings defaults;
    Dict values{{QString(Settings::supportAddress), defaults.value(Settings::supportAddress)},
                {QString(Settings::supportTelephone), defaults.value(Settings::supportTelephone)}};
    const QString stored = readTextFile(path);
    if (!stored.isEmpty()) values = json::parseDict(descramble(descramble(stored, key, suffix), key, suffix));
    for (qsizetype i = 2; i < args.size(); ++i) {
        const qsizetype equals = args.at(i).indexOf(u'=');
        if (equals <= 0) {
            std::fprintf(stderr, "velmora-settings: not key=value: %s\n", qPrintable(args.at(i)));
            return 2;
        }
        values.set(args.at(i).left(equals), args.at(i).mid(equals + 1));
    }
    const QString text = json::toJson(Value(values));
    if (!writeTextFile(scramble(scramble(text, key, suffix), key, suffix), path)) {
        std::fprintf(stderr, "velmora-settings: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
