#include "productlist/exportpictures.h"

#include "backoffice/picturestore.h"
#include "common/filewrite.h"
#include "common/text.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

// Pictures are small files: a few copies at once keep the disk busy.
constexpr int copyThreads = 4;
constexpr qint64 chunkSize = 1 << 20;

} // namespace

void ExportPictures::copyPicture(const QString& name) {
    QFile in(sourceFolder_ + name);
    if (!in.open(QIODevice::ReadOnly)) return;
    const QString target = imageFolder_ + u'/' + name;
    // A file of that name from an earlier export is replaced, never written
    // through (it could be a link to elsewhere).
    QFile::remove(target);
    QFile out(target);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    while (written && !in.atEnd()) {
        const QByteArray chunk = in.read(chunkSize);
        written = !chunk.isEmpty() && writeAllBytes(out, chunk);
    }
    const QString failure =
        written ? QString() : name + u"："_s + writeFailureText(target, writeFailureReason(out));
    out.close();
    if (!written) QFile::remove(target);
    const QMutexLocker locked(&lock_);
    if (written)
        ++copied_;
    else
        failures_.append(failure);
}

ExportPictures::ExportPictures(const QString& sourceFolder, const QString& imageFolder)
    : sourceFolder_(sourceFolder), imageFolder_(imageFolder) {
    workers_.setMaxThreadCount(copyThreads);
}

ExportPictures::~ExportPictures() {
    workers_.waitForDone();
}

void ExportPictures::add(const QString& name) {
    // Picture names come from the product's own fields; only a bare file name
    // of the picture folder is copied, never a path that leads elsewhere.
    const QString file = trimBlanks(name);
    if (!isBarePictureName(file) || queued_.contains(file)) return;
    queued_.insert(file);
    waiting_.append(file);
}

void ExportPictures::copyQueued() {
    for (const QString& file : std::as_const(waiting_))
        workers_.start([this, file] { copyPicture(file); });
    waiting_.clear();
}

void ExportPictures::dropQueued() {
    for (const QString& file : std::as_const(waiting_))
        queued_.remove(file);
    waiting_.clear();
}

void ExportPictures::finish() {
    copyQueued();
    workers_.waitForDone();
    failures_.sort();
    if (queued_.isEmpty()) return;
    const int folder = ::open(QFile::encodeName(imageFolder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    const bool synced = ::syncfs(folder) == 0;
    const int error = errno;
    ::close(folder);
    if (!synced && copied_ > 0)
        failures_.append(
            writeFailureText(imageFolder_, error));
}

} // namespace velmora
