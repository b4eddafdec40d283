// The upload of ticked products against the sandbox's back office: new
// listings, edits, the locked listing, every failure row, code rounds, the
// final messages and the fields the back office received.

#include "backoffice/interruptedpost.h"
#include "backoffice/upload.h"
#include "common/json.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/officefixture.h"

#include <QDir>
#include <QSet>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;
using velmora::sandbox::PostAnswer;

namespace {

// The sample products by the start of their titles.
const QString dress = u"Women Summer Floral"_s;
const QString phoneCase = u"Shockproof Clear"_s;
const QString earrings = u"Vintage Pearl"_s;
const QString watch = u"Men Automatic"_s;
const QString boots = u"Women Ankle Boots"_s;

} // namespace

class TestUpload : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::OfficeFixture> f;
    QList<double> waits;

    qint64 idOf(const QString& title) const { return f->idOf(title); }
    void setColumn(qint64 id, const QString& column, const QString& value) {
        QVERIFY(f->session->prodConn.exec(u"update prod set "_s + column + u"=? where id=?"_s, {value, id}));
    }
    UploadWaits quick() {
        return UploadWaits{LoginWaits{5, 0.01}, DocumentWaits{1, 0.01},
                           [this](double s) { waits.append(s); }};
    }
    UploadResult upload(const QList<qint64>& ids) {
        f->tick(ids);
        CommandContext cx = f->context();
        return uppro(cx, quick());
    }
    // The posts of products (not of templates or pictures) since the test began.
    QList<sandbox::ProductPost> posts() { return f->sandbox.productPosts(); }

private Q_SLOTS:
    void init() {
        f = std::make_unique<test::OfficeFixture>();
        QVERIFY(f->setUp());
        waits.clear();
    }
    void cleanup() { f.reset(); }

    void uploadsTheSampleProducts() {
        const QList<qint64> ids{idOf(boots), idOf(dress), idOf(watch), idOf(phoneCase), idOf(earrings)};
        QVERIFY(!ids.contains(0));
        const UploadResult result = upload(ids);
        QCOMPARE(result.uploaded, 4);
        QCOMPARE(result.failed, 1);
        QCOMPARE(f->interaction.shown,
                 QStringList({u"确定要上传5个产品吗？"_s,
                              u"产品上传完成！成功4个，失败1个。请在最后一列查看上传失败的原因。"_s}));

        // New listings take the id of the answer; edits keep theirs.
        const qint64 d = idOf(dress);
        QCOMPARE(f->column(d, u"uploadstatus"_s), u"2"_s);
        QCOMPARE(f->column(d, u"checkstatus"_s), u"1"_s);
        QVERIFY(f->column(d, u"pid"_s).startsWith(u"1005007"_s));
        QCOMPARE(f->column(d, u"err"_s), QString());
        QCOMPARE(f->column(idOf(phoneCase), u"pid"_s), u"1005006011223344"_s);
        QCOMPARE(f->column(idOf(phoneCase), u"uploadstatus"_s), u"2"_s);
        // The locked listing.
        const qint64 w = idOf(watch);
        QCOMPARE(f->column(w, u"uploadstatus"_s), u"3"_s);
        QCOMPARE(f->column(w, u"checkstatus"_s), u"1"_s);
        QCOMPARE(f->column(w, u"err"_s), QString::fromUtf16(lockedErr));

        // Rows in ascending id: the products were posted in table order.
        QList<sandbox::ProductPost> sent = posts();
        QCOMPARE(sent.size(), 4);
        QStringList subjects;
        for (const auto& post : sent)
            subjects.append(post.value(u"subject"_s).left(10));
        QList<qint64> posted = ids;
        posted.removeOne(w);
        std::sort(posted.begin(), posted.end());
        QStringList expected;
        for (qint64 id : posted)
            expected.append(f->column(id, u"name1"_s).left(10));
        QCOMPARE(subjects, expected);
    }

    // "停止" after the first product: the others are not posted and the
    // message counts all three kinds.
    void stoppedRunSaysWhatItDid() {
        const QList<qint64> ids{idOf(dress), idOf(phoneCase), idOf(earrings)};
        f->progress.stepped = [this] {
            if (f->progress.title == u"正在上传产品，请稍候…"_s && f->progress.current == 1)
                f->session->commands.requestStop();
        };
        UploadResult result;
        QVERIFY(f->session->commands.run([&] { result = upload(ids); }));
        QCOMPARE(f->interaction.shown, QStringList({u"确定要上传3个产品吗？"_s,
                                                    u"产品上传已停止：成功1个，失败0个，2个未上传。"_s}));
        QCOMPARE(result.uploaded, 1);
        QCOMPARE(result.notUploaded, 2);
        QVERIFY(result.stopped);
        QCOMPARE(posts().size(), 1);
        QVERIFY(!f->progress.isRunning());
    }

    void postsEveryFieldKind() {
        const qint64 d = idOf(dress);
        QCOMPARE(upload({d}).uploaded, 1);
        const sandbox::ProductPost post = posts().constLast();
        QVERIFY(post.target.startsWith(u"/wsproduct/post_wholesale_product.htm?rnd="_s));
        // Tokens of the form, an empty id for a new product.
        QVERIFY(!post.value(u"_csrf_token_"_s).isEmpty());
        QCOMPARE(post.value(u"_fmw.w._0.s"_s), post.value(u"_csrf_token_"_s) + u's');
        QCOMPARE(post.value(u"productid"_s), QString());
        QCOMPARE(post.value(u"action"_s), u"wholesale_product_action"_s);
        // Plain fields and the category.
        QCOMPARE(post.value(u"subject"_s), f->column(d, u"name1"_s));
        QCOMPARE(post.value(u"categoryId"_s), u"300001001"_s);
        QVERIFY(post.value(u"categoryPath"_s).contains(u"Casual Dresses"_s));
        QCOMPARE(post.value(u"packageType"_s), u"sell_by_piece"_s);
        QCOMPARE(post.value(u"freightTemplateId"_s), u"1012345678"_s);
        // Attributes: the s284 list value and both values of the s14 check list.
        QVERIFY(post.values(u"sysAttrIdAndName"_s).contains(u"284-0"_s));
        QVERIFY(post.values(u"sysAttrIdAndName"_s).contains(u"14-0"_s));
        QCOMPARE(post.values(u"sysAttrValueIdAndValue284"_s), QStringList{u"611-0"_s});
        QCOMPARE(post.values(u"sysAttrValueIdAndValue14"_s), QStringList({u"10-0"_s, u"1052-0"_s}));
        QCOMPARE(post.values(u"sysAttrValueIdAndValue2"_s), QStringList{u"Velmora Lady"_s});
        // Custom attributes, numbered pairs.
        QCOMPARE(post.values(u"customAttrName"_s), QStringList({u"Dresses Length"_s, u"Neckline"_s}));
        QCOMPARE(post.values(u"customAttrValue"_s), QStringList({u"Knee-Length"_s, u"V-Neck"_s}));
        // Pictures: three new lines from the picture bank.
        const QStringList lines = post.value(u"imageURLs"_s).split(u"\r\n"_s, Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        for (const QString& line : lines) {
            QVERIFY2(line.contains(u"|fileFlag:add|isError:false"_s), qPrintable(line));
            QVERIFY(line.contains(f->sandbox.baseUrl(sandbox::Host::PictureBank)));
        }
        QCOMPARE(post.value(u"imageType"_s), u"DYNAMIC"_s);
        // The price text with firstKey.
        const Dict price = json::parseDict(post.value(u"priceJson"_s));
        QCOMPARE(price.text(u"firstKey"_s), QString());
        QCOMPARE(price.value(QString()).toList().count(), 2);
        QCOMPARE(price.value(QString()).toList().at(2).toDict().text(u"amountMin"_s),
                 u"10"_s); // lists count from 1
        // The description's local pictures are bank addresses now.
        QVERIFY(!post.value(u"detail"_s).contains(u"about:blank"_s));
        QVERIFY(post.value(u"detail"_s).contains(f->sandbox.baseUrl(sandbox::Host::PictureBank)));
        QCOMPARE(f->browser->documents.size(), 1);
    }

    void ownFreightGoesIntoTheWorkingTemplate() {
        // Two products without a template of their own in one run.
        const qint64 e = idOf(earrings);
        const qint64 d = idOf(dress);
        setColumn(d, u"shiptemp"_s, u"-1"_s); // a new product: "-1" is no template
        QCOMPARE(upload({e, d}).uploaded, 2);
        QString work;
        for (const auto& [id, name] : f->sandbox.freightTemplates(f->seller()))
            if (name == u"tempshiptemp"_s) work = id;
        QVERIFY(!work.isEmpty());
        for (const auto& post : posts())
            QCOMPARE(post.value(u"freightTemplateId"_s), work);
        int rewrites = 0;
        for (const auto& request : f->sandbox.backOfficeRequests())
            rewrites += QString::fromLatin1(request.target)
                            .startsWith(u"/wsproduct/freight/save_freight_template.htm?templateId="_s + work);
        QCOMPARE(rewrites, 2);
    }

    void existingListingKeepsItsOwnFreight() {
        const qint64 c = idOf(phoneCase);
        setColumn(c, u"shiptemp"_s, u"-1"_s);
        QCOMPARE(upload({c}).uploaded, 1);
        const sandbox::ProductPost post = posts().constLast();
        QVERIFY(post.target.startsWith(
            u"/wsproduct/edit_wholesale_product.htm?productId=1005006011223344&rnd="_s));
        QCOMPARE(post.value(u"freightTemplateId"_s), u"-1"_s);
        QCOMPARE(post.value(u"_fmw.w._0.i"_s), u"1005006011223344"_s);
        QCOMPARE(post.value(u"productid"_s), u"1005006011223344"_s);
    }

    void failures_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("err");
        // Pictures and prices are refused in the check's words.
        QTest::newRow("no pictures") << u"pic"_s << u"[]"_s << QList<int>() << u"没有产品图片"_s;
        QTest::newRow("missing picture file")
            << u"pic"_s << u"[\"nothere.jpg\"]"_s << QList<int>() << u"图片文件不存在：nothere.jpg"_s;
        QTest::newRow("invalid category")
            << u"cate"_s << u"999999"_s << QList<int>() << QString::fromUtf16(invalidCateErr);
        QTest::newRow("empty price") << u"price"_s << u"{}"_s << QList<int>() << u"没有填写价格"_s;
        QTest::newRow("option without tiers")
            << u"price"_s << u"{\"\":[]}"_s << QList<int>() << u"价格没有价格区间"_s;
        QTest::newRow("refused post") << QString() << QString() << QList<int>{int(PostAnswer::Failure)}
                                      << QString::fromUtf16(refusedErr);
    }
    void failures() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QList<int>, answers);
        QFETCH(QString, err);
        const qint64 d = idOf(dress);
        if (!column.isEmpty()) setColumn(d, column, value);
        QList<PostAnswer> script;
        for (int a : answers)
            script.append(PostAnswer(a));
        f->sandbox.scriptProductPosts(script);
        const UploadResult result = upload({d});
        QCOMPARE(result.failed, 1);
        QCOMPARE(f->interaction.shown.constLast(),
                 u"产品上传完成！成功0个，失败1个。请在最后一列查看上传失败的原因。"_s);
        QCOMPARE(f->column(d, u"uploadstatus"_s), u"3"_s);
        QCOMPARE(f->column(d, u"checkstatus"_s), u"0"_s); // unchanged
        QCOMPARE(f->column(d, u"pid"_s), QString());
        QCOMPARE(f->column(d, u"err"_s), err);
    }

    void codeAskedTwice() {
        const qint64 d = idOf(dress);
        const qint64 e = idOf(earrings);
        f->sandbox.scriptProductPosts({PostAnswer::AskCode, PostAnswer::AskCode});
        f->interaction.captchaAnswers.enqueue(CaptchaReply{u"abcd"_s, 0, false});
        f->interaction.captchaAnswers.enqueue(CaptchaReply{u"efgh"_s, 60, false});
        const UploadResult result = upload({d, e});
        QCOMPARE(result.uploaded, 2);
        // The window showed twice, each time with the picture of its answer.
        QCOMPARE(f->interaction.captchaPictures.size(), 2);
        QVERIFY(f->interaction.captchaPictures.at(0) != f->interaction.captchaPictures.at(1));
        for (const QString& picture : f->interaction.captchaPictures)
            QVERIFY(picture.startsWith(f->sandbox.baseUrl(sandbox::Host::BackOffice) + u"/checkcode.htm"_s));
        const QList<sandbox::ProductPost> sent = posts();
        QCOMPARE(sent.size(), 4);
        // The same product three times, each round with the new tokens.
        QCOMPARE(sent.at(1).value(u"imagePassword"_s), u"abcd"_s);
        QCOMPARE(sent.at(2).value(u"imagePassword"_s), u"efgh"_s);
        QVERIFY(sent.at(1).value(u"_csrf_token_"_s) != sent.at(0).value(u"_csrf_token_"_s));
        QVERIFY(sent.at(2).value(u"_csrf_token_"_s) != sent.at(1).value(u"_csrf_token_"_s));
        QVERIFY(sent.at(2).value(u"_art_"_s) != sent.at(1).value(u"_art_"_s));
        QCOMPARE(sent.at(2).value(u"subject"_s), sent.at(0).value(u"subject"_s));
        // The interval chosen with the code is waited before the next product.
        QCOMPARE(waits, QList<double>{60});
        QCOMPARE(f->session->uploadInterval, 60);
    }

    // The code page a seller meets in a demo run (the sandbox's --captcha-every).
    void codeAskedEveryOtherPost() {
        const qint64 d = idOf(dress);
        const qint64 e = idOf(earrings);
        f->sandbox.askCodeEvery(2);
        f->interaction.captchaAnswers.enqueue(CaptchaReply{u"abcd"_s, 0, false});
        const UploadResult result = upload({d, e});
        QCOMPARE(result.uploaded, 2);
        QCOMPARE(f->interaction.captchaPictures.size(), 1);
        const QList<sandbox::ProductPost> sent = posts();
        QCOMPARE(sent.size(), 3);
        // The first product passed; the second was asked for a code once and
        // its answer with the code was let through.
        QCOMPARE(sent.at(0).value(u"imagePassword"_s), QString());
        QCOMPARE(sent.at(2).value(u"imagePassword"_s), u"abcd"_s);
        QCOMPARE(sent.at(2).value(u"subject"_s), sent.at(1).value(u"subject"_s));
    }

    void closedCodeWindowStopsTheRun() {
        const qint64 d = idOf(dress);
        const qint64 e = idOf(earrings);
        f->sandbox.scriptProductPosts({PostAnswer::AskCode});
        const UploadResult result = upload({d, e});
        QVERIFY(result.stopped);
        QCOMPARE(f->column(d, u"err"_s), QString::fromUtf16(noCodeErr));
        QCOMPARE(f->column(e, u"uploadstatus"_s), u"3"_s); // the sample's own, untouched
        QCOMPARE(f->column(e, u"err"_s), u"产品图片上传失败"_s);
        QCOMPARE(f->interaction.shown.constLast(),
                 u"产品上传完成！成功0个，失败1个。请在最后一列查看上传失败的原因。"_s);
    }

    void refusals_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("test account")
            << u"test"_s << true << true
            << QStringList{u"当前账户是测试账户，不能上传，请先在账户管理中设置您的账户"_s};
        QTest::newRow("nothing ticked") << QString() << false << true << QStringList{u"请选择要上传的产品"_s};
        QTest::newRow("answered no") << QString() << true << false << QStringList{u"确定要上传1个产品吗？"_s};
    }
    void refusals() {
        QFETCH(QString, account);
        QFETCH(bool, ticked);
        QFETCH(bool, yes);
        QFETCH(QStringList, shown);
        if (!account.isEmpty()) f->session->curAccount = account;
        if (!yes) f->interaction.answers.enqueue(Interaction::Answer::No);
        const UploadResult result = upload(ticked ? QList<qint64>{idOf(dress)} : QList<qint64>());
        QVERIFY(result.stopped);
        QCOMPARE(f->interaction.shown, shown);
        QVERIFY(posts().isEmpty());
        QCOMPARE(f->sandbox.signInCount(), 0);
    }

    void failedLoginStops() {
        f->session->curPassword = u"wrong"_s;
        const UploadResult result = upload({idOf(dress)});
        QVERIFY(result.stopped);
        QCOMPARE(f->interaction.shown,
                 QStringList({u"确定要上传1个产品吗？"_s, QString::fromUtf16(loginFailedText)}));
        QVERIFY(posts().isEmpty());
    }

    // Far more ticked products than one statement may name: every one is
    // posted and holds the id of its own listing; deleting them all, ticked
    // in the grid, deletes every one.
    void uploadsAndDeletesTwoThousand() {
        constexpr int many = 2000;
        Database& prod = f->session->prodConn;
        RecordSet pattern = prod.query(u"select * from prod where id=?"_s, {idOf(dress)});
        Dict product = readRecord(pattern);
        product.remove(u"id"_s);
        // One picture and a description without any: few requests a product.
        product.set(u"pic"_s, QString(u"[\""_s + json::parse(product.text(u"pic"_s)).toList().at(1).toText() + u"\"]"_s));
        product.set(u"des"_s, u"<p>Bulk listing</p>"_s);
        QList<qint64> ids;
        QVERIFY(prod.beginTransaction());
        for (int i = 1; i <= many; ++i) {
            product.set(u"name1"_s, u"Bulk listing %1"_s.arg(i, 4, 10, QChar(u'0')));
            ids.append(saveProduct(prod, QString(), product, false));
            QVERIFY(ids.constLast() > 0);
        }
        QVERIFY(prod.commit());

        const UploadResult result = upload(ids);
        QCOMPARE(result.uploaded, many);
        QCOMPARE(result.failed, 0);
        QCOMPARE(f->interaction.shown,
                 QStringList({u"确定要上传2000个产品吗？"_s, u"产品上传完成！成功2000个，失败0个。"_s}));
        QCOMPARE(int(posts().size()), many);
        QSet<QString> listed;
        for (const sandbox::SandboxListing& listing : f->sandbox.listings(f->seller()))
            listed.insert(listing.pid);
        RecordSet uploaded = prod.query(u"select distinct pid from prod where name1 like 'Bulk listing %' and "
                                        u"uploadstatus='2' and checkstatus='1'"_s);
        QCOMPARE(uploaded.count(), qsizetype(many));
        for (; !uploaded.atEnd(); uploaded.next())
            QVERIFY2(listed.contains(uploaded.text(u"pid"_s)), qPrintable(uploaded.text(u"pid"_s)));

        ProductList list(*f->session);
        for (qint64 id : ids)
            list.setTicked(id, true);
        f->interaction.shown.clear();
        QVERIFY(list.deleteTicked());
        QCOMPARE(f->interaction.shown, QStringList({u"确定要删除所选的2000个产品吗？"_s, u"成功删除2000个产品"_s}));
        QCOMPARE(countProducts(prod, ProductFilter()), 5);
    }

    // The picture table of a damaged file can be neither read nor written:
    // the product fails, its err naming the file, and nothing is posted.
    void damagedPictureFileFailsTheProduct() {
        const qint64 d = idOf(dress);
        const QString file = f->session->picConn.path();
        f->session->picConn.close();
        {
            // Every page but the first (the schema) overwritten.
            QFile bytes(file);
            QVERIFY(bytes.open(QIODevice::ReadWrite));
            QVERIFY(bytes.size() > 2048);
            QVERIFY(bytes.seek(1024));
            QVERIFY(bytes.write(QByteArray(int(bytes.size() - 1024), 'x')) > 0);
        }
        QVERIFY(openDatabase(f->session->picConn, file, f->session->dbPassword()));

        const UploadResult result = upload({d});
        QCOMPARE(result.uploaded, 0);
        QCOMPARE(result.failed, 1);
        QCOMPARE(f->interaction.shown.constLast(),
                 u"产品上传完成！成功0个，失败1个。请在最后一列查看上传失败的原因。"_s);
        QCOMPARE(f->column(d, u"uploadstatus"_s), u"3"_s);
        const QString err = f->column(d, u"err"_s);
        QVERIFY2(err.startsWith(u"数据文件已损坏："_s + file + u"（"_s) && err.endsWith(u"）"_s), qPrintable(err));
        QVERIFY(posts().isEmpty());
    }

    // A new listing's post cut short before its answer: the next upload
    // finds the listing it made (its title, price and category) and takes its id instead of
    // posting the product again. A mark whose post made no listing posts
    // the product as new.
    void interruptedPostIsSettled() {
        const qint64 d = idOf(dress);
        const qint64 b = idOf(boots);
        QCOMPARE(upload({d}).uploaded, 1);
        const QString pid = f->column(d, u"pid"_s);
        const int listings = int(f->sandbox.listings(f->seller()).size());
        // The answer never came: the row knows nothing of the listing.
        setColumn(d, u"pid"_s, QString());
        setColumn(d, u"uploadstatus"_s, u"1"_s);
        setColumn(d, u"checkstatus"_s, u"0"_s);
        QVERIFY(writePostingMark(*f->session, PostingMark{d, f->column(d, u"name1"_s)}));

        f->interaction.shown.clear();
        const UploadResult result = upload({d});
        QCOMPARE(result.uploaded, 1);
        QCOMPARE(f->interaction.shown,
                 QStringList({u"确定要上传1个产品吗？"_s, u"产品上传完成！成功1个，失败0个。"_s}));
        QCOMPARE(int(posts().size()), 1); // the first upload's post only
        QCOMPARE(int(f->sandbox.listings(f->seller()).size()), listings);
        QCOMPARE(f->column(d, u"pid"_s), pid);
        QCOMPARE(f->column(d, u"uploadstatus"_s), u"2"_s);
        QCOMPARE(f->column(d, u"checkstatus"_s), u"1"_s);
        QVERIFY(!readPostingMark(*f->session));

        // A mark whose post never reached the back office: no listing has its title.
        setColumn(b, u"pid"_s, QString());
        setColumn(b, u"name1"_s, u"Ankle boots never listed"_s);
        QVERIFY(writePostingMark(*f->session, PostingMark{b, f->column(b, u"name1"_s)}));
        QCOMPARE(upload({b}).uploaded, 1);
        QCOMPARE(int(posts().size()), 2);
        QCOMPARE(int(f->sandbox.listings(f->seller()).size()), listings + 1);
        QVERIFY(!readPostingMark(*f->session));
    }

    // A cut-off post whose listing is not certain: the product is marked
    // with the listings the search found, and nothing is posted.
    void uncertainListingIsMarked_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("title inside another listing's") << u"substring"_s;
        QTest::newRow("two listings alike") << u"two"_s;
        QTest::newRow("held by another product") << u"held"_s;
        QTest::newRow("held by a product of another account") << u"elsewhere"_s;
    }
    void uncertainListingIsMarked() {
        QFETCH(QString, how);
        const qint64 d = idOf(dress);
        QStringList candidates;
        if (how == u"substring"_s) {
            // The back office's search finds "Retro Canvas Backpack", a listing no product holds.
            setColumn(d, u"name1"_s, u"Canvas Backpack"_s);
            candidates.append(u"1005003300000001"_s);
        } else {
            QCOMPARE(upload({d}).uploaded, 1);
            candidates.append(f->column(d, u"pid"_s));
            if (how == u"two"_s) {
                setColumn(d, u"pid"_s, QString());
                QCOMPARE(upload({d}).uploaded, 1);
                candidates.append(f->column(d, u"pid"_s));
            } else if (how == u"held"_s) {
                setColumn(idOf(boots), u"pid"_s, candidates.first());
            } else {
                Database other;
                QVERIFY(openDatabase(other, f->session->path(u"data/test/product.jpg"_s), f->session->dbPassword()));
                QVERIFY(other.exec(u"update prod set pid=? where id=(select min(id) from prod)"_s, {candidates.first()}));
            }
            setColumn(d, u"pid"_s, QString());
            setColumn(d, u"uploadstatus"_s, u"1"_s);
        }
        QVERIFY(writePostingMark(*f->session, PostingMark{d, f->column(d, u"name1"_s)}));
        const qsizetype posted = posts().size();
        const qsizetype listings = f->sandbox.listings(f->seller()).size();

        f->interaction.shown.clear();
        const UploadResult result = upload({d});
        QCOMPARE(result.uploaded, 0);
        QCOMPARE(result.failed, 1);
        QCOMPARE(f->interaction.shown.constLast(),
                 u"产品上传完成！成功0个，失败1个。请在最后一列查看上传失败的原因。"_s);
        QCOMPARE(posts().size(), posted);
        QCOMPARE(f->sandbox.listings(f->seller()).size(), listings);
        QCOMPARE(f->column(d, u"pid"_s), QString());
        QCOMPARE(f->column(d, u"uploadstatus"_s), u"3"_s);
        QCOMPARE(f->column(d, u"err"_s),
                 u"上传中断，请到后台核对后再上传（后台产品ID："_s + candidates.join(u"、"_s) + u"）"_s);
        QVERIFY(!readPostingMark(*f->session));
    }

    // Without its mark a cut-off post could not be found again: the product
    // is not posted, its err naming the file.
    void unwritableMarkStopsThePost() {
        const qint64 d = idOf(dress);
        const QString mark = f->session->path(u"data/"_s + f->seller() + u"/posting.txt"_s);
        QVERIFY(QDir().mkpath(mark));
        const UploadResult result = upload({d});
        QCOMPARE(result.uploaded, 0);
        QCOMPARE(result.failed, 1);
        QVERIFY(posts().isEmpty());
        QCOMPARE(f->column(d, u"uploadstatus"_s), u"3"_s);
        const QString err = f->column(d, u"err"_s);
        QVERIFY2(err.startsWith(u"无法写入上传标记文件："_s + mark + u"（"_s) && err.endsWith(u"）"_s), qPrintable(err));
    }

    void unwritableRowIsNoSuccess() {
        const qint64 d = idOf(dress);
        // The database refuses the success the back office gave.
        QVERIFY(f->session->prodConn.exec(
            u"create trigger refuse_success before update of uploadstatus on prod when new.uploadstatus='2' "
            u"begin select raise(abort, 'refused'); end"_s));
        const UploadResult result = upload({d});
        QCOMPARE(result.uploaded, 0);
        QCOMPARE(result.failed, 1);
        QCOMPARE(f->interaction.shown.constLast(),
                 u"产品上传完成！成功0个，失败1个。请在最后一列查看上传失败的原因。"_s);
        QCOMPARE(f->column(d, u"uploadstatus"_s), u"3"_s);
        const QString pid = f->sandbox.listings(f->seller()).constLast().pid;
        QCOMPARE(f->column(d, u"err"_s),
                 QString::fromUtf16(unsavedErr) + u"（后台产品ID："_s + pid + u"）"_s);
    }
};

QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
