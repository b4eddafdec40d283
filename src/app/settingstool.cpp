// Sets values in a program folder's data/c.txt, keeping the others:
//   velmora-settings <program folder> key=value ...

#include "startup/supportsettings.h"

#include <QCoreApplication>

#include <cstdio>

using namespace velmora;

// Exit codes: 2 for a usage or argument error, 1 when writing fails, 0 on success.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: velmora-settings <program folder> key=value ...\n");
        return 2;
    }
    Dict changes;
    // Index 0 is the program and index 1 the folder, so the pairs start at index 2.
    for (qsizetype i = 2; i < args.size(); ++i) {
        const qsizetype equals = args.at(i).indexOf(u'=');
        // A missing '=' gives -1 and an empty key gives 0, and both are refused. Only the first
        // '=' splits, so "a=b=c" sets a to "b=c" and "a=" sets a to empty.
        if (equals <= 0) {
            std::fprintf(stderr, "velmora-settings: not key=value: %s\n", qPrintable(args.at(i)));
            return 2;
        }
        changes.set(args.at(i).left(equals), args.at(i).mid(equals + 1));
    }
    // The settings are written only after every argument has parsed, so one bad pair leaves the
    // file untouched.
    if (!writeSupportSettings(args.at(1), changes)) {
        std::fprintf(stderr, "velmora-settings: cannot write %s/data/c.txt\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
