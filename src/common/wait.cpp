#include "common/text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace velmora {

void waitSeconds(double seconds) {
    QElapsedTimer clock; // monotonic
    clock.start();
    const auto target = qint64(std::max(seconds, 0.0) * 1e9);
    if (target <= 0) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        return;
    }
    // A local event loop sleeps until the next event or the timer, so the
    // window stays alive without keeping a core busy.
    for (;;) {
        const qint64 remaining = target - clock.nsecsElapsed();
        if (remaining <= 0) return;
        const auto milliseconds = int(std::min<qint64>((remaining + 999'999) / 1'000'000, 24 * 3600 * 1000));
        if (!QCoreApplication::instance()) {
            QThread::msleep(ulong(milliseconds));
            continue;
        }
        QEventLoop loop;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(milliseconds);
        loop.exec();
    }
}

} // namespace velmora
