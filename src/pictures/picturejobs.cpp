/*
 * Fits many pictures on a thread pool while the calling thread reports each finished one. Each job
 * reads its source, decides whether anything must be written, keeps the bytes of the file it
 * replaces, and then writes the JPEG to its target. Workers put results into per-job slots and
 * append job numbers to a mutex-guarded list. The calling thread drains that list to call the done
 * callback and step the progress in finishing order, and it stops starting jobs once the progress
 * stops running.
 */
#include "pictures/picturejobs.h"

#include "common/charset.h"
#include "common/filewrite.h"
#include "common/progress.h"
#include "pictures/picturehistory.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

// Long enough that waiting costs nothing, short enough that the window
// stays alive between finished pictures.
constexpr unsigned long waitMilliseconds = 50;

// The outcome starts as Broken, so every early return that sets an error needs no further step.
PictureJobResult runJob(const PictureJob& job, const FitOptions& options) {
    PictureJobResult result;
    result.outcome = PictureJobResult::Outcome::Broken;
    QFile in(job.source);
    if (!in.open(QIODevice::ReadOnly)) {
        result.error = u"图片文件不存在"_s;
        return result;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    // A picture no run wrote that is already within the limits is left without being decoded.
    if (!job.fromOriginal && !needsFitting(bytes, options)) {
        result.outcome = PictureJobResult::Outcome::Unchanged;
        return result;
    }
    const FittedPicture fitted = fittedFromSource(bytes, job.source, options, job.fromOriginal);
    if (!fitted.ok()) {
        result.error = fitted.error;
        return result;
    }
    const QByteArray replaced = readFileBytes(job.replaced);
    // Only a rewrite in place can be skipped this way; a rename or copy must still produce its new
    // name.
    if (job.target == job.replaced && replaced == fitted.jpeg) {
        result.outcome = PictureJobResult::Outcome::Unchanged;
        return result;
    }
    // The replaced bytes are kept before the target is written, so a failure to keep them leaves
    // the target untouched.
    if (!job.keep.isEmpty()) {
        result.error = saveWholeFile(job.keep, replaced);
        if (!result.error.isEmpty()) return result;
    }
    result.error = saveWholeFile(job.target, fitted.jpeg);
    if (!result.error.isEmpty()) return result;
    result.outcome = PictureJobResult::Outcome::Fitted;
    result.bytes = fitted.jpeg.size();
    result.hash = pictureHash(fitted.jpeg);
    return result;
}

} // namespace

// An original JPEG within the limits is returned byte for byte rather than recompressed, and its
// quality stays 0; any other format always goes through fitPicture.
FittedPicture fittedFromSource(const QByteArray& source, const QString& sourceName, const FitOptions& options,
                               bool fromOriginal) {
    const QString suffix = QFileInfo(sourceName).suffix().toLower();
    if (fromOriginal && (suffix == "jpg"_L1 || suffix == "jpeg"_L1) && !needsFitting(source, options)) {
        FittedPicture asItIs;
        asItIs.jpeg = source;
        asItIs.size = pictureSize(source);
        return asItIs;
    }
    return fitPicture(source, options);
}

QList<PictureJobResult> runPictureJobs(const QList<PictureJob>& jobs, const FitOptions& options, Progress* progress,
                                       const PictureJobDone& done) {
    // Each worker writes only its own slot, and lists its job under the lock
    // once the slot is written.
    std::vector<PictureJobResult> results(size_t(jobs.size()));
    // A pool of its own, so waitForDone waits only for these jobs; at least one thread even when
    // the ideal count is reported as 0.
    QThreadPool workers;
    workers.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    QMutex lock;
    QWaitCondition finishedOne;
    QList<qsizetype> finished; // job numbers in the order they finished
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        // Captures locals by reference, which holds because waitForDone runs before the function
        // returns.
        workers.start([&, i] {
            results[size_t(i)] = runJob(jobs.at(i), options);
            const QMutexLocker locked(&lock);
            finished.append(i);
            finishedOne.wakeAll();
        });
    }
    qsizetype told = 0;
    // Tells the caller and the bar of the jobs finished since the last time.
    const auto tellFinished = [&] {
        QMutexLocker locked(&lock);
        // The timed wait lets the loop check the progress every 50 ms even when no picture
        // finishes; waiting releases the lock.
        if (finished.size() == told) finishedOne.wait(&lock, waitMilliseconds);
        const QList<qsizetype> fresh = finished.mid(told);
        // The callback runs without the lock, so workers are not held up; the listed jobs' slots
        // are already written.
        locked.unlock();
        for (qsizetype job : fresh) {
            if (done) done(job, results[size_t(job)]);
            if (progress) progress->stepProgress(0);
        }
        told += fresh.size();
    };
    while (told < jobs.size()) {
        tellFinished();
        // clear() drops only queued jobs, whose slots keep the default NotRun.
        if (progress && !progress->isRunning()) {
            // Pictures not yet started are dropped; those being fitted finish.
            workers.clear();
            workers.waitForDone();
            // Reports the jobs that finished while the running ones were awaited.
            tellFinished();
            break;
        }
    }
    workers.waitForDone();
    return QList<PictureJobResult>(results.begin(), results.end());
}

} // namespace velmora
