/*
 * Owns the one access manager and a cookie jar that announces cookies stored from HTTP answers. It
 * also keeps a capped list of failed requests. Requests are built by makeRequest, and waitForReply
 * runs a local event loop until the reply finishes, the time runs out or the answer gets too
 * large. requestFailure turns the reply and that result into a reason and flags, which
 * worthAnotherAttempt reads to decide on a retry. decodeAnswer chooses a charset from the
 * argument, the Content-Type header, a meta tag, then UTF-8.
 */
#include "common/network.h"

#include "common/charset.h"
#include "common/regex.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace velmora {

void CookieJar::importCookie(const QNetworkCookie& cookie) {
    // insertCookie refuses a cookie that is already there; replace it instead.
    if (!updateCookie(cookie)) insertCookie(cookie);
}

void CookieJar::importCookies(const QList<QNetworkCookie>& cookies) {
    for (const QNetworkCookie& cookie : cookies)
        importCookie(cookie);
}

void CookieJar::forgetCookie(const QNetworkCookie& cookie) {
    deleteCookie(cookie);
}

// Nothing is announced when the base class stores nothing.
bool CookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookieList, const QUrl& url) {
    const bool stored = QNetworkCookieJar::setCookiesFromUrl(cookieList, url);
    if (stored) {
        // Announce the cookies as the jar keeps them (domain and path filled in).
        const QList<QNetworkCookie> kept = cookiesForUrl(url);
        for (const QNetworkCookie& cookie : cookieList) {
            for (const QNetworkCookie& k : kept) {
                // Cookies sent are matched to kept ones by name alone, taking the first; a name
                // with nothing kept for this URL emits no signal.
                if (k.name() == cookie.name()) {
                    Q_EMIT cookieStored(k);
                    break;
                }
            }
        }
    }
    return stored;
}

Network::Network() : jar_(new CookieJar) {
    // setCookieJar makes the manager the jar's parent, which is why jar_ is never deleted here.
    manager_.setCookieJar(jar_);
    manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

namespace {

// Why a request ended without an answer, in the person's words.
QString failureReason(QNetworkReply* reply, WaitResult wait) {
    // The wait result is checked before reply->error(): a timed-out reply is still open, and an
    // aborted one carries a cancel error.
    if (wait == WaitResult::TimedOut) return QStringLiteral("服务器没有应答（超时）");
    if (wait == WaitResult::TooLarge) return QStringLiteral("页面太大");
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("连接被拒绝");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("服务器没有应答（超时）");
    default:
        break;
    }
    // The status is 0 when the reply has no HTTP status.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 404 || status == 410) return QStringLiteral("网址不存在（HTTP ") + QString::number(status) + u'）';
    if (status != 0) return QStringLiteral("服务器返回错误（HTTP ") + QString::number(status) + u'）';
    return QStringLiteral("网络错误：") + reply->errorString();
}

} // namespace

RequestFailure requestFailure(QNetworkReply* reply, WaitResult wait) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a finished wait can be final; time-outs and too large answers never are.
    const bool final = wait == WaitResult::Finished &&
                       (status == 404 || status == 410 || reply->error() == QNetworkReply::ConnectionRefusedError ||
                        reply->error() == QNetworkReply::HostNotFoundError);
    return {reply->url().toString(), failureReason(reply, wait), wait == WaitResult::TimedOut, final};
}

bool worthAnotherAttempt(const RequestFailure& failure, bool retryTimeOut, bool& timedOutBefore) {
    // timedOutBefore lives with the caller across attempts. Example: with retryTimeOut, the first
    // time-out sets it and returns true, and the second returns false.
    if (failure.final) return false;
    if (!failure.timedOut) return true;
    if (!retryTimeOut || timedOutBefore) return false;
    timedOutBefore = true;
    return true;
}

void Network::noteFailure(RequestFailure failure) {
    // At the cap the oldest entry is dropped, while failuresNoted_ keeps counting.
    if (failures_.size() >= maxFailuresKept) failures_.removeFirst();
    failures_.append(std::move(failure));
    ++failuresNoted_;
}

QNetworkRequest makeRequest(const QString& url) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(userAgent));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

void ReplyDeleter::operator()(QNetworkReply* reply) const {
    if (!reply) return;
    // Aborting stops a running transfer before the reply is deleted later.
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
}

WaitResult waitForReply(Network& network, QNetworkReply* reply, double seconds) {
    const qint64 limit = network.maxAnswerBytes();
    bool tooLarge = false;
    QEventLoop loop;
    auto checkSize = [&](qint64 received, qint64 total) {
        // The announced total is checked as well, so a too large Content-Length aborts before the
        // body arrives; an unknown total of -1 never triggers it.
        if (!tooLarge && (received > limit || total > limit)) {
            tooLarge = true;
            reply->abort();
            loop.quit();
        }
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, checkSize);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // The timer runs on the monotonic clock; the elapsed check guards against
    // the loop being woken early by a nested wait that ends before ours.
    QElapsedTimer clock;
    clock.start();
    // The network's cap applies only when it is positive.
    if (network.longestWaitSeconds() > 0) seconds = std::min(seconds, network.longestWaitSeconds());
    const qint64 allowedMs = qint64(seconds * 1000.0);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // After each wake-up the remaining time is computed again, so an early quit only restarts the
    // timer.
    while (!reply->isFinished() && !tooLarge) {
        const qint64 remaining = allowedMs - clock.elapsed();
        if (remaining <= 0) break;
        // QTimer takes int milliseconds, so a single start is held to one day; a longer wait runs
        // the loop again.
        timer.start(int(qMin<qint64>(remaining, 24LL * 3600 * 1000)));
        loop.exec();
    }
    if (tooLarge) return WaitResult::TooLarge;
    // An answer can pass the limit in its last chunk, after the last progress report.
    if (reply->isFinished() && reply->bytesAvailable() > limit) return WaitResult::TooLarge;
    return reply->isFinished() ? WaitResult::Finished : WaitResult::TimedOut;
}

namespace {

QString normaliseCharsetName(QString name) {
    name = name.trimmed();
    // The pattern captures only an opening quote, but one quote is stripped from either end.
    if (name.startsWith(QLatin1Char('"')) || name.startsWith(QLatin1Char('\''))) name = name.mid(1);
    if (name.endsWith(QLatin1Char('"')) || name.endsWith(QLatin1Char('\''))) name.chop(1);
    // Pages that call themselves GB2312 are written in its superset GBK.
    if (name.compare(QLatin1StringView("gb2312"), Qt::CaseInsensitive) == 0) return QStringLiteral("GBK");
    return name;
}

QString declaredCharset(const QByteArray& bytes, const QByteArray& contentType) {
    const QString header = QString::fromLatin1(contentType);
    // The header wins; only without it are the first 4096 bytes, read as Latin-1, searched for a
    // meta tag.
    QString name = regexGroup(header, QStringLiteral("charset\\s*=\\s*([\"']?[\\w.:-]+)"), 1);
    if (name.isEmpty()) {
        const QString head = QString::fromLatin1(bytes.left(4096));
        name = regexGroup(head, QStringLiteral("<meta[^>]*charset\\s*=\\s*([\"']?[\\w.:-]+)"), 1);
    }
    return normaliseCharsetName(name);
}

} // namespace

QString decodeAnswer(const QByteArray& bytes, const QString& charset, const QByteArray& contentType) {
    if (!charset.isEmpty()) return bytesToText(bytes, charset);
    const QString declared = declaredCharset(bytes, contentType);
    if (!declared.isEmpty()) {
        const QString text = bytesToText(bytes, declared);
        // An empty result from non-empty bytes falls through to UTF-8.
        if (!text.isEmpty() || bytes.isEmpty()) return text;
    }
    return QString::fromUtf8(bytes);
}

QString normaliseFolder(const QString& folder) {
    QString out = folder;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty folder stays empty instead of becoming "/".
    if (!out.isEmpty() && !out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
    return out;
}

QString downloadFileName(const QString& url) {
    // The last dot-and-letters run that ends the address or comes right before
    // its query or fragment.
    const QString extension = regexGroup(url, QStringLiteral(".*(\\.[a-z]+)($|\\?.*|#.*)"), 1);
    return crc32Hex(url) + extension;
}

} // namespace velmora
