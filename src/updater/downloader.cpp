/*
 * Fetches files over HTTP or HTTPS with Qt's network manager while keeping the calling code
 * sequential: each wait runs a nested event loop until the reply reports headers, data or its end.
 * DLFile checks the address, waits for headers, requires a 2xx status, then copies the body to a
 * file in fixed chunks. It emits a status before each phase and progress after each chunk.
 * fetchSmall reads a bounded answer into memory. A reply that leaves scope is aborted and
 * scheduled for deletion, whichever path returns.
 */
#include "updater/downloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QUrl>

#include <memory>

namespace velmora::updater {

QString statusText(int status) {
    switch (status) {
    case Connecting:
        return QStringLiteral("连接服务器...");
    case SendingRequest:
        return QStringLiteral("发送请求...");
    case ReadingFileInfo:
        return QStringLiteral("获取远程文件信息...");
    case Downloading:
        return QStringLiteral("正在下载数据...");
    case Stopped:
        return QStringLiteral("停止下载");
    case Finished:
        return QStringLiteral("下载完成");
    case ConnectFailed:
        return QStringLiteral("连接服务器失败");
    case RequestFailed:
        return QStringLiteral("发送请求失败");
    case BodyRead:
        return QStringLiteral("连接服务器");
    default:
        return QStringLiteral("下载被中止");
    }
}

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        // Aborting first ends any transfer still running when the owner returns early.
        reply->abort();
        reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// Keeps the window alive until the reply has something new: its headers,
// more body bytes, or its end.
void waitForReply(QNetworkReply* reply) {
    // A finished reply emits nothing more, so a loop started here would never quit.
    if (reply->isFinished()) return;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

bool hasHeaders(const QNetworkReply* reply) {
    // The status attribute is set only once the headers have arrived.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Only an answer the server means as the file counts; an error page is no build.
bool isSuccess(const QNetworkReply* reply) {
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return code >= 200 && code < 300;
}

bool isUsableAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1StringView("http") || url.scheme() == QLatin1StringView("https"));
}

} // namespace

Downloader::Downloader(QObject* parent) : QObject(parent) {}

QNetworkRequest Downloader::requestFor(const QUrl& url) const {
    QNetworkRequest request(url);
    // The build is always taken from the server, never from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("VelmoraUpdate/1.0"));
    // A transfer with no data for this long ends with an error, which also ends the waits below.
    request.setTransferTimeout(stallTimeout_);
    return request;
}

qint64 Downloader::DLFile(const QString& remoteUrl, const QString& localPath) {
    complete_ = false;
    qint64 total = 0;
    Q_EMIT entDLFileStatus(Connecting);
    const QUrl url(remoteUrl);
    if (!isUsableAddress(url)) {
        Q_EMIT entDLFileStatus(ConnectFailed);
        return 0;
    }

    Q_EMIT entDLFileStatus(SendingRequest);
    ReplyPtr reply(manager_.get(requestFor(url)));
    while (!hasHeaders(reply.get()) && !reply->isFinished())
        waitForReply(reply.get());

    if (!hasHeaders(reply.get()) || !isSuccess(reply.get())) {
        Q_EMIT entDLFileStatus(RequestFailed);
    } else {
        Q_EMIT entDLFileStatus(ReadingFileInfo);
        // The size as the server announced it; a compressed answer is handed
        // on inflated and its announced size kept aside.
        QByteArray sizeText = reply->rawHeader("Content-Length").left(512);
        if (sizeText.isEmpty())
            sizeText =
                reply->attribute(QNetworkRequest::OriginalContentLengthAttribute).toByteArray().left(512);
        bool ok = false;
        qint64 fileSize = sizeText.trimmed().toLongLong(&ok);
        // A missing or unparsable size is reported as 0.
        if (!ok || fileSize < 0) fileSize = 0;

        QElapsedTimer clock;
        clock.start();
        Q_EMIT entDLFileStatus(Downloading);
        int state = BodyRead;
        QFile file(localPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            char buffer[chunkSize];
            for (;;) {
                // A chunk is full unless the answer ends, as a blocking read would give it.
                while (reply->bytesAvailable() < chunkSize && !reply->isFinished())
                    waitForReply(reply.get());
                const qint64 read = reply->read(buffer, chunkSize);
                if (read <= 0) break;
                if (file.write(buffer, read) != read) break;
                total += read;
                // Whole seconds, rounded: 10240 bytes after 4.6 s gives 5 s and a speed of 2048.
                // Under half a second a fixed value is reported.
                const qint64 elapsed = qRound64(double(clock.elapsed()) / 1000.0);
                const qint64 speed = elapsed <= 0 ? 1025 : qRound64(double(total) / double(elapsed));
                Q_EMIT entDLFileDowning(remoteUrl, total, fileSize, speed);
                // The stop flag is checked only after a chunk is written. It is cleared so the
                // next download starts unstopped.
                if (stop_) {
                    stop_ = false;
                    state = Stopped;
                    break;
                }
                // Lets the window repaint and lets a DLFileStop call set the flag between chunks.
                QCoreApplication::processEvents();
            }
            file.close();
            // Breaking on a failed write or a stop leaves this false, as does a reply that ended
            // with an error.
            complete_ = state == BodyRead && reply->isFinished() &&
                        reply->error() == QNetworkReply::NoError && file.error() == QFileDevice::NoError;
        }
        Q_EMIT entDLFileStatus(state);
    }
    // Sent on every path past the address check, including a failed request.
    Q_EMIT entDLFileStatus(Finished);
    return total;
}

QByteArray Downloader::fetchSmall(const QString& remoteUrl, qint64 maxBytes) {
    const QUrl url(remoteUrl);
    if (!isUsableAddress(url)) return {};
    ReplyPtr reply(manager_.get(requestFor(url)));
    QByteArray body;
    while (!reply->isFinished()) {
        waitForReply(reply.get());
        // One byte more than allowed is requested so that an oversized answer shows up. With
        // maxBytes 100, a 101st byte makes the size 101 and the result empty.
        body += reply->read(maxBytes + 1 - body.size());
        if (body.size() > maxBytes) return {};
    }
    // Bytes that arrived together with the end are read after the loop.
    body += reply->read(maxBytes + 1 - body.size());
    if (body.size() > maxBytes || reply->error() != QNetworkReply::NoError || !isSuccess(reply.get()))
        return {};
    return body;
}

} // namespace velmora::updater
