/*
 * Copies pictures from an import folder into the picture folder on a pool of worker threads, using
 * POSIX calls so each copy goes to a hidden partial file and is renamed into place. add filters
 * and queues names on the calling thread; copy runs on the workers and records successes in
 * uncommitted_ and the first failure in failure_, both under mutex_. settle waits for the pool and
 * syncs the filesystem once, after which the caller either keeps or discards the uncommitted
 * pictures.
 */
#include "productlist/importpictures.h"

#include "backoffice/picturestore.h"
#include "common/filewrite.h"
#include "common/network.h"
#include "storage/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

// Pictures are small files: a few copies at once keep the disk busy.
constexpr int copyThreads = 4;
// 256 KiB, allocated per copy, so the workers never share a buffer.
constexpr size_t bufferSize = 256 * 1024;

// Copies source to target; 0, or the error number of the failed write.
// A source that cannot be read is no write failure: -1.
int copyFile(const QByteArray& source, const QByteArray& target) {
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    // O_TRUNC overwrites a partial file left by an earlier attempt; O_NOFOLLOW makes the open fail
    // on a symbolic link instead of writing through it.
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        // errno is saved before close, which may overwrite it.
        const int error = errno;
        ::close(in);
        return error;
    }
    QByteArray buffer(bufferSize, Qt::Uninitialized);
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), bufferSize);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // A read error is reported as -1, like an unreadable source, so copy() removes the
            // partial file without recording a failure.
            error = -1;
            break;
        }
        if (got == 0) break;
        // Short writes are resumed from where they stopped: if write takes 100000 of 262144 bytes,
        // the next pass writes the remaining 162144 from offset 100000.
        for (ssize_t written = 0; written < got && error == 0;) {
            const ssize_t n = ::write(out, buffer.constData() + written, size_t(got - written));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            else written += n;
        }
        if (error != 0) break;
    }
    ::close(in);
    // close can report a deferred write error; it is kept only when nothing failed before.
    if (::close(out) != 0 && error == 0) error = errno;
    return error;
}

} // namespace

ImportPictures::ImportPictures(const QString& sourceFolder, const QString& pictureFolder)
    : sourceFolder_(normaliseFolder(sourceFolder)), pictureFolder_(pictureFolder) {
    workers_.setMaxThreadCount(copyThreads);
}

ImportPictures::~ImportPictures() {
    workers_.waitForDone();
}

void ImportPictures::add(const QString& name) {
    // Names are filtered and de-duplicated on the calling thread; queued_ is used only here, never
    // by the workers, and is not guarded by mutex_.
    if (!isBarePictureName(name) || queued_.contains(name)) return;
    queued_.insert(name);
    // The folder is created once, when the first name is accepted.
    if (queued_.size() == 1) QDir().mkpath(pictureFolder_);
    // A name already present counts as queued but is not copied; the check happens at queue time.
    if (QFileInfo::exists(pictureFolder_ + name)) return;
    // The task captures this, which is why the destructor waits for the pool before the members go
    // away.
    workers_.start([this, name] { copy(name); });
}

void ImportPictures::copy(const QString& name) {
    const QString target = pictureFolder_ + name;
    // For "a.jpg" the partial file is ".a.jpg.importing" in the picture folder.
    const QString partial = pictureFolder_ + u'.' + name + QStringLiteral(".importing");
    const int error = copyFile(QFile::encodeName(sourceFolder_ + name), QFile::encodeName(partial));
    // An unreadable source leaves no partial file, no failure and no entry in uncommitted_.
    if (error < 0) {
        QFile::remove(partial);
        return;
    }
    int renameError = 0;
    // The rename happens only after a complete copy, so the target name only ever appears with the
    // whole file.
    if (error == 0 && ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
        renameError = errno;
    QMutexLocker lock(&mutex_);
    if (error == 0 && renameError == 0) {
        uncommitted_.append(target);
        return;
    }
    QFile::remove(partial);
    // Only the first failure is kept, with the error number of the write or, failing that, of the
    // rename.
    if (failure_.isEmpty()) failure_ = writeFailureText(target, error != 0 ? error : renameError);
}

bool ImportPictures::failed() {
    QMutexLocker lock(&mutex_);
    return !failure_.isEmpty();
}

QString ImportPictures::settle() {
    workers_.waitForDone();
    QMutexLocker lock(&mutex_);
    // An earlier failure is returned without syncing, and with nothing copied there is nothing to
    // sync.
    if (!failure_.isEmpty() || uncommitted_.isEmpty()) return failure_;
    const int folder = ::open(QFile::encodeName(pictureFolder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // syncfs flushes the whole filesystem holding the folder; errno comes from whichever of open
    // or syncfs failed.
    if (folder < 0 || ::syncfs(folder) != 0) failure_ = writeFailureText(pictureFolder_, errno);
    if (folder >= 0) ::close(folder);
    return failure_;
}

void ImportPictures::keep() {
    QMutexLocker lock(&mutex_);
    // Only the list is forgotten; the files stay where they are.
    uncommitted_.clear();
}

void ImportPictures::discard() {
    // Waiting first includes copies still running in the removal.
    workers_.waitForDone();
    QMutexLocker lock(&mutex_);
    for (const QString& file : std::as_const(uncommitted_)) QFile::remove(file);
    uncommitted_.clear();
}

} // namespace velmora
