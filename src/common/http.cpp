/*
 * Implements the http request object and the retrying helpers built on it. Every request goes
 * through the shared Network's manager and then finish, which waits for the reply and notes any
 * failure with the Network. httpGet and fetchFile compare failuresNoted before and after a call to
 * judge only a new failure when deciding whether to try again. The busy_ flag, held through
 * BusyGuard, makes a call that arrives while another runs on the same object return empty at once,
 * for example a call made from an event handled during the wait.
 */
#include "common/http.h"

#include "common/charset.h"
#include "common/httptransfer.h"
#include "common/network.h"
#include "common/regex.h"
#include "common/text.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace velmora {

namespace {

// Marks an http object busy for the length of one operation.
class BusyGuard {
public:
    // acquired_ is read before the flag is set. A guard made while the flag is already true
    // therefore holds nothing, and the outer guard alone clears it.
    explicit BusyGuard(bool& busy) : busy_(busy), acquired_(!busy) { busy_ = true; }
    ~BusyGuard() {
        if (acquired_) busy_ = false;
    }
    bool acquired() const { return acquired_; }

private:
    bool& busy_;
    bool acquired_;
};

const QByteArray crlf = QByteArrayLiteral("\r\n");

} // namespace

http::http(Network& network) : network_(network) {}

http::Answer http::finish(QNetworkReply* reply, int seconds) {
    Answer answer;
    const WaitResult wait = waitForReply(network_, reply, seconds);
    const bool arrived =
        wait == WaitResult::Finished && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    // Every outcome but a finished status-200 reply is noted as a failure, time-outs included, so
    // callers can inspect network.failures().
    if (!arrived)
        network_.noteFailure(requestFailure(reply, wait));
    // A time-out is reported apart from other failures so that postData can stop retrying on it.
    if (wait == WaitResult::TimedOut) {
        answer.timedOut = true;
        return answer;
    }
    if (!arrived) return answer;
    answer.ok = true;
    answer.body = reply->readAll();
    answer.contentType = reply->rawHeader("Content-Type");
    return answer;
}

QString http::getHtml(const QString& url, const QString& charset, int timeout2) {
    BusyGuard guard(busy_);
    if (!guard.acquired()) return {};
    ReplyPtr reply(network_.manager().get(makeRequest(url)));
    const Answer answer = finish(reply.get(), timeout2);
    if (!answer.ok) return {};
    return decodeAnswer(answer.body, charset, answer.contentType);
}

QString http::postData(const QString& url, const Dict& pdata, const QString& strdata, bool useDictionary,
                       const QString& charset, const QString& referer) {
    BusyGuard guard(busy_);
    if (!guard.acquired()) return {};

    QString body;
    if (useDictionary) {
        // Pairs keep the dictionary's order, and only values are url-encoded. For example, {a:"x
        // y", b:"1&2"} with strdata "&c=3" gives "a=x+y&b=1%262&c=3".
        for (qsizetype i = 0; i < pdata.count(); ++i) {
            if (i > 0) body += QLatin1Char('&');
            body += pdata.keyAt(i) + QLatin1Char('=') + urlEncode(pdata.valueAt(i).toText(), false);
        }
    }
    body += strdata;
    // The body is sent as UTF-8, whatever charset the answer is decoded with.
    const QByteArray bytes = body.toUtf8();

    QString text;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        QNetworkRequest request = makeRequest(url);
        request.setRawHeader("Referer", referer.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        ReplyPtr reply(network_.manager().post(request, bytes));
        const Answer answer = finish(reply.get(), timeout);
        if (answer.timedOut) return {};
        if (answer.ok) text = decodeAnswer(answer.body, charset, answer.contentType);
        // A 200 answer that decodes to empty text is retried like a failure. After the fifth
        // attempt, the empty text is returned.
        if (!text.isEmpty()) break;
        if (attempt < 5) waitSeconds(1);
    }
    return collapseWhitespace(text);
}

QByteArray http::multipartBody(const Dict& pdata, const QString& fileField, const QString& filePath,
                               const QString& filename, const QString& fileType, bool* ok) {
    if (ok) *ok = true;
    // Parts are separated by "--" plus the boundary, and the body ends with that line plus "--".
    // uploadFile's Content-Type names the boundary without the leading dashes.
    const QByteArray dashBoundary = "--" + QByteArray(boundary.data(), boundary.size());
    QByteArray body;
    for (qsizetype i = 0; i < pdata.count(); ++i) {
        // "pic==1==" and "pic==2==" both post as "pic".
        const QString name = regexReplace(pdata.keyAt(i), QStringLiteral("==\\d*=="), QString());
        body += dashBoundary + crlf;
        body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + '"' + crlf + crlf;
        body += pdata.valueAt(i).toText().toUtf8() + crlf;
    }
    if (!fileField.isEmpty()) {
        // A missing file fails the whole body, so uploadFile sends nothing. With fileField empty,
        // filePath is never looked at.
        if (!QFileInfo(filePath).isFile()) {
            if (ok) *ok = false;
            return {};
        }
        body += dashBoundary + crlf;
        body += "Content-Disposition: form-data; name=\"" + fileField.toUtf8() + "\"; filename=\"" +
                filename.toUtf8() + '"' + crlf;
        body += "Content-Type: " + fileType.toUtf8() + crlf + crlf;
        body += readFileBytes(filePath) + crlf;
    }
    body += dashBoundary + "--";
    return body;
}

QString http::uploadFile(const QString& url, const Dict& pdata, const QString& fileField,
                         const QString& filePath, const QString& filename, const QString& fileType,
                         const QString& charset, const QString& referer) {
    BusyGuard guard(busy_);
    if (!guard.acquired()) return {};
    bool bodyOk = false;
    const QByteArray body = multipartBody(pdata, fileField, filePath, filename, fileType, &bodyOk);
    if (!bodyOk) return {};

    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QString(QLatin1StringView("multipart/form-data; boundary=") + boundary));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setRawHeader("Referer", referer.toUtf8());
    ReplyPtr reply(network_.manager().post(request, body));
    const Answer answer = finish(reply.get(), timeout);
    // There is a single attempt, unlike postData. A time-out gives the same empty result as any
    // other failure.
    if (!answer.ok) return {};
    return collapseWhitespace(decodeAnswer(answer.body, charset, answer.contentType));
}

QString http::downloadFile(const QString& url, const QString& savePath, int timeout2) {
    BusyGuard guard(busy_);
    if (!guard.acquired()) return {};
    ReplyPtr reply(network_.manager().get(makeRequest(url)));
    const Answer answer = finish(reply.get(), timeout2);
    if (!answer.ok) return {};
    const QString name = downloadFileName(url);
    QSaveFile file(normaliseFolder(savePath) + name);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves an existing file of that name as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(answer.body) != answer.body.size() || !file.commit())
        return {};
    // Only the file name is returned, not the full path; empty means nothing was saved.
    return name;
}

QString collapseWhitespace(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\f':
        case u'\n':
        case u'\r':
        case u'\t':
        case u'\v':
            continue;
        case u' ':
            // The check looks at the output, so a space after a removed line break still merges
            // with the one before it: "a \n b" gives "a b".
            if (out.endsWith(QLatin1Char(' '))) continue;
            break;
        default:
            break;
        }
        out += c;
    }
    return out;
}

QString httpGet(Network& network, const QString& url, const QString& charset, bool quick) {
    http client(network);
    const int seconds = quick ? 5 : 30;
    QString text;
    // timedOut is carried across all attempts and handed to worthAnotherAttempt each time.
    bool timedOut = false;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        QString address = url;
        if (attempt > 1) {
            waitSeconds(1);
            // Each attempt starts again from url, so only one rename applies. Attempt 3 turns
            // "?a=1&rnd=5" into "?a=1&rnd2=5", and an address without "&rnd=" is repeated
            // unchanged.
            address.replace(QLatin1StringView("&rnd="),
                            QLatin1StringView("&rnd") + QString::number(attempt - 1) + QLatin1Char('='));
        }
        const qint64 failuresBefore = network.failuresNoted();
        text = client.getHtml(address, charset, seconds);
        if (!text.isEmpty()) break;
        // Only a newly noted failure is weighed. A 200 answer that decoded to empty text notes
        // none and always gets another attempt.
        if (network.failuresNoted() > failuresBefore &&
            !worthAnotherAttempt(network.failures().constLast(), quick, timedOut))
            break;
    }
    if (quick || text.isEmpty()) return text;
    return collapseWhitespace(text);
}

QString fetchFile(Network& network, const QString& url, const QString& folder, int timeout) {
    http client(network);
    bool timedOut = false;
    // Whether the last attempt failed in a way another one may mend.
    const auto again = [&](qint64 failuresBefore) {
        // No new failure means the reply arrived but the file could not be saved. That case is
        // worth another attempt.
        return network.failuresNoted() == failuresBefore ||
               worthAnotherAttempt(network.failures().constLast(), false, timedOut);
    };
    qint64 before = network.failuresNoted();
    QString name = client.downloadFile(url, folder, timeout);
    if (!name.isEmpty() || !again(before)) return name;
    waitSeconds(1);
    before = network.failuresNoted();
    name = client.downloadFile(url, folder, timeout);
    if (!name.isEmpty() || !again(before)) return name;
    waitSeconds(1);
    // The third try goes through transferDownload. It uses the Network's transfer slot and a fixed
    // 30 seconds instead of timeout, and it refuses error pages rather than requiring status 200.
    return transferDownload(network, url, folder);
}

} // namespace velmora
