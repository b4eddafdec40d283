#include "pictures/picturejobs.h"

#include "common/progress.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>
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

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) return false;
    return file.commit();
}

PictureJobResult runJob(const PictureJob& job, const FitOptions& options) {
    PictureJobResult result;
    QFile in(job.source);
    if (!in.open(QIODevice::ReadOnly)) {
        result.outcome = PictureJobResult::Outcome::Broken;
        result.error = u"图片文件不存在"_s;
        return result;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    if (!needsFitting(bytes, options)) {
        result.outcome = PictureJobResult::Outcome::Unchanged;
        return result;
    }
    const FittedPicture fitted = fitPicture(bytes, options);
    result.outcome = PictureJobResult::Outcome::Broken;
    if (!fitted.ok()) {
        result.error = fitted.error;
        return result;
    }
    if (!job.original.isEmpty() && !writeFile(job.original, bytes)) {
        result.error = u"原图无法保存"_s;
        return result;
    }
    if (!writeFile(job.target, fitted.jpeg)) {
        result.error = u"图片无法写入"_s;
        return result;
    }
    result.outcome = PictureJobResult::Outcome::Fitted;
    result.error.clear();
    result.bytes = fitted.jpeg.size();
    return result;
}

} // namespace

QList<PictureJobResult> runPictureJobs(const QList<PictureJob>& jobs, const FitOptions& options, Progress* progress,
                                       const PictureJobDone& done) {
    // Each worker writes only its own slot, and lists its job under the lock
    // once the slot is written.
    std::vector<PictureJobResult> results(size_t(jobs.size()));
    QThreadPool workers;
    workers.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    QMutex lock;
    QWaitCondition finishedOne;
    QList<qsizetype> finished; // job numbers in the order they finished
    for (qsizetype i = 0; i < jobs.size(); ++i) {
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
        if (finished.size() == told) finishedOne.wait(&lock, waitMilliseconds);
        const QList<qsizetype> fresh = finished.mid(told);
        locked.unlock();
        for (qsizetype job : fresh) {
            if (done) done(job, results[size_t(job)]);
            if (progress) progress->stepProgress(0);
        }
        told += fresh.size();
    };
    while (told < jobs.size()) {
        tellFinished();
        if (progress && !progress->isRunning()) {
            // Pictures not yet started are dropped; those being fitted finish.
            workers.clear();
            workers.waitForDone();
            tellFinished();
            break;
        }
    }
    workers.waitForDone();
    return QList<PictureJobResult>(results.begin(), results.end());
}

} // namespace velmora
