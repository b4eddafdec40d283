// Finding the back office's listings, downloading them into an account and
// refreshing the audit state of uploaded products, against the sandbox.

#include "backoffice/download.h"
#include "backoffice/freight.h"
#include "backoffice/picturestore.h"
#include "backoffice/upload.h"
#include "common/json.h"
#include "pricing/sourceprice.h"
#include "support/officefixture.h"

#include <QFile>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

const LoginWaits quickLogin{5, 0.01};

// A missing or unreadable file gives an empty array, which the picture checks fail through
// isEmpty.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDownload : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::OfficeFixture> f;

    qint64 idOf(const QString& title) const { return f->idOf(title); }
    Dict row(qint64 id) {
        // An id with no product row yields an empty Dict.
        RecordSet rs = f->session->prodConn.query(u"select * from prod where id=?"_s, {id});
        return rs.count() ? readRecord(rs) : Dict();
    }
    Dict rowByPid(const QString& pid) {
        // Exactly one match is required; no match or a duplicate pid yields an empty Dict, which
        // the callers' isEmpty checks catch.
        RecordSet rs = f->session->prodConn.query(u"select * from prod where pid=?"_s, {pid});
        return rs.count() == 1 ? readRecord(rs) : Dict();
    }
    int productCount() { return int(f->session->prodConn.query(u"select id from prod"_s).count()); }
    QByteArray picture(const QString& account, const QString& name) {
        // The account's picture folder from pictureFolder is joined directly to the file name,
        // with nothing added between them.
        return fileBytes(pictureFolder(f->home.path(), account) + name);
    }

private Q_SLOTS:
    void init() {
        // Each test gets a new fixture and cleanup destroys it, so every test starts from the
        // state setUp builds.
        f = std::make_unique<test::OfficeFixture>();
        QVERIFY(f->setUp());
    }
    void cleanup() { f.reset(); }

    void findsEveryListOrOne_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("expected"); // pid=code, in the order found
        // An empty code asks for every status list; listings come back grouped by status code 1 to
        // 4, each pid mapped to the code it was found under.
        QTest::newRow("all four") << QString()
                                  << QStringList{u"1005005099887766=1"_s, u"1005004411223355=2"_s,
                                                 u"1005003300000001=3"_s, u"1005006011223344=4"_s,
                                                 u"1005003300000002=4"_s, u"1005003300000003=4"_s,
                                                 u"1005003300000004=4"_s};
        // Four on sale: two pages of three.
        QTest::newRow("on sale") << u"4"_s
                                 << QStringList{u"1005006011223344=4"_s, u"1005003300000002=4"_s,
                                                u"1005003300000003=4"_s, u"1005003300000004=4"_s};
        // A single code asks for that list only.
        QTest::newRow("offline") << u"3"_s << QStringList{u"1005003300000001=3"_s};
    }
    void findsEveryListOrOne() {
        QFETCH(QString, code);
        QFETCH(QStringList, expected);
        CommandContext cx = f->context();
        const ListedProducts found = findListedProducts(cx, code, QString(), QString(), quickLogin);
        QCOMPARE(found.outcome, ListedProducts::Outcome::Found);
        QStringList got;
        for (qsizetype i = 0; i < found.listings.count(); ++i)
            got.append(found.listings.keyAt(i) + u'=' + found.listings.valueAt(i).toText());
        QCOMPARE(got, expected);
        QCOMPARE(f->progress.title, QString::fromUtf16(findingListingsText));
        // The progress count is 4 in every row, including searches for a single status.
        QCOMPARE(f->progress.current, 4);
    }

    void searchesByName() {
        CommandContext cx = f->context();
        const ListedProducts found =
            findListedProducts(cx, QString(), u"silk scarf"_s, QString(), quickLogin);
        QCOMPARE(found.listings.keys(), std::vector<QString>{u"1005003300000002"_s});
    }

    void downloadsWhatWasUploadedIntoTheStaffAccount() {
        // The seller uploads the dress and the earrings (own freight) ...
        const qint64 dress = idOf(u"Women Summer Floral"_s);
        const qint64 earrings = idOf(u"Vintage Pearl"_s);
        // tick selects both products, so uppro uploads exactly these two.
        f->tick({dress, earrings});
        {
            CommandContext cx = f->context();
            // The inner scope ends the seller's context before the fixture is reopened as the
            // staff account.
            QCOMPARE(uppro(cx, UploadWaits{quickLogin, DocumentWaits{1, 0.01}, [](double) {}}).uploaded, 2);
        }
        const Dict uploadedDress = row(dress);
        const Dict uploadedEarrings = row(earrings);
        QVERIFY(!uploadedDress.text(u"pid"_s).isEmpty());

        // ... and the store's staff account downloads every listing.
        QVERIFY(f->openAs(f->staff()));
        f->interaction.shown.clear();
        CommandContext cx = f->context();
        const DownloadResult result = downloadProducts(cx, DownloadRequest{}, quickLogin);
        QVERIFY(result.started);
        QCOMPARE(result.downloaded, 8); // two uploads, the locked one and five samples
        QCOMPARE(f->interaction.shown, QStringList{u"产品下载完成"_s});
        QCOMPARE(productCount(), 8);

        for (const Dict& uploaded : {uploadedDress, uploadedEarrings}) {
            // Each uploaded product is found again in the staff account by the pid the upload
            // stored.
            const Dict got = rowByPid(uploaded.text(u"pid"_s));
            QVERIFY(!got.isEmpty());
            // Downloaded rows are marked uploaded (2) with check status 1.
            QCOMPARE(got.text(u"uploadstatus"_s), u"2"_s);
            QCOMPARE(got.text(u"checkstatus"_s), u"1"_s);
            for (const QString& field : {u"name1"_s, u"k1"_s, u"k2"_s, u"k3"_s, u"cate"_s, u"group1"_s,
                                         u"summary"_s, u"unit"_s, u"salemethod"_s, u"weight"_s,
                                         u"customweight"_s, u"length"_s, u"width"_s, u"height"_s, u"avail"_s})
                QCOMPARE(got.text(field), uploaded.text(field));
            // Sold by the piece: no lot size.
            QCOMPARE(got.text(u"lotnum"_s), QString());
            QCOMPARE(got.text(u"shiptemp"_s), u"-1"_s);
            // attr and custom are compared as parsed dictionaries, so key order does not matter;
            // on failure the message prints both texts.
            QVERIFY2(json::parseDict(got.text(u"attr"_s)) == json::parseDict(uploaded.text(u"attr"_s)),
                     qPrintable(got.text(u"attr"_s) + u" / "_s + uploaded.text(u"attr"_s)));
            QCOMPARE(json::parseDict(got.text(u"custom"_s)), json::parseDict(uploaded.text(u"custom"_s)));
            // The price table, tier by tier, now with the back office's ids.
            const Dict gotPrice = json::parseDict(got.text(u"price"_s));
            const Dict sentPrice = json::parseDict(uploaded.text(u"price"_s));
            // Both price tables have the same options; within each, tiers are compared field by
            // field as numbers rather than as text.
            QCOMPARE(gotPrice.keys(), sentPrice.keys());
            for (const QString& option : sentPrice.keys()) {
                const List gotTiers = gotPrice.value(option).toList();
                const List sentTiers = sentPrice.value(option).toList();
                QCOMPARE(gotTiers.count(), sentTiers.count());
                // The tiers are read at positions 1 through count, so at is used one-based here.
                for (qsizetype t = 1; t <= sentTiers.count(); ++t) {
                    for (const QString& key : {u"min"_s, u"max"_s, u"pri"_s, u"days"_s})
                        QCOMPARE(gotTiers.at(t).toDict().value(key).toNumber(),
                                 sentTiers.at(t).toDict().value(key).toNumber());
                    // Each downloaded tier must also carry a non-empty id.
                    QVERIFY(!gotTiers.at(t).toDict().text(u"id"_s).isEmpty());
                }
            }
            // The pictures, file by file.
            const List gotPics = json::parse(got.text(u"pic"_s)).toList();
            const List sentPics = json::parse(uploaded.text(u"pic"_s)).toList();
            QCOMPARE(gotPics.count(), sentPics.count());
            for (qsizetype p = 1; p <= sentPics.count(); ++p) {
                const QByteArray bytes = picture(f->staff(), gotPics.at(p).toText());
                QVERIFY(!bytes.isEmpty());
                QCOMPARE(bytes, picture(f->seller(), sentPics.at(p).toText()));
            }
        }
        // The earrings' own freight went into the working template and came back.
        // A carrier without a discount field (epacket) has no discount to keep.
        const Dict ship = json::parseDict(rowByPid(uploadedEarrings.text(u"pid"_s)).text(u"ship"_s));
        const Dict sentShip = json::parseDict(uploadedEarrings.text(u"ship"_s));
        QCOMPARE(ship.count(), sentShip.count());
        for (const QString& carrier : sentShip.keys()) {
            const Dict got = ship.value(carrier).toDict();
            const Dict sent = sentShip.value(carrier).toDict();
            QVERIFY2(got.text(u"type"_s) == sent.text(u"type"_s), qPrintable(carrier));
            // The carrier's definition decides: if it has a discount field the sent discount must
            // come back, otherwise the discount reads 0.
            const bool hasDiscount = f->session->carrierDefs.value(carrier).toDict().contains(u"discount"_s);
            QCOMPARE(got.value(u"discount"_s).toNumber(),
                     hasDiscount ? sent.value(u"discount"_s).toNumber() : 0.0);
        }
    }

    void downloadingAgainOverwrites() {
        CommandContext cx = f->context();
        // The listed phone case was collected: the listing matched to it keeps its source price.
        const qint64 listed = rowByPid(u"1005006011223344"_s).text(u"id"_s).toLongLong();
        QVERIFY(listed > 0);
        const QString yuan = u"{\"\":[{\"min\":1,\"max\":9,\"pri\":12,\"days\":3}]}"_s;
        // The kept source price is a one-option table in CNY; after the download it must still
        // belong to the same id.
        QVERIFY(keepSourcePrice(f->session->prodConn, listed, SourcePrice{u"CNY"_s, yuan}));
        QVERIFY(downloadProducts(cx, DownloadRequest{u"4"_s, {}, {}}, quickLogin).started);
        QCOMPARE(rowByPid(u"1005006011223344"_s).text(u"id"_s).toLongLong(), listed);
        QCOMPARE(keptSourcePrices(f->session->prodConn, {listed}).value(listed).table, yuan);
        // Five sample rows plus three new ones: four listings are on sale and one of them matched
        // the existing row.
        const int after = productCount();
        // The phone case of the samples was listed already: its row was taken.
        QCOMPARE(after, 5 + 3);
        // A second download of the same list adds no rows but overwrites them, as the phone case's
        // name and check status 4 show.
        QVERIFY(downloadProducts(cx, DownloadRequest{u"4"_s, {}, {}}, quickLogin).started);
        QCOMPARE(productCount(), after);
        const Dict phoneCase = rowByPid(u"1005006011223344"_s);
        QCOMPARE(phoneCase.text(u"name1"_s), u"Shockproof Clear Silicone Phone Case"_s);
        QCOMPARE(phoneCase.text(u"checkstatus"_s), u"4"_s);
    }

    // "停止" after the first of the four listings: the others are left, and the message counts both.
    void stoppedDownloadSaysWhatItDid() {
        // The hook runs at each progress step and asks the command runner to stop once the
        // download's progress title has reached step 1.
        f->progress.stepped = [this] {
            if (f->progress.title == u"正在下载产品数据，请稍候…"_s && f->progress.current == 1)
                f->session->commands.requestStop();
        };
        DownloadResult result;
        // The download runs inside commands.run, the same runner the stop request goes to; run
        // itself must still succeed.
        QVERIFY(f->session->commands.run([&] {
            CommandContext cx = f->context();
            result = downloadProducts(cx, DownloadRequest{u"4"_s, {}, {}}, quickLogin);
        }));
        QCOMPARE(f->interaction.shown, QStringList{u"产品下载已停止：已下载1个，3个未下载。"_s});
        QVERIFY(result.stopped);
        QCOMPARE(result.downloaded, 1);
        QCOMPARE(result.notDownloaded, 3);
        // At most one row is added to the five samples, since only one listing was downloaded.
        QVERIFY(productCount() <= 5 + 1);
    }

    void downloadRefusals_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("shown");
        // Each row sets an account, a status code and a name; a non-empty account column is
        // written as the password, so "wrong" makes the login fail. Status 1 is refused outright,
        // and an unmatched name finds nothing.
        QTest::newRow("auditing") << QString() << u"1"_s << QString()
                                  << QStringList{u"不能下载审核中的产品"_s};
        QTest::newRow("nothing found")
            << QString() << QString() << u"no such title"_s << QStringList{u"没有发现产品"_s};
        QTest::newRow("failed login") << u"wrong"_s << QString() << QString()
                                      << QStringList{QString::fromUtf16(loginFailedText), u"没有发现产品"_s};
    }
    void downloadRefusals() {
        QFETCH(QString, account);
        QFETCH(QString, status);
        QFETCH(QString, name);
        QFETCH(QStringList, shown);
        if (!account.isEmpty()) f->session->curPassword = account;
        CommandContext cx = f->context();
        QVERIFY(!downloadProducts(cx, DownloadRequest{status, name, {}}, quickLogin).started);
        QCOMPARE(f->interaction.shown, shown);
        // No refusal adds a row: only the five samples remain.
        QCOMPARE(productCount(), 5);
    }

    void statusRefresh() {
        const qint64 boots = idOf(u"Women Ankle Boots"_s);    // editing required
        const qint64 watch = idOf(u"Men Automatic"_s);        // under audit
        const qint64 phoneCase = idOf(u"Shockproof Clear"_s); // on sale
        const qint64 dress = idOf(u"Women Summer Floral"_s);  // never uploaded
        // Removing the boots' listing and setting the watch's listing to state 3 gives the refresh
        // two changes to pick up.
        f->sandbox.removeListing(f->seller(), u"1005004411223355"_s);
        f->sandbox.setListingState(f->seller(), u"1005005099887766"_s, 3, false);
        CommandContext cx = f->context();
        QVERIFY(refreshCheckStatus(cx, quickLogin));
        QCOMPARE(f->interaction.shown, QStringList{u"更新完成！"_s});
        QCOMPARE(f->column(phoneCase, u"checkstatus"_s), u"4"_s);
        QCOMPARE(f->column(watch, u"checkstatus"_s), u"3"_s);
        // No longer listed: not uploaded.
        QCOMPARE(f->column(boots, u"checkstatus"_s), u"0"_s);
        // It is marked not uploaded (1) but keeps its pid.
        QCOMPARE(f->column(boots, u"uploadstatus"_s), u"1"_s);
        QCOMPARE(f->column(boots, u"pid"_s), u"1005004411223355"_s);
        // Without a pid: untouched.
        QCOMPARE(f->column(dress, u"uploadstatus"_s), u"1"_s);
        QCOMPARE(f->column(dress, u"checkstatus"_s), u"0"_s);
    }

    void statusRefreshChangesNothingWithoutCompleteLists_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("failed login") << u"login"_s << QStringList{QString::fromUtf16(loginFailedText)};
        QTest::newRow("unreadable list") << u"list"_s << QStringList{QString::fromUtf16(updateFailedText)};
        QTest::newRow("stopped after the first list") << u"stop"_s << QStringList{u"已停止，产品审核状态没有更新。"_s};
    }
    void statusRefreshChangesNothingWithoutCompleteLists() {
        QFETCH(QString, cause);
        QFETCH(QStringList, shown);
        // Three ways the refresh can fail: a wrong password, a thousand empty answers from the
        // list page, or a stop requested at the first progress step.
        if (cause == u"login"_s)
            f->session->curPassword = u"wrong"_s;
        else if (cause == u"list"_s)
            f->sandbox.scriptEmptyAnswers(u"/wsproduct/manageproduct/ajax_product_list.htm"_s, 1000);
        else
            f->progress.stepped = [this] { f->session->commands.requestStop(); };
        // Snapshot of uploadstatus and checkstatus per row in id order, joined per row, so "24"
        // means uploaded with check status 4; any change to either column shows.
        const auto states = [this] {
            QStringList out;
            RecordSet rs =
                f->session->prodConn.query(u"select uploadstatus, checkstatus from prod order by id"_s);
            for (; !rs.atEnd(); rs.next())
                out.append(rs.text(u"uploadstatus"_s) + rs.text(u"checkstatus"_s));
            return out;
        };
        const QStringList before = states();
        // Starts true so the test proves the call returned false.
        bool refreshed = true;
        QVERIFY(f->session->commands.run([&] {
            CommandContext cx = f->context();
            refreshed = refreshCheckStatus(cx, quickLogin);
        }));
        QVERIFY(!refreshed);
        QCOMPARE(f->interaction.shown, shown);
        // Without every list read nothing may change: the snapshot must equal the one taken
        // before.
        QCOMPARE(states(), before);
    }

    void statusRefreshRefusesTheTestAccount() {
        // The account named "test" is refused, and the refusal is the only message shown.
        f->session->curAccount = u"test"_s;
        CommandContext cx = f->context();
        QVERIFY(!refreshCheckStatus(cx, quickLogin));
        QCOMPARE(f->interaction.shown,
                 QStringList{u"当前账户是测试账户，不能更新状态，请先在账户管理中设置您的账户"_s});
    }
};

QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
