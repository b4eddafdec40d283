#include "productlist/exportpictures.h"

#include "backoffice/picturestore.h"
#include "common/text.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

// Pictures are small files: a few copies at once keep the disk busy.
constexpr int copyThreads = 4;
constexpr qint64 chunkSize = 1 << 20;

void copyPicture(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return;
    // A file of that name from an earlier export is replaced, never written
    // through (it could be a link to elsewhere).
    QFile::remove(target);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(chunkSize);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) break;
    }
}

} // namespace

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
    const QString source = sourceFolder_ + file;
    const QString target = imageFolder_ + u'/' + file;
    workers_.start([source, target] { copyPicture(source, target); });
}

void ExportPictures::finish() {
    workers_.waitForDone();
    if (queued_.isEmpty()) return;
    const int folder = ::open(QFile::encodeName(imageFolder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::syncfs(folder);
    ::close(folder);
}

} // namespace velmora
