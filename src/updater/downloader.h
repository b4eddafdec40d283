#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

namespace velmora::updater {

// Status numbers of a download, as the window shows them.
enum DownloadStatus {
    Connecting = 1,
    SendingRequest = 2,
    ReadingFileInfo = 3,
    Downloading = 4,
    Stopped = 5,
    Finished = 6,
    ConnectFailed = 7,
    RequestFailed = 8,
    BodyRead = 9,
};

// The window's text for a status number.
QString statusText(int status);

// Downloads one file in chunks of at most 512 bytes, reporting every chunk.
class Downloader : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 chunkSize = 512;

    explicit Downloader(QObject* parent = nullptr);

    // Downloads remoteUrl into localPath (an earlier file is replaced) and
    // returns the number of bytes written, 0 when nothing was written.
    qint64 DLFile(const QString& remoteUrl, const QString& localPath);
    // Asks a running DLFile to stop after the chunk it is reading.
    void DLFileStop() { stop_ = true; }
    // Whether the last DLFile received the whole answer: a success status,
    // no transfer error and no stop. A short read is never complete.
    bool lastDownloadComplete() const { return complete_; }

    // A small answer read whole (at most maxBytes); empty on any failure.
    QByteArray fetchSmall(const QString& remoteUrl, qint64 maxBytes);

    // Milliseconds without any data after which a transfer gives up.
    void setStallTimeout(int msecs) { stallTimeout_ = msecs; }

Q_SIGNALS:
    // After every chunk: bytes written so far, the announced size (0 when
    // none was announced) and the speed in bytes per second.
    void entDLFileDowning(const QString& remoteUrl, qint64 downloaded, qint64 fileSize, qint64 speed);
    void entDLFileStatus(int status);

private:
    QNetworkRequest requestFor(const QUrl& url) const;

    QNetworkAccessManager manager_;
    bool stop_ = false;
    bool complete_ = false;
    int stallTimeout_ = 30000;
};

} // namespace velmora::updater
