#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

namespace velmora {

// The pictures an import copies from its image folder into the account's
// picture folder. Copies run on a few worker threads without a sync each;
// settle() makes everything copied so far durable with one sync, and the
// import commits the products that name those pictures only after it. A
// picture is written under a hidden name and renamed when complete, so an
// interrupted copy never leaves a partial picture under its real name.
class ImportPictures {
public:
    ImportPictures(const QString& sourceFolder, const QString& pictureFolder);
    ~ImportPictures();
    ImportPictures(const ImportPictures&) = delete;
    ImportPictures& operator=(const ImportPictures&) = delete;

    // Queues the copy of a picture of the import's folder. Only bare file
    // names are taken; a name the account's folder holds already is that
    // picture and is left as it is; a name queued before is not copied twice.
    void add(const QString& name);
    // Whether a copy has failed (checked without waiting).
    bool failed();
    // Waits for the copies queued so far and syncs them to the disk once;
    // the first failure, naming the file, or empty text.
    QString settle();
    // The pictures copied so far are named by committed products: kept.
    void keep();
    // Removes the pictures copied since the last keep(): no committed
    // product names them.
    void discard();

private:
    void copy(const QString& name);

    QString sourceFolder_;
    QString pictureFolder_;
    QSet<QString> queued_;
    QThreadPool workers_;
    QMutex mutex_; // guards the two below, written by the workers
    QStringList uncommitted_;
    QString failure_;
};

} // namespace velmora
