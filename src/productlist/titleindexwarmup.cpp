#include "productlist/titleindexwarmup.h"

#include "storage/database.h"

#include <QFile>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace velmora {

namespace {

// A few milliseconds of reading: short enough that input is never held up.
constexpr int titlesPerSlice = 2000;

// Files up to this size are asked into the system's page cache whole.
constexpr qint64 largestReadAhead = qint64(2) << 30;

// Asks the system to read the whole file into its page cache in large
// sequential reads, in a thread of its own since the request itself may
// take a while on a slow disk: the index's pages lie scattered over the
// file, and a cold disk answers thousands of scattered reads far slower.
void readAheadFile(const QString& path) {
    if (path.isEmpty() || QFile(path).size() > largestReadAhead) return;
    std::thread([name = QFile::encodeName(path)] {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
        ::close(fd);
    }).detach();
}

} // namespace

TitleIndexWarmUp::TitleIndexWarmUp(Database& prod, QObject* parent) : QObject(parent), prod_(prod) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &TitleIndexWarmUp::readSlice);
}

void TitleIndexWarmUp::start() {
    after_.clear();
    if (prod_.isOpen()) readAheadFile(prod_.path());
    timer_.start();
}

void TitleIndexWarmUp::stop() {
    timer_.stop();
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
