#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The runs of the picture tools on one account, oldest first, each in a
// folder of its own under the account's undo folder. A run lists every file
// it wrote: the name before and after (the same name when the file was
// rewritten in place, a new one when it became a JPEG or a copy), and keeps
// the bytes the name had before, so that the runs can be undone one by one
// and the earliest of them is the picture's original.

struct PictureChange {
    QString before;
    QString after;
    bool copy = false; // the before file stays: products outside the run name it
    QByteArray hash;   // of the file written, to tell whether it was changed since
};

struct PictureRun {
    QString folder; // ends in "/"; the kept files are named by `before`
    QList<PictureChange> changes;
    QList<qint64> products; // whose pictures the run changed
    QString keptFile(const PictureChange& change) const { return folder + change.before; }
};

// The hash a change keeps of the file it wrote.
QByteArray pictureHash(const QByteArray& bytes);

// Every run of the account's undo folder, oldest first (the single run an
// earlier layout kept in the folder itself first of all).
QList<PictureRun> readPictureRuns(const QString& undoFolder);

// A new, empty run folder after the last one; empty text when it cannot be
// made.
QString newPictureRunFolder(const QString& undoFolder);

// The run's list file and one line of it: each picture is listed as soon
// as it is written, so that a run cut short can be undone as well.
QString pictureRunList(const QString& runFolder);
QByteArray pictureChangeLine(const PictureChange& change);

// Writes the run's list into its folder in one step; the failure in words,
// empty when written.
QString writePictureRun(const PictureRun& run);

// Where the picture now named `name` in the picture folder started: the
// file kept by the earliest run that led to it, or the file itself when no
// run wrote it, or when it was changed after the last run that did.
struct PictureOrigin {
    QString file;
    QString name;         // the name it had then (its suffix tells its format)
    bool changed = false; // a run wrote it: the original is not the file itself
};
PictureOrigin pictureOrigin(const QList<PictureRun>& runs, const QString& pictureFolder, const QString& name);

} // namespace velmora
