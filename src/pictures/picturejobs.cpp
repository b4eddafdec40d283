#include "pictures/picturejobs.h"

#include "common/progress.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>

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

QList<PictureJobResult> runPictureJobs(const QList<PictureJob>& jobs, const FitOptions& options, Progress* progress) {
    QList<PictureJobResult> results(jobs.size());
    QThreadPool workers;
    workers.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    QMutex lock;
    QWaitCondition finishedOne;
    qsizetype finished = 0;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        workers.start([&, i] {
            PictureJobResult result = runJob(jobs.at(i), options);
            const QMutexLocker locked(&lock);
            results[i] = std::move(result);
            ++finished;
            finishedOne.wakeAll();
        });
    }
    qsizetype stepped = 0;
    QMutexLocker locked(&lock);
    while (stepped < jobs.size()) {
        if (finished == stepped) finishedOne.wait(&lock, waitMilliseconds);
        const qsizetype now = finished;
        locked.unlock();
        for (; stepped < now; ++stepped) {
            if (progress) progress->stepProgress(0);
        }
        if (progress && !progress->isRunning()) {
            // Pictures not yet started are dropped; those being fitted finish.
            workers.clear();
            workers.waitForDone();
            return results;
        }
        locked.relock();
    }
    locked.unlock();
    workers.waitForDone();
    return results;
}

} // namespace velmora
