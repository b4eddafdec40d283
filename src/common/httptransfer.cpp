/*
 * GET helpers that take turns on one transfer slot kept by the Network rather than a per-object
 * flag, so only one of them runs at a time on that Network. fetchBody waits for the reply and,
 * unlike http's finish, keeps whatever body came with any status. It notes a failure with the
 * Network for anything but a finished 200, and each caller decides which statuses it accepts.
 * transferFetch repeats transferGet and reads the Network's failure log to decide whether to go
 * on.
 */
#include "common/httptransfer.h"

#include "common/http.h"
#include "common/network.h"
#include "common/text.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

namespace velmora {

namespace {

// Holds the network's transfer slot for the length of one operation.
class TransferSlot {
public:
    // The busy state is read before it is set, so a nested call finds the slot taken, holds
    // nothing and leaves the clearing to the outer holder.
    explicit TransferSlot(Network& network) : network_(network), acquired_(!network.transferBusy()) {
        network_.setTransferBusy(true);
    }
    ~TransferSlot() {
        if (acquired_) network_.setTransferBusy(false);
    }
    bool acquired() const { return acquired_; }

private:
    Network& network_;
    bool acquired_;
};

struct Body {
    int status = 0; // 0: no HTTP answer arrived
    QByteArray bytes;
    QByteArray contentType;
};

// The body of a GET as far as it arrived within the time.
Body fetchBody(Network& network, const QString& url, int seconds) {
    Body body;
    ReplyPtr reply(network.manager().get(makeRequest(url)));
    const WaitResult wait = waitForReply(network, reply.get(), seconds);
    // The status is 0 when no HTTP answer arrived, for example a refused connection or a time-out
    // before the headers.
    body.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (wait != WaitResult::Finished || body.status != 200) network.noteFailure(requestFailure(reply.get(), wait));
    // An answer beyond the size limit gives an empty Body with status 0. A time-out still keeps
    // the part that arrived.
    if (wait == WaitResult::TooLarge) return {};
    body.bytes = reply->readAll();
    body.contentType = reply->rawHeader("Content-Type");
    return body;
}

} // namespace

QString transferGet(Network& network, const QString& url, const QString& charset, int timeout) {
    TransferSlot slot(network);
    if (!slot.acquired()) return {};
    const Body body = fetchBody(network, url, timeout);
    // The status is ignored, so an error page's body comes back as text.
    return decodeAnswer(body.bytes, charset, body.contentType);
}

QString transferDownload(Network& network, const QString& url, const QString& folder) {
    TransferSlot slot(network);
    if (!slot.acquired()) return {};
    const Body body = fetchBody(network, url, 30);
    // An error page saved under a picture's name would pass for the picture.
    if (body.status == 0 || body.status >= 400 || body.bytes.isEmpty()) return {};
    const QString name = downloadFileName(url);
    QSaveFile file(normaliseFolder(folder) + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(body.bytes) != body.bytes.size() || !file.commit())
        return {};
    return name;
}

bool urlExists(Network& network, const QString& url) {
    TransferSlot slot(network);
    if (!slot.acquired()) return false;
    ReplyPtr reply(network.manager().get(makeRequest(url)));
    // The status is read anew each time, because the attribute only fills in once headers arrive.
    const auto status = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };

    // Only the headers matter: stop as soon as the final ones are in.
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const int code = status();
        // A 3xx is not final, so waiting goes on for the next headers. Any other code ends the
        // wait.
        if (code != 0 && (code < 300 || code > 399)) loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    // This is one budget for all rounds: the timer restarts with what remains, so further headers
    // do not extend it. For example, a 301 after 1200 ms leaves 1800 ms.
    const qint64 allowedMs = 3000;
    while (!reply->isFinished()) {
        const int code = status();
        if (code != 0 && (code < 300 || code > 399)) break;
        const qint64 remaining = allowedMs - clock.elapsed();
        if (remaining <= 0) break;
        timer.start(int(remaining));
        loop.exec();
    }
    // Final headers not in within 3 seconds, or any final code other than 200, give false.
    return status() == 200;
}

QString transferFetch(Network& network, const QString& url, int attempts, const QString& charset,
                      bool quick) {
    const int seconds = quick ? 5 : 30;
    QString text;
    bool timedOut = false;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        QString address = url;
        // Unlike httpGet, the first attempt is renamed as well: attempt 1 gives "&rnd1=" and
        // attempt 2 gives "&rnd2=".
        address.replace(QLatin1StringView("&rnd="),
                        QLatin1StringView("&rnd") + QString::number(attempt) + QLatin1Char('='));
        const qint64 failuresBefore = network.failuresNoted();
        text = transferGet(network, address, charset, seconds);
        // A blank answer does not end the attempts. If the last one is blank it is still returned,
        // collapsed to at most one space when not quick.
        if (!trimBlanks(text).isEmpty()) break;
        // Only a newly noted failure is weighed. An answer that arrived blank always gets another
        // attempt.
        if (network.failuresNoted() > failuresBefore &&
            !worthAnotherAttempt(network.failures().constLast(), quick, timedOut))
            break;
        if (attempt < attempts) waitSeconds(1);
    }
    if (quick || text.isEmpty()) return text;
    return collapseWhitespace(text);
}

} // namespace velmora
