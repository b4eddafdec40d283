#include "productlist/titleindexwarmup.h"

#include "storage/database.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace velmora {

namespace {

// A few milliseconds of reading: short enough that input is never held up.
constexpr int titlesPerSlice = 2000;
constexpr qint64 readBlockBytes = 1 << 20;
// Larger files are left to the engine: reading them whole would push out
// more of the system's cache than the search gains.
constexpr qint64 largestFileRead = qint64(1) << 30;

// The memory the system could give without swapping, from /proc/meminfo;
// -1 when it does not say.
qint64 availableMemory() {
    QFile info(QStringLiteral("/proc/meminfo"));
    if (!info.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : info.readAll().split('\n')) {
        if (!line.startsWith("MemAvailable:")) continue;
        const QList<QByteArray> parts = line.simplified().split(' ');
        bool ok = false;
        const qint64 kilobytes = parts.value(1).toLongLong(&ok);
        return ok ? kilobytes * 1024 : -1;
    }
    return -1;
}

bool worthReadingWhole(const QString& path) {
    const qint64 size = QFileInfo(path).size();
    if (size <= 0 || size > largestFileRead) return false;
    const qint64 available = availableMemory();
    return available < 0 || size * 4 <= available;
}

} // namespace

TitleIndexWarmUp::TitleIndexWarmUp(Database& prod, QObject* parent) : QObject(parent), prod_(prod) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &TitleIndexWarmUp::readSlice);
}

TitleIndexWarmUp::~TitleIndexWarmUp() {
    stop();
}

void TitleIndexWarmUp::start() {
    stop();
    after_.clear();
    if (!prod_.isOpen()) return;
    const QString path = prod_.path();
    if (!worthReadingWhole(path)) {
        timer_.start();
        return;
    }
    stopping_ = false;
    reading_ = true;
    reader_ = std::thread([this, path, generation = ++generation_] { readFile(path, generation); });
}

void TitleIndexWarmUp::stop() {
    stopping_ = true;
    if (reader_.joinable()) reader_.join();
    reading_ = false;
    timer_.stop();
}

void TitleIndexWarmUp::readFile(const QString& path, int generation) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        const auto block = std::make_unique<char[]>(readBlockBytes);
        while (!stopping_ && file.read(block.get(), readBlockBytes) > 0) {
        }
    }
    // The slices go on in the window's thread, which owns the connection.
    QMetaObject::invokeMethod(this, [this, generation] {
        if (!reading_ || generation != generation_) return;
        reading_ = false;
        timer_.start();
    }, Qt::QueuedConnection);
}

void TitleIndexWarmUp::readSlice() {
    if (!prod_.isOpen()) {
        stop();
        return;
    }
    // In index order from the last title read; a file without the index has
    // nothing worth reading ahead.
    RecordSet titles = prod_.query(QStringLiteral("select name1 from prod indexed by prod_title where "
                                                        "name1 > ? order by name1 limit ?"),
                                         {after_, titlesPerSlice});
    if (!titles.isValid() || titles.count() < titlesPerSlice) {
        stop();
        return;
    }
    titles.moveTo(titles.count() - 1);
    after_ = titles.text(0);
}

} // namespace velmora
