// The picture store against the sandbox's pictures: names by CRC-32 of the
// source, table pic for back-office pictures, and no file for a dead address
// or an answer that is no picture.

#include "backoffice/picturestore.h"
#include "common/charset.h"
#include "common/network.h"
#include "sandbox/sandbox.h"
#include "startup/settings.h"
#include "storage/database.h"
#include "support/scriptedinteraction.h"
#include "support/stagecopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

// Each test works on an empty picture folder inside a staged copy of the program folder, with one
// PictureStore shared by all tests. init() resets the folder, the sandbox's request records and
// the recorded progress text, so counts and folder listings in a test see only that test's work.
class TestPictureStore : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Local server that answers the addresses built by url() and records each request for
    // requestCount() and requestTargets(); its base address is only known after start().
    sandbox::Sandbox sandbox_;
    Network network_;
    // Connection to the database whose table pic records back-office pictures by server path; the
    // store is given it, and picRows() reads it back.
    Database picConn_;
    // Receives the progress text the store reports; init() clears it before each test.
    test::RecordingProgress progress_;
    // Ends in a slash, so a stored name is appended directly, as in folder_ + name.
    QString folder_;
    // Built in initTestCase once the connection is open and the folder is known; being declared
    // last, it is destroyed before the members it was given.
    std::unique_ptr<PictureStore> store_;

    QString url(const QString& path) const { return sandbox_.baseUrl() + path; }
    QStringList filesInFolder() const {
        // Directories and hidden files are listed too, so any stray entry the store leaves makes
        // the folder comparisons fail.
        return QDir(folder_).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    qint64 picRows(const QString& serverpath) {
        // Matches the exact address string, query string included.
        return picConn_.query(u"select count(*) as n from pic where serverpath = ?"_s, {serverpath})
            .number(u"n"_s);
    }
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        // A missing or unreadable file gives an empty array, which the picture check then has to
        // reject.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Copying comes first, because the database file opened below and the image folder both
        // live in the staged copy.
        QVERIFY2(test::copyStagedData(dir_.path()), "the staged program folder is missing");
        QVERIFY(sandbox_.start());
        QVERIFY(picConn_.open(dir_.path() + u"/data/test/pic.jpg"_s,
                              Settings().value(Settings::databasePassword)));
        folder_ = pictureFolder(dir_.path(), u"test"_s);
        // pictureFolder joins the base path, image/ and the given name, and ends the result with a
        // slash.
        QCOMPARE(folder_, dir_.path() + u"/image/test/"_s);
        store_ = std::make_unique<PictureStore>(PictureStore{network_, picConn_, folder_, &progress_});
    }

    void init() {
        // Removing and recreating the folder gives each test an empty folder, even after a failed
        // test left files behind.
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        sandbox_.clearRecords();
        progress_.text.clear();
    }

    void sameAddressTwiceIsOneFile() {
        const QString address = url(u"/pictures/red/item-1.jpg?size=800"_s);
        // Index 2 is the picture's number in the progress text checked below; false means the
        // address is not a back-office picture.
        const QString name = storePicture(*store_, address, false, 2);
        // The name is the CRC-32 of the whole address, query string included, plus the source's
        // extension.
        QCOMPARE(name, crc32Hex(address) + u".jpg"_s);
        QCOMPARE(progress_.text, u"正在下载当前产品的第2张图片"_s);
        QVERIFY(looksLikePicture(bytesOf(folder_ + name)));

        // A second call for a non-back-office address downloads again, making two requests, but
        // writes under the same name. The folder therefore still holds one file, and no pic row is
        // written.
        QCOMPARE(storePicture(*store_, address, false, 0), name);
        QCOMPARE(filesInFolder(), QStringList{name});
        // The sandbox counts requests by path, without the query string.
        QCOMPARE(sandbox_.requestCount(u"/pictures/red/item-1.jpg"_s), 2);
        QCOMPARE(picRows(address), 0);
    }

    void backOfficePictureIsFetchedOnce() {
        const QString address = url(u"/pictures/blue/bank-7.png"_s);
        const QString name = storePicture(*store_, address, true, 1);
        QCOMPARE(name, crc32Hex(address) + u".png"_s);
        // The second call is answered from the pic row written by the first, so the sandbox sees
        // one request.
        QCOMPARE(storePicture(*store_, address, true, 1), name);
        QCOMPARE(sandbox_.requestCount(u"/pictures/blue/bank-7.png"_s), 1);
        QCOMPARE(picRows(address), 1);
        RecordSet row = picConn_.query(u"select crc32, filename from pic where serverpath = ?"_s, {address});
        QCOMPARE(row.text(u"filename"_s), name);
        // The row keeps the CRC-32 of the stored file's contents, while the name comes from the
        // CRC-32 of the address.
        QCOMPARE(row.text(u"crc32"_s), fileCrc32(folder_ + name));
    }

    void nothingStoredForABadAnswer_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fromBackOffice");

        QTest::newRow("dead address") << u"http://127.0.0.1:9/nothing.jpg"_s << false;
        // SANDBOX is replaced in the test body by the sandbox's base address.
        QTest::newRow("missing picture") << u"SANDBOX/pictures/missing/a.jpg"_s << false;
        QTest::newRow("page instead of a picture") << u"SANDBOX/pictures/page/a.jpg"_s << false;
        // A page served to a back-office request must not leave a pic row either.
        QTest::newRow("page from the back office") << u"SANDBOX/pictures/page/b.jpg"_s << true;
    }

    void nothingStoredForABadAnswer() {
        QFETCH(QString, address);
        QFETCH(bool, fromBackOffice);
        address.replace(u"SANDBOX"_s, sandbox_.baseUrl());
        // Every case gives an empty name, an empty folder and no pic row for the address.
        QCOMPARE(storePicture(*store_, address, fromBackOffice, 1), QString());
        QCOMPARE(filesInFolder(), QStringList());
        QCOMPARE(picRows(address), 0);
    }

    void localReferences_data() {
        QTest::addColumn<QString>("reference");
        // LocalFiles travels as an int and is cast back in the test body.
        QTest::addColumn<int>("localFiles");
        QTest::addColumn<QString>("expected");

        // The test body writes ABCD1234.jpg into the folder before each row; a reference to a file
        // already there yields its bare name without a copy.
        QTest::newRow("bare name in the folder")
            << u"ABCD1234.jpg"_s << int(LocalFiles::Refused) << u"ABCD1234.jpg"_s;
        QTest::newRow("bare name not in the folder")
            << u"00000000.jpg"_s << int(LocalFiles::Refused) << QString();
        QTest::newRow("full path in the folder")
            << u"FOLDER/ABCD1234.jpg"_s << int(LocalFiles::Refused) << u"ABCD1234.jpg"_s;
        // After FOLDER/ is replaced, this path starts in the folder but climbs out of it with ..,
        // so it is refused.
        QTest::newRow("folder path leading out of it")
            << u"FOLDER/../../data/sys.jpg"_s << int(LocalFiles::Refused) << QString();
        QTest::newRow("dot dot") << u".."_s << int(LocalFiles::Refused) << QString();
        // With LocalFiles::Refused, a file outside the folder is not stored, even when it holds a
        // picture.
        QTest::newRow("local file from a page")
            << u"OUTSIDE/photo.jpg"_s << int(LocalFiles::Refused) << QString();
        // COPY becomes the CRC-32 of the full outside path plus .jpg: the allowed file is copied
        // into the folder under that name.
        QTest::newRow("local file the person chose")
            << u"OUTSIDE/photo.jpg"_s << int(LocalFiles::Allowed) << u"COPY"_s;
        QTest::newRow("chosen file that is no picture")
            << u"OUTSIDE/notes.jpg"_s << int(LocalFiles::Allowed) << QString();
        QTest::newRow("missing local file") << u"OUTSIDE/none.jpg"_s << int(LocalFiles::Allowed) << QString();
    }

    void localReferences() {
        QFETCH(QString, reference);
        QFETCH(int, localFiles);
        QFETCH(QString, expected);
        // The stored file and photo.jpg get these bytes, while notes.jpg gets plain text. The rows
        // on photo.jpg and notes.jpg differ only in content, so the .jpg suffix alone does not get
        // a file stored.
        const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(" not much of a picture");
        QFile stored(folder_ + u"ABCD1234.jpg"_s);
        QVERIFY(stored.open(QIODevice::WriteOnly) && stored.write(jpeg) == jpeg.size());
        stored.close();
        const QString outside = dir_.path() + u"/outside"_s;
        QDir().mkpath(outside);
        QFile photo(outside + u"/photo.jpg"_s);
        QVERIFY(photo.open(QIODevice::WriteOnly) && photo.write(jpeg) == jpeg.size());
        photo.close();
        QFile notes(outside + u"/notes.jpg"_s);
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("secret notes") > 0);
        notes.close();

        // FOLDER/ is replaced together with its slash because folder_ already ends in one.
        reference.replace(u"FOLDER/"_s, folder_).replace(u"OUTSIDE"_s, outside);
        if (expected == "COPY"_L1) expected = crc32Hex(reference) + u".jpg"_s;

        QCOMPARE(storePicture(*store_, reference, false, 1, LocalFiles(localFiles)), expected);
        QStringList files{u"ABCD1234.jpg"_s};
        // A result equal to ABCD1234.jpg is not added twice; the list is sorted by name to match
        // the directory listing.
        if (!expected.isEmpty() && !files.contains(expected)) files.append(expected);
        files.sort();
        QCOMPARE(filesInFolder(), files);
        // Local references never reach the network.
        QCOMPARE(sandbox_.requestTargets(), QStringList());
    }

    void storesTheDescriptionsPictures() {
        const QString red = url(u"/pictures/red/d1.jpg"_s);
        // In order: a fetchable picture, a single-quoted missing one, the first address again, a
        // link built on the first address, an absolute local path, and an img without src.
        const QString html = u"<p>Top</p><img src=\"%1\" width=\"750\"><p>mid</p><img src='%2'/>"
                             "<img src=\"%1\"><a href=\"%1_400x400.jpg\">big</a><img src=\"/etc/hostname\">"
                             "<img alt=\"x\"><p>end</p>"_s.arg(red, url(u"/pictures/missing/d2.jpg"_s));
        const QString name = crc32Hex(red) + u".jpg"_s;
        // The fetched picture's src becomes the stored name, with its other attributes kept. The
        // missing picture and the /etc/hostname img are removed, the repeat reuses the name, the a
        // href stays as it was, and the img without src stays.
        const QString stored = storeHtmlPictures(*store_, html, false);
        QCOMPARE(stored, u"<p>Top</p><img src=\"%1\" width=\"750\"><p>mid</p><img src=\"%1\">"
                         "<a href=\"%2_400x400.jpg\">big</a><img alt=\"x\"><p>end</p>"_s.arg(name, red));
        // One request although the address appears twice.
        QCOMPARE(sandbox_.requestCount(u"/pictures/red/d1.jpg"_s), 1);
        QCOMPARE(filesInFolder(), QStringList{name});
    }

    void showsLocalNamesWithTheFolder_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");

        QTest::newRow("bare name") << u"<p><img src=\"B0F19570.jpg\" width=\"100\"></p>"_s
                                   << u"<p><img src=\"FOLDERB0F19570.jpg\" width=\"100\"></p>"_s;
        // An unquoted source is written back in double quotes.
        QTest::newRow("unquoted") << u"<img src=B0F19570.jpg>"_s << u"<img src=\"FOLDERB0F19570.jpg\">"_s;
        QTest::newRow("web address stays") << u"<img src=\"http://img.example.com/a.jpg\">"_s
                                           << u"<img src=\"http://img.example.com/a.jpg\">"_s;
        // An img with an empty src is removed, and the text around it joins up.
        QTest::newRow("empty source goes") << u"<p>a<img src=\"\">b</p>"_s << u"<p>ab</p>"_s;
        // Only bare names get the folder prefix; a path with .. is left unchanged.
        QTest::newRow("path leading elsewhere stays")
            << u"<img src=\"../../data/sys.jpg\">"_s << u"<img src=\"../../data/sys.jpg\">"_s;
    }

    void showsLocalNamesWithTheFolder() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(showHtmlPictures(html, folder_), expected.replace(u"FOLDER"_s, folder_));
    }

    void pictureTexts() {
        // true selects the upload text and false the download text; the number appears as given.
        QCOMPARE(pictureProgressText(true, 3), u"正在上传当前产品的第3张图片"_s);
        QCOMPARE(pictureProgressText(false, 12), u"正在下载当前产品的第12张图片"_s);
    }

    void bareNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bare");
        QTest::newRow("name") << u"B0F19570.jpg"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot dot") << u".."_s << false;
        QTest::newRow("slash") << u"a/b.jpg"_s << false;
        // A backslash counts as a separator too.
        QTest::newRow("backslash") << u"..\\b.jpg"_s << false;
        // A colon, as in a drive prefix, makes the name not bare.
        QTest::newRow("drive") << u"C:b.jpg"_s << false;
    }

    void bareNames() {
        QFETCH(QString, name);
        QFETCH(bool, bare);
        QCOMPARE(isBarePictureName(name), bare);
    }
};

QTEST_GUILESS_MAIN(TestPictureStore)
#include "tst_picturestore.moc"
