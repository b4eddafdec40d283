/*
 * Checks the sandbox's fixture endpoints: that `/fixtures/large` and `/fixtures/slow` accept only
 * well-formed amounts, and that `/fixtures/echo` keeps only the latest requests and the start of a
 * large body. Each test gets a freshly started Sandbox from `init`, which `cleanup` destroys.
 * Requests go through `fetch`, which runs its own event loop until the reply ends or ten seconds
 * pass.
 */
#include "sandbox/sandbox.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using velmora::sandbox::Sandbox;

namespace {

struct Answer {
    // Also stays 0 when the reply has ended but carries no HTTP status.
    int status = 0; // 0: no answer in time
    qint64 bytes = 0;
};

// The answer to one request, read to the end; gives up after ten seconds.
Answer fetch(QNetworkAccessManager& manager, const QString& address, const QByteArray& postBody = {},
             bool post = false) {
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    QNetworkReply* reply = post ? manager.post(request, postBody) : manager.get(request);
    Answer answer;
    // Only the byte count is kept, and it is added up as data arrives, so a large answer is never
    // held in memory whole.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, &answer] { answer.bytes += reply->readAll().size(); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Either the reply finishing or the timer ends the loop, whichever comes first.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    if (reply->isFinished()) {
        // Bytes that came in after the last `readyRead` are counted here.
        answer.bytes += reply->readAll().size();
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    } else {
        // A reply still open after ten seconds is aborted and leaves status 0.
        reply->abort();
    }
    reply->deleteLater();
    return answer;
}

} // namespace

class TestSandboxFixtures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        sandbox = std::make_unique<Sandbox>();
        QVERIFY(sandbox->start());
    }
    void cleanup() { sandbox.reset(); }

    void parametersAreChecked_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("bytes");

        // A byte count of -1 means the body size is not checked and only the status is compared.
        QTest::newRow("large, given size") << u"/fixtures/large?bytes=1000"_s << 200 << qint64(1000);
        QTest::newRow("large, empty") << u"/fixtures/large?bytes=0"_s << 200 << qint64(0);
        QTest::newRow("large, negative") << u"/fixtures/large?bytes=-1"_s << 400 << qint64(-1);
        QTest::newRow("large, not a number") << u"/fixtures/large?bytes=abc"_s << 400 << qint64(-1);
        QTest::newRow("large, trailing text") << u"/fixtures/large?bytes=10k"_s << 400 << qint64(-1);
        // This size is beyond the range of a 64-bit integer, so it must be refused rather than
        // wrap around.
        QTest::newRow("large, beyond a gibibyte")
            << u"/fixtures/large?bytes=99999999999999999999"_s << 400 << qint64(-1);
        // Waiting 0.05 seconds is accepted, and the answer has 11 bytes.
        QTest::newRow("slow, short") << u"/fixtures/slow?seconds=0.05"_s << 200 << qint64(11);
        QTest::newRow("slow, not a number") << u"/fixtures/slow?seconds=nan"_s << 400 << qint64(-1);
        QTest::newRow("slow, infinite") << u"/fixtures/slow?seconds=inf"_s << 400 << qint64(-1);
        QTest::newRow("slow, negative") << u"/fixtures/slow?seconds=-1"_s << 400 << qint64(-1);
        QTest::newRow("slow, too long") << u"/fixtures/slow?seconds=1e300"_s << 400 << qint64(-1);
        QTest::newRow("slow, empty") << u"/fixtures/slow?seconds="_s << 400 << qint64(-1);
    }
    void parametersAreChecked() {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(qint64, bytes);
        QNetworkAccessManager manager;
        const Answer answer = fetch(manager, sandbox->baseUrl() + target);
        QCOMPARE(answer.status, status);
        if (bytes >= 0) QCOMPARE(answer.bytes, bytes);
    }

    void echoKeepsTheLatestRequests() {
        QNetworkAccessManager manager;
        // Sends 130 requests one after another, each waited for before the next.
        for (int i = 1; i <= 130; ++i)
            QCOMPARE(fetch(manager, sandbox->baseUrl() + u"/fixtures/echo?n="_s + QString::number(i)).status,
                     200);
        const auto kept = sandbox->echoedRequests();
        QCOMPARE(kept.size(), 100);
        // Only the last 100 are kept, so the oldest kept request is 130 − 100 + 1 = 31.
        QCOMPARE(kept.first().target, QByteArray("/fixtures/echo?n=31"));
        QCOMPARE(kept.last().target, QByteArray("/fixtures/echo?n=130"));
    }

    void echoKeepsTheStartOfALargeBody() {
        QNetworkAccessManager manager;
        // A 3 MiB body: the echo still answers with all of it, but keeps only the first 1 MiB.
        const QByteArray body(3 * 1024 * 1024, 'b');
        const Answer answer = fetch(manager, sandbox->baseUrl() + u"/fixtures/echo"_s, body, true);
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.bytes > body.size()); // the answer still echoes all of it
        const auto kept = sandbox->echoedRequests();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().body, body.left(1024 * 1024));
    }

private:
    // Created by `init` before each test and destroyed by `cleanup` after it, so no request
    // history carries over between tests.
    std::unique_ptr<Sandbox> sandbox;
};

QTEST_GUILESS_MAIN(TestSandboxFixtures)
#include "tst_sandboxfixtures.moc"
