#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QObject>

#include <memory>

class QNetworkReply;
class QNetworkRequest;

namespace velmora {

// The cookie store of every request of the program. The embedded browser keeps
// its own store; the two are kept in step through the import methods (which do
// not announce) and the cookieStored signal (which announces cookies that
// arrived with an HTTP answer).
class CookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> exportCookies() const { return allCookies(); }
    // Adds or replaces a cookie that the browser received.
    void importCookie(const QNetworkCookie& cookie);
    void importCookies(const QList<QNetworkCookie>& cookies);
    // Removes a cookie that the browser dropped.
    void forgetCookie(const QNetworkCookie& cookie);
    void clearCookies() { setAllCookies({}); }

    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookieList, const QUrl& url) override;

Q_SIGNALS:
    void cookieStored(const QNetworkCookie& cookie);
};

// A request that gave no answer, and why, in the words shown to the person.
struct RequestFailure {
    QString address;
    QString reason;
    bool timedOut = false; // the server gave no answer in the whole wait
    // The server's final word (404, 410, refused, unknown host): asking
    // again gives the same.
    bool final = false;
};

// Whether a request that failed so is worth another attempt: never after a
// final failure; after a time-out once when the attempts are short
// (retryTimeOut; timedOutBefore: an earlier attempt timed out already), else
// never, since the whole wait passed; always after any other failure.
bool worthAnotherAttempt(const RequestFailure& failure, bool retryTimeOut, bool& timedOutBefore);

// Owner of the one network access manager of the program and its cookie jar.
// The session holds it; the HTTP class and the transfer operations borrow it.
class Network {
public:
    Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    QNetworkAccessManager& manager() { return manager_; }
    CookieJar& cookieJar() { return *jar_; }

    // Largest answer or download accepted; a bigger one gives the empty result.
    qint64 maxAnswerBytes() const { return maxAnswerBytes_; }
    void setMaxAnswerBytes(qint64 bytes) { maxAnswerBytes_ = bytes; }

    // The transfer operations serve one request at a time.
    bool transferBusy() const { return transferBusy_; }
    void setTransferBusy(bool busy) { transferBusy_ = busy; }

    static constexpr qint64 defaultMaxAnswerBytes = 64LL * 1024 * 1024;

    // The longest any request waits for its answer, whatever its own time
    // allows; 0: no cap (a check of a silent server sets one).
    double longestWaitSeconds() const { return longestWaitSeconds_; }
    void setLongestWaitSeconds(double seconds) { longestWaitSeconds_ = seconds; }

    // The failed page requests since the list was last cleared, oldest first;
    // only the newest maxFailuresKept are kept.
    const QList<RequestFailure>& failures() const { return failures_; }
    void clearFailures() { failures_.clear(); }
    void noteFailure(RequestFailure failure);
    // Every failure noted so far, cleared or not.
    qint64 failuresNoted() const { return failuresNoted_; }
    static constexpr qsizetype maxFailuresKept = 100;

private:
    QNetworkAccessManager manager_;
    CookieJar* jar_; // owned by manager_
    qint64 maxAnswerBytes_ = defaultMaxAnswerBytes;
    double longestWaitSeconds_ = 0;
    bool transferBusy_ = false;
    QList<RequestFailure> failures_;
    qint64 failuresNoted_ = 0;
};

// The User-Agent of every request.
inline constexpr auto userAgent =
    QLatin1StringView("Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; Trident/4.0)");

// A GET/POST request with the program's User-Agent.
QNetworkRequest makeRequest(const QString& url);

// Owns a reply: aborts what is still running and deletes it once control is
// back in the event loop (signals of the reply may still be queued).
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const;
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// How a wait on a reply ended.
enum class WaitResult { Finished, TimedOut, TooLarge };

// Runs a local event loop until the reply finishes, the time-out passes on a
// monotonic clock, or the answer grows beyond the network's size limit. On a
// time-out the reply stays open (the caller decides whether to read or abort);
// a too large reply is aborted.
WaitResult waitForReply(Network& network, QNetworkReply* reply, double seconds);

// The failure of a request that ended without a complete 200 answer: its
// address and the reason (refused, unknown host, time-out, HTTP status …).
RequestFailure requestFailure(QNetworkReply* reply, WaitResult wait);

// Decodes an answer: by the charset when one is given, otherwise by the
// answer's own declaration (Content-Type header, then a meta tag), UTF-8 when
// it declares nothing.
QString decodeAnswer(const QByteArray& bytes, const QString& charset, const QByteArray& contentType);

// A folder given with "\" or "/" as separators, with "/" and ending in "/".
QString normaliseFolder(const QString& folder);

// crc32Hex of the address followed by its extension (".jpg" of "…/a.jpg?x=1"),
// the name downloads are saved under.
QString downloadFileName(const QString& url);

} // namespace velmora
