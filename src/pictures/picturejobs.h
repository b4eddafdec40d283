#pragma once

#include "imaging/picturefit.h"

#include <QList>
#include <QString>

#include <functional>

namespace velmora {

class Progress;

// One picture file to fit: read from source, written to target (the same
// file or a new name beside it). When original is given, the source's bytes
// are kept there before anything is written, so that the run can be undone.
struct PictureJob {
    QString source;
    QString target;
    QString original;
};

struct PictureJobResult {
    enum class Outcome { NotRun, Fitted, Unchanged, Broken };
    Outcome outcome = Outcome::NotRun;
    QString error; // Broken: why
    qint64 bytes = 0; // Fitted: the new file's size
};

// Told on the calling thread of every picture as soon as it is finished.
using PictureJobDone = std::function<void(qsizetype job, const PictureJobResult& result)>;

// Fits the pictures on a few worker threads, stepping the progress once per
// finished picture. When the progress stops running (the person stopped the
// run), no further picture is started; those not started stay NotRun.
// Results are in the order of the jobs.
QList<PictureJobResult> runPictureJobs(const QList<PictureJob>& jobs, const FitOptions& options,
                                       Progress* progress = nullptr, const PictureJobDone& done = {});

} // namespace velmora
