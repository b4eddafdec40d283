// Pictures into the sandbox's picture bank: one upload per file content,
// reuse while the bank address lives, the post's picture lines and the
// description's local pictures.

#include "backoffice/login.h"
#include "backoffice/picturebank.h"
#include "common/charset.h"
#include "sandbox/sandbox.h"
#include "support/sandboxsession.h"
#include "support/scriptedbrowser.h"
#include "support/scriptedinteraction.h"
#include "startup/command.h"
#include "startup/session.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using velmora::sandbox::Host;
using velmora::sandbox::Sandbox;

// Each test runs signed in, against a fresh pic table and a fixed set of picture files in the
// account's image folder.
class TestPictureBank : public QObject {
    Q_OBJECT

private:
    Sandbox box;
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    std::unique_ptr<test::ScriptedBrowser> browser;
    test::ScriptedInteraction interaction;
    test::RecordingProgress progress;
    NoGrid grid;

    // Writes into image/<account>/ under the session path, the same folder that fileCrc32Of reads
    // from.
    void writePicture(const QString& name, const QByteArray& bytes) {
        QFile file(session->path(QStringLiteral("image/") + session->curAccount + QLatin1Char('/') + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(box.start());
    }

    void init() {
        session = std::make_unique<Session>(dir.path());
        test::pointSessionAtSandbox(*session, box);
        session->curAccount = QString(sandbox::demoSellerAccount);
        session->curPassword = QString(sandbox::demoSellerPassword);
        // A picsize of 1000 puts big.jpg, at 1001 bytes, one byte over the limit.
        session->settingsDoc.set(QStringLiteral("picsize"), 1000);
        // The "b" names are the post fields that picturesToPost fills: imageFiles and imageType.
        session->fieldDefs.set(QStringLiteral("pic"), Dict{{QStringLiteral("b"), QStringLiteral("imageFiles")}, {QStringLiteral("f"), 3}});
        session->fieldDefs.set(QStringLiteral("pictype"), Dict{{QStringLiteral("b"), QStringLiteral("imageType")}});
        QDir().mkpath(session->path(QStringLiteral("image/") + session->curAccount));
        const QString name = QString::number(QDateTime::currentMSecsSinceEpoch()) + QString::fromLatin1(QTest::currentTestFunction());
        // Named per test, so no test starts with cached bank addresses from an earlier one.
        QVERIFY(session->picConn.open(dir.filePath(name + QStringLiteral(".jpg")), QStringLiteral("pw"), Database::OpenMode::Create));
        // Cache from a file's crc32 to its bank address; uploadPicture reads and rewrites it.
        QVERIFY(session->picConn.execScript(QStringLiteral(
            "create table pic (id integer primary key autoincrement, crc32 text(15), serverpath text, filename text(20));")));
        browser = std::make_unique<test::ScriptedBrowser>(session->network);
        session->browser = browser.get();
        CommandContext cx{*session, interaction, progress, grid};
        // Logging in here means every test starts signed in.
        QVERIFY(ensureLogin(cx, LoginWaits{3, 0.02}));
        writePicture(QStringLiteral("A1.jpg"), QByteArray(200, 'a'));
        writePicture(QStringLiteral("B2.jpg"), QByteArray(300, 'b'));
        writePicture(QStringLiteral("C3.jpg"), QByteArray(400, 'c'));
        writePicture(QStringLiteral("big.jpg"), QByteArray(1001, 'x'));
        writePicture(QStringLiteral("empty.jpg"), QByteArray());
        // Clearing the log drops the login requests, so refusesWhatIsNoPicture can expect no
        // request at all.
        box.clearRecords();
    }

    void filters() {
        const QStringList names{QStringLiteral("A1.jpg"), QStringLiteral("missing.jpg"), QStringLiteral("big.jpg"),
                                QStringLiteral("empty.jpg"), QStringLiteral("B2.jpg"), QStringLiteral("C3.jpg")};
        // Missing, empty and over-size files are dropped and the order is kept. With a cap of 2
        // the result is A1.jpg and B2.jpg; with a cap of 6 it is A1, B2 and C3, three names.
        QCOMPARE(filterPictures(*session, names, 1000, 2), (QStringList{QStringLiteral("A1.jpg"), QStringLiteral("B2.jpg")}));
        QCOMPARE(filterPictures(*session, names, 1000, 6).size(), 3);
    }

    void uploadsOnceThenReuses() {
        const int before = box.pictureUploadCount();
        QString crc;
        // The last argument is the picture's number, shown in the progress text as 第2张.
        const QString address = uploadPicture(*session, &progress, QStringLiteral("A1.jpg"), crc, 2);
        QVERIFY2(address.startsWith(box.baseUrl(Host::PictureBank) + QStringLiteral("/kf/")), qPrintable(address));
        // The crc is returned through the reference as 8 characters.
        QCOMPARE(crc.size(), 8);
        QCOMPARE(progress.text, QStringLiteral("正在上传当前产品的第2张图片"));
        // What the upload service and the bank were sent.
        bool uploaded = false, registered = false;
        // The file goes to /fileupload as a multipart form, then is registered with the bank
        // through /photobank/ajaxPhotobank.htm.
        for (const auto& r : box.backOfficeRequests()) {
            if (r.target == "/fileupload") {
                uploaded = true;
                QVERIFY(r.body.contains("name=\"Filename\"\r\n\r\nA1.jpg\r\n"));
                QVERIFY(r.body.contains("name=\"rule\"\r\n\r\nwsproductImageRule\r\n"));
                QVERIFY(r.body.contains("name=\"Upload\"\r\n\r\nSubmit Query\r\n"));
                QVERIFY(r.body.contains(QByteArray(QByteArray("name=\"Filedata\"; filename=\"A1.jpg\"\r\nContent-Type: application/octet-stream\r\n\r\n") +
                                        QByteArray(200, 'a') + QByteArray("\r\n"))));
            }
            if (r.target == "/photobank/ajaxPhotobank.htm") {
                registered = true;
                // The body is form-encoded, so '+' becomes a space before percent-decoding.
                const QString body = QUrl::fromPercentEncoding(QByteArray(r.body).replace('+', ' '));
                QVERIFY2(body.startsWith(QStringLiteral("event=uploadImage&imageFiles=fileId:0|fileSavePath:/kf/")), qPrintable(body));
                QVERIFY(body.contains(QStringLiteral("|fileName:A1.jpg|fileSize:200|fileHeight:100|fileWidth:120|fileDestOrder:1|"
                                                     "fileSrcOrder:0|fileFlag:add|isError:false|fileMd5:")));
                QVERIFY(!body.contains(QLatin1Char('\\')));
            }
        }
        QVERIFY(uploaded && registered);

        // The same content under another name: the bank address is reused.
        writePicture(QStringLiteral("A1copy.jpg"), QByteArray(200, 'a'));
        QString crc2;
        QCOMPARE(uploadPicture(*session, nullptr, QStringLiteral("A1copy.jpg"), crc2, 0), address);
        QCOMPARE(box.pictureUploadCount(), before + 1);

        // A dead address is forgotten and the file uploaded again.
        box.dropBankPictures();
        const QString again = uploadPicture(*session, nullptr, QStringLiteral("A1.jpg"), crc, 0);
        QVERIFY(!again.isEmpty() && again != address);
        QCOMPARE(box.pictureUploadCount(), before + 2);
        RecordSet rows = session->picConn.query(QStringLiteral("select serverpath from pic"));
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.text(QStringLiteral("serverpath")), again);
    }

    // Missing, empty, over picsize, or a path leaving the image folder: each gives an empty
    // address and sends no request.
    void refusesWhatIsNoPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QStringLiteral("missing.jpg");
        QTest::newRow("empty") << QStringLiteral("empty.jpg");
        QTest::newRow("too large") << QStringLiteral("big.jpg");
        QTest::newRow("outside the folder") << QStringLiteral("../../A1.jpg");
    }
    void refusesWhatIsNoPicture() {
        QFETCH(QString, name);
        QString crc;
        QCOMPARE(uploadPicture(*session, nullptr, name, crc, 0), QString());
        QVERIFY(box.backOfficeRequests().isEmpty());
    }

    void newProductLines() {
        Dict fields;
        // With free space 100, big.jpg is skipped and A1 and B2 give two lines. The second line
        // has order 2 and a bank fileURL.
        QVERIFY(picturesToPost(*session, fields, QString(), QStringLiteral(R"(["A1.jpg","big.jpg","B2.jpg"])"), 100));
        const QStringList lines = fields.text(QStringLiteral("imageFiles")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.size() == 2 && QRegularExpression(QStringLiteral("^fileId:\\d+\\|fileSavePath:\\|fileURL:http://[^|]+/kf/\\d+_[0-9a-f]+\\.jpg\\|fileName:pic\\|"
                                                  "fileSize:0\\|fileHeight:0\\|fileWidth:0\\|fileDestOrder:2\\|fileSrcOrder:2\\|"
                                                  "fileFlag:add\\|isError:false$"))
                    .match(lines.at(1))
                    .hasMatch());
        QCOMPARE(fields.text(QStringLiteral("imageType")), QStringLiteral("DYNAMIC"));

        // No free space in the bank: one picture.
        Dict one;
        // With free space 0 only one picture line is written, and imageType becomes STATIC instead
        // of DYNAMIC.
        QVERIFY(picturesToPost(*session, one, QString(), QStringLiteral(R"(["A1.jpg","B2.jpg"])"), 0));
        QCOMPARE(one.text(QStringLiteral("imageFiles")).count(QStringLiteral("\r\n")), 1);
        QCOMPARE(one.text(QStringLiteral("imageType")), QStringLiteral("STATIC"));

        Dict none;
        // When no picture can be used, the call returns false.
        QVERIFY(!picturesToPost(*session, none, QString(), QStringLiteral(R"(["big.jpg","missing.jpg"])"), 100));
    }

    // The pic rows point at the product's own /p/555/ addresses.
    void unchangedProductIsNotUploaded() {
        // A downloaded product's pictures are on the product's own addresses.
        const QString office = box.baseUrl(Host::BackOffice);
        for (const auto& [name, crc] : {std::pair{QStringLiteral("A1.jpg"), fileCrc32Of(QStringLiteral("A1.jpg"))},
                                        std::pair{QStringLiteral("B2.jpg"), fileCrc32Of(QStringLiteral("B2.jpg"))}}) {
            QVERIFY(session->picConn.exec(QStringLiteral("insert into pic (crc32, serverpath, filename) values (?, ?, ?)"),
                                          QVariantList{crc, QString(office + QStringLiteral("/p/555/") + name), name}));
        }
        const int before = box.pictureUploadCount();
        Dict fields;
        // When every picture of product 555 has such an address, each line keeps it relative to
        // the back office, with fileFlag:no and an imgURL with ".summ" before the extension.
        // Nothing is uploaded.
        QVERIFY(picturesToPost(*session, fields, QStringLiteral("555"), QStringLiteral(R"(["A1.jpg","B2.jpg"])"), 100));
        QCOMPARE(fields.text(QStringLiteral("imageFiles")),
                 QStringLiteral("fileId:0|fileSavePath:|fileURL:/p/555/A1.jpg|fileName:|fileSize:0|fileHeight:0|fileWidth:0|"
                                "fileDestOrder:1|fileSrcOrder:1|fileFlag:no|isError:false|imgURL:/p/555/A1.summ.jpg\r\n"
                                "fileId:0|fileSavePath:|fileURL:/p/555/B2.jpg|fileName:|fileSize:0|fileHeight:0|fileWidth:0|"
                                "fileDestOrder:2|fileSrcOrder:2|fileFlag:no|isError:false|imgURL:/p/555/B2.summ.jpg\r\n"));
        QCOMPARE(box.pictureUploadCount(), before);
        // One picture replaced: all are uploaded as new ones.
        Dict changed;
        // C3.jpg has no row, so both lines are posted as new, with fileFlag:add.
        QVERIFY(picturesToPost(*session, changed, QStringLiteral("555"), QStringLiteral(R"(["A1.jpg","C3.jpg"])"), 100));
        QCOMPARE(changed.text(QStringLiteral("imageFiles")).count(QStringLiteral("fileFlag:add")), 2);
    }

    void descriptionPictures() {
        // Matching ignores tag and attribute case and accepts either quote. A1.jpg and a1.JPG
        // count as one file, and the remote src is left as it is.
        const QString html = QStringLiteral(R"(<p><img src="A1.jpg"> <img src='http://shop.example/x.jpg'>)"
                                            R"( <IMG SRC="a1.JPG"></p>)");
        const int before = box.pictureUploadCount();
        QString failure;
        const QString out = uploadHtmlPictures(*session, &progress, html, &failure);
        QCOMPARE(failure, QString());
        QVERIFY2(!out.contains(QStringLiteral("A1.jpg"), Qt::CaseInsensitive), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("http://shop.example/x.jpg")));
        // Both local srcs now point at the same bank address, after only one upload.
        QCOMPARE(out.count(box.baseUrl(Host::PictureBank)), 2);
        QCOMPARE(box.pictureUploadCount(), before + 1);
    }

    // A picture that cannot be uploaded is never dropped from the description:
    // the description is not to be posted, and the failure names the picture.
    void missingDescriptionPictureFails() {
        const QString html = QStringLiteral(R"(<p><img src="A1.jpg"><img src="missing.jpg" /></p>)");
        // Lists the local srcs in document order, including one in a self-closing tag.
        QCOMPARE(localDescriptionPictures(html), (QStringList{QStringLiteral("A1.jpg"), QStringLiteral("missing.jpg")}));
        QString failure;
        // The html comes back unchanged, even though A1.jpg alone could have been uploaded.
        QCOMPARE(uploadHtmlPictures(*session, &progress, html, &failure), html);
        QCOMPARE(failure, QStringLiteral("详细描述中的图片上传失败：missing.jpg"));
    }

private:
    // CRC of a file in the account's picture folder, used to fill pic rows as uploadPicture would.
    QString fileCrc32Of(const QString& name) {
        return fileCrc32(session->path(QStringLiteral("image/") + session->curAccount + QLatin1Char('/') + name), 1024);
    }
};

QTEST_GUILESS_MAIN(TestPictureBank)
#include "tst_picturebank.moc"
