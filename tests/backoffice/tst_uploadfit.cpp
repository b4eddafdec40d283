// A picture over the size limit on the way to the back office: fitted and
// posted, with the product's result column saying so; with the setting off it
// is left out as before.

#include "backoffice/upload.h"
#include "support/picturesamples.h"
#include "support/officefixture.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestUploadFit : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::OfficeFixture> f;
    QByteArray board;

    QString pictureFile(const QString& name) const {
        return f->session->path(u"image/"_s + f->seller() + u'/' + name);
    }
    qint64 productWithPictures(const QString& pic) {
        const qint64 id = f->idOf(u"Women Summer Floral"_s);
        f->session->prodConn.exec(u"update prod set pic=?, des=? where id=?"_s, {pic, u"<p>floral</p>"_s, id});
        return id;
    }
    UploadResult upload(qint64 id) {
        f->tick({id});
        CommandContext cx = f->context();
        return uppro(cx, UploadWaits{LoginWaits{5, 0.01}, DocumentWaits{1, 0.01}, [](double) {}});
    }
    // The files sent to the upload service, by the name they were sent under.
    QList<QPair<QString, QByteArray>> sentPictures() {
        QList<QPair<QString, QByteArray>> sent;
        for (const auto& r : f->sandbox.backOfficeRequests()) {
            if (r.target != "/fileupload") continue;
            const QByteArray marker = "name=\"Filedata\"; filename=\"";
            const qsizetype at = r.body.indexOf(marker);
            if (at < 0) continue;
            const qsizetype nameEnd = r.body.indexOf('"', at + marker.size());
            const qsizetype start = r.body.indexOf("\r\n\r\n", nameEnd) + 4;
            const qsizetype end = r.body.indexOf("\r\n--", start);
            sent.append({QString::fromUtf8(r.body.mid(at + marker.size(), nameEnd - at - marker.size())),
                         r.body.mid(start, end - start)});
        }
        return sent;
    }

private Q_SLOTS:
    void init() {
        f = std::make_unique<test::OfficeFixture>();
        QVERIFY(f->setUp());
        board = test::testData(u"pictures/circuit-board.jpg"_s);
        QVERIFY(board.size() > 200 * 1024);
        QFile file(pictureFile(u"b0a2d000.jpg"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(board);
    }
    void cleanup() { f.reset(); }

    void oversizedPictureIsFittedAndSaidSo() {
        const qint64 id = productWithPictures(uR"(["b0a2d000.jpg"])"_s);
        f->sandbox.clearRecords();
        const UploadResult result = upload(id);
        QCOMPARE(result.uploaded, 1);
        QCOMPARE(f->column(id, u"uploadstatus"_s), u"2"_s);
        QCOMPARE(f->column(id, u"err"_s), u"已将1张超过200KB的图片压缩后上传"_s);

        const auto sent = sentPictures();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].first, u"b0a2d000.jpg"_s);
        QVERIFY2(sent[0].second.size() <= 200 * 1024, qPrintable(QString::number(sent[0].second.size())));
        QCOMPARE(test::decoded(sent[0].second).size(), QSize(720, 477));
        // The picture in the folder stays as it was.
        QFile kept(pictureFile(u"b0a2d000.jpg"_s));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), board);

        // A second upload reuses the bank's address: nothing fitted, nothing said.
        f->sandbox.clearRecords();
        QCOMPARE(upload(id).uploaded, 1);
        QVERIFY(sentPictures().isEmpty());
        QCOMPARE(f->column(id, u"err"_s), QString());
    }

    void fittingOffLeavesTheOversizedPictureOut() {
        f->session->settingsDoc.set(u"picfit"_s, false);
        const qint64 id = productWithPictures(uR"(["b0a2d000.jpg"])"_s);
        f->sandbox.clearRecords();
        const UploadResult result = upload(id);
        QCOMPARE(result.failed, 1);
        // Refused in the check's words.
        QCOMPARE(f->column(id, u"err"_s), u"图片大于200KB：b0a2d000.jpg"_s);
        QVERIFY(sentPictures().isEmpty());
    }
};

QTEST_MAIN(TestUploadFit)
#include "tst_uploadfit.moc"
