/*
 * Tests the HTTP layer against a local sandbox server: the http client's GET, form POST, multipart
 * upload and download, the free transfer functions, urlExists, charset detection, the answer size
 * limit, the shared cookie jar and refusal of nested transfers. The Sandbox is started once for
 * the whole case, while init gives each test a fresh Network and clears the sandbox's records, so
 * requestTargets and requestCount see only that test's requests. The fixtures echo what was sent,
 * answer late, answer large or answer empty a scripted number of times, letting each test check
 * both what went out and how the client reacted.
 */
#include "common/charset.h"
#include "common/http.h"
#include "common/httptransfer.h"
#include "common/network.h"
#include "sandbox/sandbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkCookie>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace velmora;
// Lets Dict be a QTest data column, as uploadFileBody_data needs.
Q_DECLARE_METATYPE(velmora::Dict)
using velmora::sandbox::Sandbox;

namespace {

// Gives an empty array when the file can't be opened, so a download that saved nothing compares as
// empty.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestHttp : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase and kept for every test; released last, after the network.
    std::unique_ptr<Sandbox> sandbox;
    // Rebuilt for each test in init, so cookies and the size limit set by one test don't reach the
    // next.
    std::unique_ptr<Network> network;

    QString url(const QString& path) const { return sandbox->baseUrl() + path; }
    // A default-built record when the echo fixture got nothing, so a test that sent no request
    // compares against empty fields instead of calling last() on an empty list.
    sandbox::RecordedRequest lastEcho() const {
        const auto echoes = sandbox->echoedRequests();
        return echoes.isEmpty() ? sandbox::RecordedRequest() : echoes.last();
    }

private Q_SLOTS:
    void initTestCase() {
        sandbox = std::make_unique<Sandbox>();
        QVERIFY(sandbox->start());
    }
    void init() {
        network = std::make_unique<Network>();
        sandbox->clearRecords();
    }
    void cleanup() { network.reset(); }
    void cleanupTestCase() {
        network.reset();
        sandbox.reset();
    }

    // httpGet with quick set asks again after an empty answer, renaming the rnd parameter to rnd1,
    // rnd2, rnd3 on each retry. That is four tries in all, so three empties are answered on the
    // fourth request and four empties leave an empty result with still only four requests.
    void httpGetRenamesRndOnRetries_data() {
        QTest::addColumn<int>("empties");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("rndNames");
        QTest::newRow("first answer") << 0 << QStringLiteral("hello") << QStringList{QStringLiteral("rnd")};
        QTest::newRow("fourth answer") << 3 << QStringLiteral("hello")
                                       << QStringList{QStringLiteral("rnd"), QStringLiteral("rnd1"),
                                                      QStringLiteral("rnd2"), QStringLiteral("rnd3")};
        QTest::newRow("four empty answers") << 4 << QString()
                                            << QStringList{QStringLiteral("rnd"), QStringLiteral("rnd1"),
                                                           QStringLiteral("rnd2"), QStringLiteral("rnd3")};
    }
    void httpGetRenamesRndOnRetries() {
        QFETCH(int, empties);
        QFETCH(QString, expected);
        QFETCH(QStringList, rndNames);
        // The fixture answers empty the first empties times, then with the body.
        sandbox->scriptEmptyAnswers(QStringLiteral("/fixtures/text"), empties);
        QCOMPARE(
            httpGet(*network, url(QStringLiteral("/fixtures/text?body=hello&rnd=0.25")), QString(), true),
            expected);
        QStringList sent;
        for (const QString& name : rndNames)
            sent.append(QStringLiteral("/fixtures/text?body=hello&") + name + QStringLiteral("=0.25"));
        // The exact list also proves no request is sent after the one that was answered.
        QCOMPARE(sandbox->requestTargets(), sent);
    }

    // With the fourth argument false, the answer is collapsed as collapseWhitespace does, turning
    // "a \r\n\t  b" into "a b"; with true it comes back as sent.
    void httpGetCollapsesUnlessQuick() {
        const QString address = url(QStringLiteral("/fixtures/text?body=a%20%0D%0A%09%20%20b"));
        QCOMPARE(httpGet(*network, address, QStringLiteral("UTF-8"), false), QStringLiteral("a b"));
        QCOMPARE(httpGet(*network, address, QStringLiteral("UTF-8"), true), QStringLiteral("a \r\n\t  b"));
    }

    // Form feeds, line breaks, tabs and vertical tabs are dropped outright, then runs of ASCII
    // spaces shrink to one. So in "a \r\n b" the break goes and the two spaces meet as one, while
    // ideographic spaces are left alone.
    void collapseWhitespace_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("controls removed") << QStringLiteral("a\fb\nc\rd\te\vf") << QStringLiteral("abcdef");
        QTest::newRow("blank runs") << QStringLiteral("  a   b ") << QStringLiteral(" a b ");
        QTest::newRow("blanks meet across a line break")
            << QStringLiteral("a \r\n b") << QStringLiteral("a b");
        QTest::newRow("other spaces kept")
            << QStringLiteral("a\u3000\u3000b") << QStringLiteral("a\u3000\u3000b");
    }
    void collapseWhitespace() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(velmora::collapseWhitespace(text), expected);
    }

    // With useDictionary set, the dictionary is form-encoded, a space becoming "+", and strdata is
    // appended as it is. strdata therefore needs its own leading "&" when both are used, and alone
    // it is the whole body.
    void postDataSendsFormBody_data() {
        QTest::addColumn<bool>("useDictionary");
        QTest::addColumn<QString>("strdata");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("dictionary and strdata")
            << true << QStringLiteral("&c=3") << QByteArray("a=1&b=x+y&c=3");
        QTest::newRow("strdata alone") << false << QStringLiteral("z=9") << QByteArray("z=9");
        QTest::newRow("dictionary alone") << true << QString() << QByteArray("a=1&b=x+y");
    }
    void postDataSendsFormBody() {
        QFETCH(bool, useDictionary);
        QFETCH(QString, strdata);
        QFETCH(QByteArray, body);
        http client(*network);
        const Dict pdata{{QStringLiteral("a"), QStringLiteral("1")},
                         {QStringLiteral("b"), QStringLiteral("x y")}};
        const QString answer =
            client.postData(url(QStringLiteral("/fixtures/echo")), pdata, strdata, useDictionary,
                            QStringLiteral("UTF-8"), QStringLiteral("http://referer.test/form"));
        const auto echo = lastEcho();
        QCOMPARE(echo.method, QByteArray("POST"));
        QCOMPARE(echo.body, body);
        QCOMPARE(echo.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(echo.header("Referer"), QByteArray("http://referer.test/form"));
        // The same fixed User-Agent goes with every post, whatever the caller passes.
        QCOMPARE(echo.header("User-Agent"),
                 QByteArray("Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; Trident/4.0)"));
        // The echo's lines arrive collapsed into one.
        QVERIFY(answer.startsWith(QStringLiteral("POST /fixtures/echo")));
        QVERIFY(!answer.contains(QLatin1Char('\n')));
    }

    // Only the space and the "&" inside the value are escaped; the Chinese characters go out as
    // raw UTF-8 bytes, not percent-encoded.
    void postDataSendsChineseAsUtf8() {
        http client(*network);
        const Dict pdata{{QStringLiteral("t"), QStringLiteral("中文 a&b")}};
        client.postData(url(QStringLiteral("/fixtures/echo")), pdata, QString(), true,
                        QStringLiteral("UTF-8"), QString());
        QCOMPARE(lastEcho().body, QStringLiteral("t=中文+a%26b").toUtf8());
    }

    // Two scripted empties, then the third request is answered, so postData retries empty answers
    // and sends three requests in all.
    void postDataRetriesEmptyAnswers() {
        sandbox->scriptEmptyAnswers(QStringLiteral("/fixtures/echo"), 2);
        http client(*network);
        const QString answer =
            client.postData(url(QStringLiteral("/fixtures/echo")), Dict(), QStringLiteral("x=1"), false,
                            QStringLiteral("UTF-8"), QString());
        QVERIFY(answer.endsWith(QStringLiteral("x=1")));
        QCOMPARE(sandbox->requestCount(QStringLiteral("/fixtures/echo")), 3);
    }

    // With a one-second timeout and a five-second server, the post gives up with an empty result
    // and is not retried: one request, well under four seconds.
    void postDataTimeOutEndsAtOnce() {
        http client(*network);
        client.timeout = 1;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(client.postData(url(QStringLiteral("/fixtures/slow?seconds=5")), Dict(),
                                 QStringLiteral("x=1"), false, QString(), QString()),
                 QString());
        QCOMPARE(sandbox->requestCount(QStringLiteral("/fixtures/slow")), 1);
        QVERIFY(clock.elapsed() < 4000);
    }

    // The bodies are built by hand: each part opens with the boundary line, then
    // Content-Disposition, a blank line, the value and CRLF, and the body ends with the boundary
    // plus "--". Field names go out as UTF-8, and a "==n==" suffix lets the Dict hold one name
    // twice while only the bare name is sent. The file part comes after the fields, with its
    // filename and type.
    void uploadFileBody_data() {
        QTest::addColumn<Dict>("pdata");
        QTest::addColumn<QString>("fileField");
        QTest::addColumn<QByteArray>("body");
        const QByteArray b = "------------ei4cH2ei4ae0gL6cH2cH2Ij5gL6Ef5";
        const QByteArray picture = fileBytes(QString::fromLocal8Bit(qgetenv("VELMORA_TEST_DATA")) +
                                             QStringLiteral("/http/picture.jpg"));
        // An empty picture means the test data folder wasn't found, and the rows would compare
        // against a missing file.
        QVERIFY(!picture.isEmpty());

        QTest::newRow("no file part")
            << Dict{{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("名"), QStringLiteral("值")}}
            << QString()
            << QByteArray(b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n" + b +
                          "\r\nContent-Disposition: form-data; name=\"" + QStringLiteral("名").toUtf8() +
                          "\"\r\n\r\n" + QStringLiteral("值").toUtf8() + "\r\n" + b + "--");
        QTest::newRow("repeated name")
            << Dict{{QStringLiteral("pic==1=="), QStringLiteral("x.jpg")},
                    {QStringLiteral("pic==2=="), QStringLiteral("y.jpg")}}
            << QString()
            << QByteArray(b + "\r\nContent-Disposition: form-data; name=\"pic\"\r\n\r\nx.jpg\r\n" + b +
                          "\r\nContent-Disposition: form-data; name=\"pic\"\r\n\r\ny.jpg\r\n" + b + "--");
        QTest::newRow("file part")
            << Dict{{QStringLiteral("id"), QStringLiteral("7")}} << QStringLiteral("file")
            << QByteArray(b + "\r\nContent-Disposition: form-data; name=\"id\"\r\n\r\n7\r\n" + b +
                          "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"p.jpg\"\r\n"
                          "Content-Type: image/jpeg\r\n\r\n" +
                          picture + "\r\n" + b + "--");
        QTest::newRow("nothing") << Dict() << QString() << QByteArray(b + "--");
    }
    void uploadFileBody() {
        QFETCH(Dict, pdata);
        QFETCH(QString, fileField);
        QFETCH(QByteArray, body);
        const QString picturePath =
            QString::fromLocal8Bit(qgetenv("VELMORA_TEST_DATA")) + QStringLiteral("/http/picture.jpg");
        http client(*network);
        const QString answer =
            client.uploadFile(url(QStringLiteral("/fixtures/echo")), pdata, fileField, picturePath,
                              QStringLiteral("p.jpg"), QStringLiteral("image/jpeg"), QStringLiteral("UTF-8"),
                              QStringLiteral("http://referer.test/upload"));
        QVERIFY(!answer.isEmpty());
        const auto echo = lastEcho();
        QCOMPARE(echo.body, body);
        QCOMPARE(echo.header("Content-Type"),
                 QByteArray("multipart/form-data; boundary=----------ei4cH2ei4ae0gL6cH2cH2Ij5gL6Ef5"));
        // The length must equal the hand-built body, so one stray byte anywhere fails here.
        QCOMPARE(echo.header("Content-Length"), QByteArray::number(body.size()));
        QCOMPARE(echo.header("Referer"), QByteArray("http://referer.test/upload"));
    }

    // A file that can't be read stops the upload before any request goes out.
    void uploadFileWithoutTheFileSendsNothing() {
        http client(*network);
        QCOMPARE(client.uploadFile(url(QStringLiteral("/fixtures/echo")), Dict(), QStringLiteral("file"),
                                   QStringLiteral("/nonexistent/p.jpg"), QStringLiteral("p.jpg"),
                                   QStringLiteral("image/jpeg"), QString(), QString()),
                 QString());
        QCOMPARE(sandbox->requestCount(QStringLiteral("/fixtures/echo")), 0);
    }

    // The saved name is the CRC-32 hex of the full address plus the last segment's extension, with
    // query and fragment cut off. A dot in a folder name ("a.b") doesn't count, and digits after a
    // dot ("v1.2") give no extension.
    void downloadFileNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::newRow("extension before a query")
            << QStringLiteral("/fixtures/files/a.b/pic.jpg?x=1") << QStringLiteral(".jpg");
        QTest::newRow("extension before a fragment")
            << QStringLiteral("/fixtures/files/pic.png#top") << QStringLiteral(".png");
        QTest::newRow("no extension") << QStringLiteral("/fixtures/files/picture") << QString();
        QTest::newRow("digits are no extension") << QStringLiteral("/fixtures/files/v1.2") << QString();
    }
    void downloadFileNames() {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QTemporaryDir dir;
        const QString address = url(path);
        const QString expected = crc32Hex(address) + extension;
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(\\.[a-z]+)?$")).match(expected).hasMatch());
        http client(*network);
        QCOMPARE(client.downloadFile(address, dir.path() + QLatin1Char('/'), 5), expected);
        // The files fixture answers "file:" plus the path without query or fragment, so this
        // proves the body itself was saved under that name.
        QCOMPARE(fileBytes(dir.filePath(expected)),
                 "file:" + path.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0).toUtf8());
    }

    // A folder written with backslashes and one without its last separator both land in the same
    // folder under the same name.
    void downloadFileFolders() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString address = url(QStringLiteral("/fixtures/files/pic.jpg"));
        const QString name = crc32Hex(address) + QStringLiteral(".jpg");
        http client(*network);
        // Backslashes as separators, and a folder without its last separator.
        QString backslashed = dir.path() + QStringLiteral("/sub/");
        backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
        QCOMPARE(client.downloadFile(address, backslashed, 5), name);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sub/")) + name));
        QFile::remove(dir.filePath(QStringLiteral("sub/")) + name);
        QCOMPARE(client.downloadFile(address, dir.filePath(QStringLiteral("sub")), 5), name);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sub/")) + name));
    }

    // A 404 and a folder that doesn't exist both give an empty name, and the empty temporary
    // folder shows no partial file was left and "no" was not created.
    void downloadFileFailures() {
        QTemporaryDir dir;
        http client(*network);
        QCOMPARE(client.downloadFile(url(QStringLiteral("/fixtures/missing")), dir.path(), 5), QString());
        QCOMPARE(client.downloadFile(url(QStringLiteral("/fixtures/files/a.jpg")),
                                     dir.filePath(QStringLiteral("no/such")), 5),
                 QString());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void fetchFileGivesUpOnErrorPages() {
        QTemporaryDir dir;
        QCOMPARE(fetchFile(*network, url(QStringLiteral("/fixtures/missing")), dir.path(), 5), QString());
        // A 404 is the server's final word: asked once.
        QCOMPARE(sandbox->requestCount(QStringLiteral("/fixtures/missing")), 1);
        QVERIFY(QDir(dir.path()).isEmpty());
        const QString address = url(QStringLiteral("/fixtures/files/ok.gif"));
        QCOMPARE(fetchFile(*network, address, dir.path(), 5), crc32Hex(address) + QStringLiteral(".gif"));
    }

    // The name hashes the whole address, rnd included, while the body shows the fixture saw only
    // the path.
    void transferDownloadSavesTheBody() {
        QTemporaryDir dir;
        const QString address = url(QStringLiteral("/fixtures/files/t.jpg?rnd=1"));
        const QString name = transferDownload(*network, address, dir.path());
        QCOMPARE(name, crc32Hex(address) + QStringLiteral(".jpg"));
        QCOMPARE(fileBytes(dir.filePath(name)), QByteArray("file:/fixtures/files/t.jpg"));
    }

    // A redirect is followed to its 200; headers arriving after four seconds count as not found.
    // Each row must end under 3.9 s, so urlExists gives up before that answer.
    void urlExists_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");
        QTest::newRow("200") << QStringLiteral("/fixtures/utf8-header") << true;
        QTest::newRow("redirect to 200") << QStringLiteral("/fixtures/redirect") << true;
        QTest::newRow("404") << QStringLiteral("/fixtures/missing") << false;
        QTest::newRow("headers after 3 s") << QStringLiteral("/fixtures/slow?seconds=4") << false;
    }
    void urlExists() {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(velmora::urlExists(*network, url(path)), exists);
        QVERIFY(clock.elapsed() < 3900);
    }

    // A 60 MB body answered as existing in under 2.9 s shows the check ends at the status without
    // reading the body.
    void urlExistsDoesNotWaitForTheBody() {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(velmora::urlExists(*network, url(QStringLiteral("/fixtures/large?bytes=60000000"))));
        QVERIFY(clock.elapsed() < 2900);
    }

    // A charset passed by the caller is used as given, in any case; otherwise the Content-Type
    // header decides, then a meta tag, and with neither the page is read as UTF-8. Every row must
    // decode to the same title and body.
    void charsetDecoding_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("charset");
        QTest::newRow("GBK named") << QStringLiteral("/fixtures/gbk-header") << QStringLiteral("GBK");
        QTest::newRow("gbk named, lower case")
            << QStringLiteral("/fixtures/gbk-meta") << QStringLiteral("gbk");
        QTest::newRow("GBK declared in the header") << QStringLiteral("/fixtures/gbk-header") << QString();
        QTest::newRow("GBK declared in a meta tag") << QStringLiteral("/fixtures/gbk-meta") << QString();
        QTest::newRow("UTF-8 named") << QStringLiteral("/fixtures/utf8-plain") << QStringLiteral("utf-8");
        QTest::newRow("UTF-8 declared") << QStringLiteral("/fixtures/utf8-header") << QString();
        QTest::newRow("nothing declared") << QStringLiteral("/fixtures/utf8-plain") << QString();
        QTest::newRow("redirect followed") << QStringLiteral("/fixtures/redirect") << QString();
    }
    void charsetDecoding() {
        QFETCH(QString, path);
        QFETCH(QString, charset);
        http client(*network);
        const QString page = client.getHtml(url(path), charset, 5);
        QVERIFY2(page.contains(QStringLiteral("<title>中文页面</title>")), qPrintable(page));
        QVERIFY(page.endsWith(QStringLiteral("<body>价格：12.50元 淘宝网</body></html>")));
        // transferGet must decode each page the same way as getHtml.
        QCOMPARE(transferGet(*network, url(path), charset, 5), page);
    }

    // The last argument is the timeout in seconds: one second against a five-second answer ends
    // after at least 0.9 s and well before five.
    void getHtmlTimeOut() {
        http client(*network);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(client.getHtml(url(QStringLiteral("/fixtures/slow?seconds=5")), QString(), 1), QString());
        QVERIFY(clock.elapsed() >= 900);
        QVERIFY(clock.elapsed() < 4000);
        // An answer inside the time is read.
        QCOMPARE(client.getHtml(url(QStringLiteral("/fixtures/slow?seconds=0.3")), QString(), 2),
                 QStringLiteral("slow answer"));
    }

    // A 404, a refused connection and a malformed address all give an empty string rather than an
    // error page.
    void getHtmlFailures_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("404") << QStringLiteral("/fixtures/missing");
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:1/");
        QTest::newRow("not an address") << QStringLiteral("::");
    }
    void getHtmlFailures() {
        QFETCH(QString, address);
        http client(*network);
        const QString full = address.startsWith(QLatin1Char('/')) ? url(address) : address;
        QCOMPARE(client.getHtml(full, QString(), 5), QString());
    }

    // Unlike getHtml, transferGet returns the body whatever the status, here the 404 page.
    void transferGetReadsAnyStatus() {
        QCOMPARE(transferGet(*network, url(QStringLiteral("/fixtures/missing")), QStringLiteral("utf-8"), 5),
                 QStringLiteral("<html><body>404 Not Found</body></html>"));
    }

    // transferFetch renames rnd even on the first request, so the targets run rnd1, rnd2, rnd3,
    // where httpGet starts with rnd unchanged. The third argument caps the tries: three empties
    // with a cap of three leave an empty result after three requests.
    void transferFetchRenamesRnd_data() {
        QTest::addColumn<int>("empties");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("requests");
        QTest::newRow("first answer") << 0 << QStringLiteral(" ok ") << 1;
        QTest::newRow("third answer") << 2 << QStringLiteral(" ok ") << 3;
        QTest::newRow("no answer") << 3 << QString() << 3;
    }
    void transferFetchRenamesRnd() {
        QFETCH(int, empties);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        sandbox->scriptEmptyAnswers(QStringLiteral("/fixtures/text"), empties);
        QCOMPARE(transferFetch(*network, url(QStringLiteral("/fixtures/text?body=%20ok%20&rnd=0.5")), 3,
                               QStringLiteral("utf-8"), true),
                 expected);
        QStringList sent;
        for (int i = 1; i <= requests; ++i)
            sent.append(QStringLiteral("/fixtures/text?body=%20ok%20&rnd") + QString::number(i) +
                        QStringLiteral("=0.5"));
        QCOMPARE(sandbox->requestTargets(), sent);
    }

    // A blank answer counts as empty and is asked again up to the cap of two, yet the last blank
    // answer is still returned as it is.
    void transferFetchTakesBlankAsEmpty() {
        QCOMPARE(transferFetch(*network, url(QStringLiteral("/fixtures/text?body=%20%20&rnd=1")), 2,
                               QStringLiteral("utf-8"), true),
                 QStringLiteral("  "));
        QCOMPARE(sandbox->requestCount(QStringLiteral("/fixtures/text")), 2);
    }

    // With the limit at 100,000 bytes, 90,000 passes in full while 300,000 gives an empty result
    // from every call, and no partial file is written.
    void answersBeyondTheSizeLimitAreEmpty() {
        network->setMaxAnswerBytes(100000);
        QTemporaryDir dir;
        http client(*network);
        const QString small = url(QStringLiteral("/fixtures/large?bytes=90000"));
        const QString large = url(QStringLiteral("/fixtures/large?bytes=300000"));
        QCOMPARE(client.getHtml(small, QStringLiteral("utf-8"), 5).size(), 90000);
        QCOMPARE(client.getHtml(large, QStringLiteral("utf-8"), 5), QString());
        QCOMPARE(client.downloadFile(large, dir.path(), 5), QString());
        QCOMPARE(transferGet(*network, large, QStringLiteral("utf-8"), 5), QString());
        QCOMPARE(transferDownload(*network, large, dir.path()), QString());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // One jar serves both the transfer functions and the http client. cookieStored fires for a
    // cookie set by an answer but not for an imported one, and both are sent with the next
    // request.
    void oneCookieJarForEveryRequest() {
        QSignalSpy stored(&network->cookieJar(), &CookieJar::cookieStored);
        transferGet(*network, url(QStringLiteral("/fixtures/cookie?name=session&value=abc")), QString(), 5);
        QCOMPARE(stored.count(), 1);
        QCOMPARE(stored.at(0).at(0).value<QNetworkCookie>().name(), QByteArray("session"));

        // A cookie the browser got is sent as well, without being announced back.
        QNetworkCookie fromBrowser("login", "xyz");
        fromBrowser.setDomain(QStringLiteral("127.0.0.1"));
        fromBrowser.setPath(QStringLiteral("/"));
        network->cookieJar().importCookie(fromBrowser);
        QCOMPARE(stored.count(), 1);

        http client(*network);
        client.getHtml(url(QStringLiteral("/fixtures/echo")), QString(), 5);
        const QByteArray cookies = lastEcho().header("Cookie");
        QVERIFY2(cookies.contains("session=abc") && cookies.contains("login=xyz"), cookies.constData());
        QCOMPARE(network->cookieJar().exportCookies().size(), 2);
    }

    // The timer fires at 200 ms, inside the 0.6 s wait. The nested call must come back empty
    // without sending anything, and the same call works once the first transfer has ended.
    void transferServesOneRequestAtATime() {
        // A transfer asked for while one waits (from an event handled during
        // the wait) is refused instead of being mixed into the running one.
        QString nested = QStringLiteral("not run");
        QTimer::singleShot(200, [&] {
            nested = transferGet(*network, url(QStringLiteral("/fixtures/text?body=x")), QString(), 5);
        });
        QCOMPARE(transferGet(*network, url(QStringLiteral("/fixtures/slow?seconds=0.6")), QString(), 5),
                 QStringLiteral("slow answer"));
        QCOMPARE(nested, QString());
        QCOMPARE(sandbox->requestCount(QStringLiteral("/fixtures/text")), 0);
        QCOMPARE(transferGet(*network, url(QStringLiteral("/fixtures/text?body=x")), QString(), 5),
                 QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
