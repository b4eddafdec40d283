#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace velmora {

class Database;

// Reads the product file's title index into its page cache a slice at a
// time while the program is idle after start, so that the first title
// search finds the index in memory as every later one does. A search never
// waits for more than one slice.
class TitleIndexWarmUp : public QObject {
    Q_OBJECT
public:
    explicit TitleIndexWarmUp(Database& prod, QObject* parent = nullptr);

    // From the start of the index (after start-up or an account switch).
    void start();
    void stop();
    bool isRunning() const { return timer_.isActive(); }

private:
    void readSlice();

    Database& prod_;
    QTimer timer_;
    QString after_;
};

} // namespace velmora
