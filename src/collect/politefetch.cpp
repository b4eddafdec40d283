/*
 * Fetches a list of addresses side by side through the network's manager while capping the
 * requests open to any one host, blocking in a local event loop until every distinct address has
 * finished. Addresses are first deduplicated into the result table and queued per host; startMore
 * launches replies for a host up to perHost, and each reply's finish handler records its page,
 * frees a slot and refills that same host's queue. A single-shot timer per reply aborts a stalled
 * request, and whether it has fired tells a timeout from another failure.
 */
#include "collect/politefetch.h"

#include "common/network.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace velmora {

namespace {

QString hostKey(const QString& address) {
    const QUrl url(address);
    return url.scheme() + u"://" + url.host() + u':' + QString::number(url.port());
}

} // namespace

QHash<QString, FetchedPage> fetchPolitely(Network& network, const QStringList& addresses, int perHost,
                                          double timeoutSeconds, const std::function<void()>& done) {
    QHash<QString, FetchedPage> pages;
    QHash<QString, QStringList> waiting; // host -> addresses not yet asked
    QHash<QString, int> running;         // host -> requests under way
    QStringList hosts;
    for (const QString& address : addresses) {
        // A repeated address is fetched once; entering each page here fixes the count that `left`
        // counts down to 0.
        if (pages.contains(address)) continue;
        pages.insert(address, FetchedPage());
        const QString host = hostKey(address);
        if (!waiting.contains(host)) hosts.append(host);
        waiting[host].append(address);
    }
    qsizetype left = pages.size();
    // With no address the loop below would never be quit, so return before entering it.
    if (left == 0) return pages;

    QEventLoop loop;
    // A std::function rather than a plain lambda, so that the finish handler can call it again for
    // its own host.
    std::function<void(const QString&)> startMore = [&](const QString& host) {
        QStringList& queue = waiting[host];
        while (running.value(host) < perHost && !queue.isEmpty()) {
            const QString address = queue.takeFirst();
            QNetworkReply* reply = network.manager().get(makeRequest(address));
            ++running[host];
            // Parented to the reply, so the reply's deleteLater also disposes of the timer.
            auto* timer = new QTimer(reply);
            timer->setSingleShot(true);
            // Aborting still makes the reply emit finished, so the handler below runs for a
            // timed-out request as well.
            QObject::connect(timer, &QTimer::timeout, reply, [reply] { reply->abort(); });
            timer->start(int(timeoutSeconds * 1000));
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, timer, address, host] {
                // A single-shot timer that fired is no longer active, so inactive here means the
                // abort came from the timeout.
                const bool timedOut = !timer->isActive();
                timer->stop();
                FetchedPage& page = pages[address];
                page.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // Status 0 means no HTTP answer came; any HTTP status, 404 or 500 included, keeps
                // the answer's text.
                if (page.status == 0)
                    page.failure = requestFailure(reply, timedOut ? WaitResult::TimedOut : WaitResult::Finished).reason;
                else
                    page.text = decodeAnswer(reply->readAll(), QString(),
                                             reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
                reply->deleteLater();
                --running[host];
                if (done) done();
                // Only the last finish quits the loop; otherwise the freed slot goes to the next
                // address of the same host, since other hosts refill only from their own finishes.
                if (--left == 0) loop.quit();
                else startMore(host);
            });
        }
    };
    for (const QString& host : hosts) startMore(host);
    // Blocks until the last page; the handlers capture locals by reference, which stay alive
    // because the function cannot return earlier.
    loop.exec();
    return pages;
}

} // namespace velmora
