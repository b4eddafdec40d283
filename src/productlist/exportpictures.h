#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

namespace velmora {

// The pictures an export copies into its image folder. Each picture is copied
// once however many products name it, on a few worker threads, and the disk
// is synced once when the export is finished rather than after every file:
// an export is a copy the person can make again.
class ExportPictures {
public:
    ExportPictures(const QString& sourceFolder, const QString& imageFolder);
    ~ExportPictures();
    ExportPictures(const ExportPictures&) = delete;
    ExportPictures& operator=(const ExportPictures&) = delete;

    // Queues one picture by its name in the account's picture folder; names
    // that lead elsewhere and pictures already queued are skipped.
    void add(const QString& name);
    // Starts copying the pictures queued since the last call (once the rows
    // naming them are written), or drops them (when the rows could not be).
    void copyQueued();
    void dropQueued();
    // Copies what is still queued, waits for the copies and writes them to
    // the disk.
    void finish();

    // After finish(): the pictures copied, and one line per picture that
    // could not be written ("name：无法写入<file>：<reason>"), whose file is
    // removed rather than left cut short. A picture missing from the
    // account's folder is neither.
    int copied() const { return copied_; }
    const QStringList& failures() const { return failures_; }

private:
    void copyPicture(const QString& name);

    QString sourceFolder_;
    QString imageFolder_;
    QSet<QString> queued_;
    QStringList waiting_;
    QMutex lock_;
    int copied_ = 0;
    QStringList failures_;
    QThreadPool workers_;
};

} // namespace velmora
