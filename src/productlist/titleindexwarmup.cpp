#include "productlist/titleindexwarmup.h"

#include "storage/database.h"

namespace velmora {

namespace {

// A few milliseconds of reading: short enough that input is never held up.
constexpr int titlesPerSlice = 2000;

} // namespace

TitleIndexWarmUp::TitleIndexWarmUp(Database& prod, QObject* parent) : QObject(parent), prod_(prod) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &TitleIndexWarmUp::readSlice);
}

void TitleIndexWarmUp::start() {
    after_.clear();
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
