#pragma once

#include "common/json.h"

#include <QByteArray>
#include <QString>

class QNetworkReply;

namespace velmora {

class Network;

// One request object: GET pages, post forms, upload files and download files
// over the program's network. One request at a time; every failure (no
// connection, a status other than 200, a time-out, an answer beyond the size
// limit, a file that cannot be read or written) gives the empty result.
// Charsets: "GBK", "UTF-8", "UNICODE" (any case); empty means the answer's
// own declaration.
class http {
public:
    explicit http(Network& network);
    http(const http&) = delete;
    http& operator=(const http&) = delete;

    // Seconds allowed to postData and uploadFile.
    int timeout = 30;

    QString getHtml(const QString& url, const QString& charset, int timeout2);
    // Up to 5 attempts, 1 second apart, until a non-empty 200 answer; a
    // time-out ends them at once. Body: the pairs of pdata (values
    // url-encoded) joined by "&", then strdata as it is; strdata alone when
    // useDictionary is false.
    QString postData(const QString& url, const Dict& pdata, const QString& strdata, bool useDictionary,
                     const QString& charset, const QString& referer);
    // A multipart post: the pairs of pdata ("==n==" removed from the names, so
    // one name can repeat), then the file when fileField is not empty.
    QString uploadFile(const QString& url, const Dict& pdata, const QString& fileField,
                       const QString& filePath, const QString& filename, const QString& fileType,
                       const QString& charset, const QString& referer);
    // Saves a 200 answer in the folder under downloadFileName(url) and
    // returns that name.
    QString downloadFile(const QString& url, const QString& savePath, int timeout2);

    static constexpr auto boundary = QLatin1StringView("----------ei4cH2ei4ae0gL6cH2cH2Ij5gL6Ef5");

    // The multipart body uploadFile sends; empty when the file cannot be read.
    static QByteArray multipartBody(const Dict& pdata, const QString& fileField, const QString& filePath,
                                    const QString& filename, const QString& fileType, bool* ok = nullptr);

private:
    struct Answer {
        bool ok = false; // status 200 arrived complete
        bool timedOut = false;
        QByteArray body;
        QByteArray contentType;
    };
    Answer finish(QNetworkReply* reply, int seconds);

    Network& network_;
    bool busy_ = false;
};

// Removes form feeds, line breaks, tabs and vertical tabs, then turns every
// run of blanks into one.
QString collapseWhitespace(const QString& text);

// getHtml with up to 4 attempts 1 second apart; attempts 2 to 4 rename
// "&rnd=" to "&rnd1=", "&rnd2=", "&rnd3=". A final failure (404, refused …)
// ends them; a time-out ends them too, after one more attempt when quick (see
// worthAnotherAttempt). Quick: 5 seconds per attempt and the answer
// unchanged; otherwise 30 seconds and the answer collapsed.
QString httpGet(Network& network, const QString& url, const QString& charset, bool quick);

// downloadFile, again after 1 second, then transferDownload after another;
// a final failure or a time-out ends the attempts.
QString fetchFile(Network& network, const QString& url, const QString& folder, int timeout);

} // namespace velmora
