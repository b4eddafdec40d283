#pragma once

#include "imaging/picturefit.h"

#include <QList>
#include <QString>

#include <functional>

namespace velmora {

class Progress;

// One picture to fit: read from source (the picture's original), written to
// target. The target replaces the file `replaced` (the same file, or one
// renamed or copied to the target); when keep is given, the replaced file's
// bytes are kept there before anything is written, so that the run can be
// undone.
struct PictureJob {
    QString source;
    QString target;
    QString replaced;
    QString keep;
    // The source is an original an earlier run changed: the picture is
    // written from it even when it is within the limits (as it is when it is
    // a JPEG, fitted otherwise).
    bool fromOriginal = false;
};

struct PictureJobResult {
    enum class Outcome { NotRun, Fitted, Unchanged, Broken };
    Outcome outcome = Outcome::NotRun;
    QString error; // Broken: why
    qint64 bytes = 0; // Fitted: the new file's size
    QByteArray hash;  // Fitted: of the new file
};

// What fitting the source gives under the options: the bytes to write, or
// the reason it cannot be fitted. fromOriginal as in PictureJob.
FittedPicture fittedFromSource(const QByteArray& source, const QString& sourceName, const FitOptions& options,
                               bool fromOriginal);

// Told on the calling thread of every picture as soon as it is finished.
using PictureJobDone = std::function<void(qsizetype job, const PictureJobResult& result)>;

// Fits the pictures on a few worker threads, stepping the progress once per
// finished picture. When the progress stops running (the person stopped the
// run), no further picture is started; those not started stay NotRun.
// Results are in the order of the jobs.
QList<PictureJobResult> runPictureJobs(const QList<PictureJob>& jobs, const FitOptions& options,
                                       Progress* progress = nullptr, const PictureJobDone& done = {});

} // namespace velmora
