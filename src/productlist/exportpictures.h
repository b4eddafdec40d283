#pragma once

#include <QSet>
#include <QString>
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
    // Waits for the copies and writes them to the disk.
    void finish();

private:
    QString sourceFolder_;
    QString imageFolder_;
    QSet<QString> queued_;
    QThreadPool workers_;
};

} // namespace velmora
