#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <thread>

namespace velmora {

class Database;

// Brings the product file's title index into memory while the program is
// idle after start, so that the first title search finds it there as every
// later one does. The index's pages lie scattered over the whole file, and
// reading them one by one from a cold disk takes several times as long as
// reading the file from end to end; so a worker first reads the file in
// large blocks into the system's cache (when it fits comfortably in memory),
// then the index is read a slice at a time into the connection's own cache.
// A search never waits for more than one slice.
class TitleIndexWarmUp : public QObject {
    Q_OBJECT
public:
    explicit TitleIndexWarmUp(Database& prod, QObject* parent = nullptr);
    ~TitleIndexWarmUp() override;

    // From the start (after start-up or an account switch).
    void start();
    void stop();
    bool isRunning() const { return reading_ || timer_.isActive(); }

private:
    void readFile(const QString& path, int generation);
    void readSlice();

    Database& prod_;
    QTimer timer_;
    QString after_;
    int generation_ = 0; // of the last start, so that an earlier reader's end is ignored
    std::thread reader_;
    std::atomic<bool> reading_{false};
    std::atomic<bool> stopping_{false};
};

} // namespace velmora
