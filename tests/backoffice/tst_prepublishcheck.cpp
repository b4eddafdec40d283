// The check of products before they are posted: each fault of a product row
// and the exact problems it shows, and the upload that leaves out the
// products that fail it.

#include "backoffice/prepublishcheck.h"
#include "backoffice/picturebank.h"
#include "backoffice/upload.h"
#include "batch/batchedit.h"
#include "common/json.h"
#include "support/officefixture.h"

#include <QFile>

#include <algorithm>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// The sample products by the start of their titles.
const QString dress = u"Women Summer Floral"_s;
// Titles are found by prefix through f->idOf; dress is 19 characters long, which
// sampleProductsPass relies on.
const QString phoneCase = u"Shockproof Clear"_s;

} // namespace

// init() builds a new OfficeFixture for each test and cleanup() drops it, so row edits, ticks,
// queued answers and sandbox posts never carry over between tests.
class TestPrepublishCheck : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::OfficeFixture> f;

    qint64 idOf(const QString& title) const { return f->idOf(title); }
    void setColumn(qint64 id, const QString& column, const QString& value) {
        // The column name is spliced into the statement because a column cannot be bound; the
        // value and the id are bound.
        QVERIFY(f->session->prodConn.exec(u"update prod set "_s + column + u"=? where id=?"_s, {value, id}));
    }
    QStringList problemsOf(qint64 id) {
        const QList<ProductCheck> checks = checkProducts(*f->session, {id});
        // Any result count other than one, whether the id was dropped or duplicated, gives a
        // sentinel problem instead of an empty list, so a lost product cannot look like a passing
        // one.
        return checks.size() == 1 ? checks.first().problems : QStringList{u"not checked"_s};
    }

private Q_SLOTS:
    void init() {
        f = std::make_unique<test::OfficeFixture>();
        QVERIFY(f->setUp());
    }
    void cleanup() { f.reset(); }

    void sampleProductsPass() {
        const QList<qint64> ids{idOf(dress), idOf(phoneCase)};
        const QList<ProductCheck> checks = checkProducts(*f->session, ids);
        QCOMPARE(checks.size(), 2);
        for (const ProductCheck& check : checks)
            QVERIFY2(check.passed(), qPrintable(check.problems.join(u'\n')));
        // 19 is the length of dress, so this checks that the first result is the dress.
        QCOMPARE(checks.first().title.left(19), dress);
    }

    // A large check reads its rows on connections of its own: the same
    // problems, in ascending id, as checks small enough to read here.
    void largeCheckEqualsSmallChecks() {
        Database& prod = f->session->prodConn;
        const QString columns = checkedColumns().join(u','); // des too: the rows are as long as real ones
        // 5 × 2^10 = 5120 rows before the changes below.
        for (int i = 0; i < 10; ++i) // 5 products doubled ten times
            QVERIFY(prod.exec(u"insert into prod (des,"_s + columns + u") select des,"_s + columns + u" from prod"_s));
        // Copies are twins, and twins depend on what is checked together: each
        // copy becomes a product of its own.
        QVERIFY(prod.exec(u"update prod set url='', name1=substr(name1, 1, 100) || ' ' || id"_s));
        // Every seventh id loses its category and every fifth its price, both faults from
        // faults_data; ids divisible by 35 fail with two problems.
        QVERIFY(prod.exec(u"update prod set cate='' where id % 7 = 0"_s));
        QVERIFY(prod.exec(u"update prod set price='{}' where id % 5 = 0"_s));
        // Deleting ids divisible by 11 leaves gaps, so the checked ids are not one contiguous run.
        QVERIFY(prod.exec(u"delete from prod where id % 11 = 0"_s));
        QList<qint64> ids;
        // Ids are collected in descending order, so the large check has to put its results in
        // ascending order by itself.
        RecordSet rows = prod.query(u"select id from prod order by id desc"_s);
        for (; !rows.atEnd(); rows.next())
            ids.append(rows.number(u"id"_s));
        ids.append(999999); // no such product
        // Of 5120 rows, well over 4600 remain after the delete; the bound makes sure the check
        // really is large.
        QVERIFY(ids.size() > 4600);

        const QList<ProductCheck> large = checkProducts(*f->session, ids);
        QList<ProductCheck> small;
        // The small checks get sorted chunks of 1000, so their concatenation runs in ascending id
        // and can be compared entry by entry with the large result.
        std::sort(ids.begin(), ids.end());
        for (qsizetype from = 0; from < ids.size(); from += 1000)
            small += checkProducts(*f->session, ids.mid(from, 1000));
        // One result per existing product: the absent id 999999 yields none.
        QCOMPARE(large.size(), ids.size() - 1);
        QCOMPARE(large.size(), small.size());
        int failed = 0;
        for (qsizetype i = 0; i < large.size(); ++i) {
            QCOMPARE(large.at(i).id, small.at(i).id);
            QCOMPARE(large.at(i).problems, small.at(i).problems);
            // Strictly ascending ids also show that no product appears twice.
            if (i > 0) QVERIFY(large.at(i - 1).id < large.at(i).id);
            failed += large.at(i).passed() ? 0 : 1;
        }
        QCOMPARE(failedChecks(large), failed);
        // With ids spread evenly, about 11 in 35 fail (1/7 + 1/5 − 1/35), roughly 1460 of some
        // 4650: over 1000 but not all.
        QVERIFY(failed > 1000 && failed < large.size());
    }

    void faults_data() {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("problems");
        // Columns and values are parallel lists: value i goes into column i of the dress row. The
        // problems are compared in order.
        const auto row = [](const char* name, const QStringList& columns, const QStringList& values,
                            const QStringList& problems) {
            QTest::newRow(name) << columns << values << problems;
        };
        row("no category", {u"cate"_s}, {QString()}, {u"未选择产品类目"_s});
        // The message quotes back the id that is not in the tree.
        row("category not in the tree", {u"cate"_s}, {u"999999"_s},
            {u"类目已失效，请更新类目数据后重新选择类目（类目ID：999999）"_s});
        // A keyword in k2 is reported as the first of the extra keywords.
        row("Chinese in a keyword", {u"k2"_s}, {u"连衣裙"_s}, {u"更多关键词1不能包含中文字符"_s});
        row("forbidden word in the title", {u"name1"_s}, {u"Fake Designer Bag"_s},
            {u"产品标题不能包含这些文本：replica或fake或knockoff或counterfeit"_s});
        row("no keyword", {u"k1"_s}, {QString()}, {u"关键词不能为空"_s});
        row("Chinese in the summary", {u"summary"_s}, {u"夏季连衣裙"_s}, {u"简要描述不能包含中文字符"_s});
        row("no pictures", {u"pic"_s}, {u"[]"_s}, {u"没有产品图片"_s});
        // nothere.jpg is absent from the picture folder; faults() writes big.jpg before each row.
        row("missing and undecodable pictures", {u"pic"_s}, {u"[\"nothere.jpg\",\"big.jpg\"]"_s},
            {u"图片文件不存在：nothere.jpg"_s, u"图片文件无法打开，不是有效的图片：big.jpg"_s});
        row("no price", {u"price"_s}, {u"{}"_s}, {u"没有填写价格"_s});
        row("option without tiers", {u"price"_s}, {u"{\"Red\":[]}"_s}, {u"价格（选项“Red”）没有价格区间"_s});
        // A single tier starting at 2 with price 0 gives two problems, in this order.
        row("first tier above 1, zero price", {u"price"_s},
            {u"{\"\":[{\"min\":2,\"max\":9,\"pri\":0,\"days\":5}]}"_s},
            {u"价格第1个区间须从数量1开始"_s, u"价格第1个区间的单价须高于0.01美元"_s});
        // The first tier's max of 10 equals the second tier's min of 10, which counts as overlap.
        row("overlapping tiers", {u"price"_s},
            {u"{\"\":[{\"min\":1,\"max\":10,\"pri\":3,\"days\":5},{\"min\":10,\"max\":20,\"pri\":2,\"days\":5}]}"_s},
            {u"价格第1个区间与下一个区间重叠"_s});
        // Tier 1 ships in 61 days, over 60; tier 2 runs from 9 down to 6; tier 3's min is text.
        // Each problem names its tier, and the gap from 5 to 9 is not reported.
        row("backwards tier, broken quantity, late shipping", {u"price"_s},
            {u"{\"\":[{\"min\":1,\"max\":5,\"pri\":3,\"days\":61},{\"min\":9,\"max\":6,\"pri\":2,\"days\":5},"
             "{\"min\":\"x\",\"max\":30,\"pri\":1,\"days\":5}]}"_s},
            {u"价格第1个区间的发货期不能大于60"_s, u"价格第2个区间的起始数量须小于结束数量"_s,
             u"价格第3个区间的数量须为正整数"_s});
        // Five tiers, one over the limit of 4; only the count is reported, not the tiers.
        row("too many tiers", {u"price"_s},
            {u"{\"\":[{\"min\":1,\"max\":2,\"pri\":5,\"days\":5},{\"min\":3,\"max\":4,\"pri\":4,\"days\":5},"
             "{\"min\":5,\"max\":6,\"pri\":3,\"days\":5},{\"min\":7,\"max\":8,\"pri\":2,\"days\":5},"
             "{\"min\":9,\"max\":10,\"pri\":1,\"days\":5}]}"_s},
            {u"价格超过4个价格区间"_s});
        row("unknown freight template", {u"shiptemp"_s}, {u"555"_s},
            {u"运费模板不存在，请更新运费模板后重新选择（模板ID：555）"_s});
        // A template of -1 together with an empty own freight gives one combined problem.
        row("no template and no own freight", {u"shiptemp"_s, u"ship"_s}, {u"-1"_s, u"{}"_s},
            {u"未选择运费模板，也没有设置自定义运费"_s});
        row("unknown group", {u"group1"_s}, {u"Nowhere"_s},
            {u"产品组“Nowhere”不存在，请先在后台建立产品组并更新数据"_s});
        row("unknown unit", {u"unit"_s}, {u"999"_s}, {u"计量单位不存在：999"_s});
        // The dress is sold by piece, so these rows switch it to by lot. An empty lot number
        // fails, and 1 fails the minimum of 2.
        row("by lot without a lot", {u"salemethod"_s, u"lotnum"_s}, {u"sell_by_lot"_s, QString()},
            {u"打包出售的产品须填写每包数量"_s});
        row("by lot of one", {u"salemethod"_s, u"lotnum"_s}, {u"sell_by_lot"_s, u"1"_s},
            {u"每包数量不能小于2"_s});
        // Setting lotnum alone on the by-piece dress: any value but 1 is a problem that quotes the
        // value.
        row("by piece with a lot", {u"lotnum"_s}, {u"10"_s}, {u"按件出售的产品每包数量应为1（现为10）"_s});
        // Problems come in the check's fixed order, not one per column.
        row("several faults at once", {u"cate"_s, u"k1"_s, u"pic"_s}, {QString(), QString(), u"[]"_s},
            {u"未选择产品类目"_s, u"关键词不能为空"_s, u"没有产品图片"_s});
    }
    void faults() {
        QFETCH(QStringList, columns);
        QFETCH(QStringList, values);
        QFETCH(QStringList, problems);
        // One picture just above the limit of 200 KB.
        QFile big(f->session->path(u"image/"_s + f->seller() + u"/big.jpg"_s));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 204801 = 200 × 1024 + 1 bytes, all 'x', so the file is over the limit and cannot be
        // decoded; the expected problem for it is the undecodable one.
        big.write(QByteArray(204801, 'x'));
        big.close();
        const qint64 id = idOf(dress);
        for (qsizetype i = 0; i < columns.size(); ++i)
            setColumn(id, columns.at(i), values.at(i));
        QCOMPARE(problemsOf(id), problems);
    }

    // A required attribute left empty is posted with the last listed value;
    // the check names that value.
    void emptyRequiredAttributeNamesThePostedValue() {
        const qint64 id = idOf(dress);
        // Only the keys s2 and s14 are set, which leaves the required Gender and Material unset.
        setColumn(id, u"attr"_s, u"{\"s2\":\"Velmora Lady\",\"s14\":\"10|||1052\"}"_s);
        QCOMPARE(problemsOf(id), QStringList({u"必填属性“Gender”未选择，上传时将使用“Unisex(中性)”"_s,
                                              u"必填属性“Material”未选择，上传时将使用“Linen(亚麻)”"_s}));
    }

    void reportTexts() {
        const qint64 d = idOf(dress);
        const qint64 c = idOf(phoneCase);
        setColumn(d, u"pic"_s, u"[]"_s);
        setColumn(d, u"k1"_s, QString());
        // d is passed twice but checked once: two results for three ids.
        const QList<ProductCheck> checks = checkProducts(*f->session, {c, d, d});
        QCOMPARE(checks.size(), 2);
        QCOMPARE(failedChecks(checks), 1);
        const QString title = f->column(d, u"name1"_s);
        // The report lists only the failing product: its id and title, then one indented line per
        // problem.
        QCOMPARE(checkReportText(checks),
                 QString::number(d) + u' ' + title + u"\n  - 关键词不能为空\n  - 没有产品图片\n"_s);
        QCOMPARE(checkSummaryText(2, 1), u"检查了2个产品，1个未通过检查。"_s);
        QCOMPARE(checkSummaryText(3, 0), u"检查了3个产品，全部通过检查。"_s);
        const List json = json::parse(checkReportJson(checks)).toList();
        QCOMPARE(json.count(), 2);
        // With two entries, the indexes 1 and 2 show that List::at counts from 1. The failing
        // entry is first when d has the smaller id and second otherwise.
        const Dict& failing = json.at(d < c ? 1 : 2).toDict();
        QCOMPARE(failing.text(u"id"_s), QString::number(d));
        // passed is compared as text.
        QCOMPARE(failing.value(u"passed"_s).toText(), u"false"_s);
        QCOMPARE(failing.value(u"problems"_s).toList().count(), 2);
    }

    void uploadLeavesOutFailingProducts_data() {
        QTest::addColumn<bool>("onlyPassing");
        QTest::newRow("only the passing ones") << true;
        QTest::newRow("none") << false;
    }
    void uploadLeavesOutFailingProducts() {
        QFETCH(bool, onlyPassing);
        const qint64 d = idOf(dress);
        const qint64 c = idOf(phoneCase);
        // Only the dress fails, for lack of pictures.
        setColumn(d, u"pic"_s, u"[]"_s);
        f->tick({d, c});
        f->interaction.answers.enqueue(Interaction::Answer::Yes); // 确定要上传
        // The second answer goes to the question whether to upload only the passing products.
        f->interaction.answers.enqueue(onlyPassing ? Interaction::Answer::Yes : Interaction::Answer::No);
        CommandContext cx = f->context();
        const UploadResult result =
            uppro(cx, UploadWaits{LoginWaits{5, 0.01}, DocumentWaits{1, 0.01}, [](double) {}}, UploadCheck::On);

        const QString title = f->column(d, u"name1"_s);
        const QString question = u"1个产品未通过检查：\r\n"_s + QString::number(d) + u' ' + title +
                                 u"：没有产品图片\r\n\r\n是否只上传通过检查的1个产品？"_s;
        // The question is the second text shown, after the confirmation; its lines end in CRLF.
        QCOMPARE(f->interaction.shown.value(1), question);
        const QList<sandbox::ProductPost> posts = f->sandbox.productPosts();
        if (!onlyPassing) {
            // Answering No stops the whole upload: only the confirmation and the question were
            // shown, and nothing was posted.
            QVERIFY(result.stopped);
            QCOMPARE(f->interaction.shown.size(), 2);
            QVERIFY(posts.isEmpty());
            return;
        }
        QCOMPARE(result.uploaded, 1);
        QCOMPARE(result.failed, 0);
        // The left-out product counts as skipped, not as failed.
        QCOMPARE(result.skipped, 1);
        QCOMPARE(posts.size(), 1);
        QVERIFY(posts.first().value(u"subject"_s).startsWith(phoneCase));
        QCOMPARE(f->interaction.shown.constLast(),
                 u"产品上传完成！成功1个，失败0个。\r\n未通过检查、未上传的产品："_s + QString::number(d) + u' ' + title);
        // The left-out product's row is as it was.
        QCOMPARE(f->column(d, u"uploadstatus"_s), u"1"_s);
        QCOMPARE(f->column(d, u"err"_s), QString());
    }

    // Each rule the upload follows is a problem of the check, and the upload
    // refuses the product in the same words, posting nothing.
    void uploadRefusesWhatTheCheckRefuses_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem");
        // Eight copies of the main picture exceed the limit of six, so only the count fails.
        QTest::newRow("eight pictures") << u"pic"_s
                                        << u"[\"p1.jpg\",\"p2.jpg\",\"p3.jpg\",\"p4.jpg\",\"p5.jpg\",\"p6.jpg\","
                                           "\"p7.jpg\",\"p8.jpg\"]"_s
                                        << u"产品图片超过6张（现有8张）"_s;
        // noise.jpg comes first in the list.
        QTest::newRow("main picture of random bytes") << u"pic"_s << u"[\"noise.jpg\",\"p1.jpg\"]"_s
                                                      << u"图片文件无法打开，不是有效的图片：noise.jpg"_s;
        QTest::newRow("picture of 0 bytes") << u"pic"_s << u"[\"p1.jpg\",\"empty.jpg\"]"_s
                                            << u"图片文件是空的（0字节）：empty.jpg"_s;
        // gone.jpg is not in the picture folder.
        QTest::newRow("missing description picture") << u"des"_s << u"<p>Lined.</p><p><img src=\"gone.jpg\" /></p>"_s
                                                     << u"详细描述中的图片文件不存在：gone.jpg"_s;
        QTest::newRow("nameless custom attribute") << u"custom"_s << u"{\"Neckline\":\"V-Neck\",\"\":\"Cotton\"}"_s
                                                   << u"自定义属性“Cotton”没有属性名"_s;
        QTest::newRow("custom attribute without a value") << u"custom"_s << u"{\"Neckline\":\"\"}"_s
                                                          << u"自定义属性“Neckline”没有属性值"_s;
        // The price has to be above 0.01, so 0.01 itself fails with the same message as 0.
        QTest::newRow("price of 0.01") << u"price"_s
                                       << u"{\"\":[{\"min\":1,\"max\":9,\"pri\":0.01,\"days\":7}]}"_s
                                       << u"价格第1个区间的单价须高于0.01美元"_s;
        QTest::newRow("price of 0") << u"price"_s << u"{\"\":[{\"min\":1,\"max\":9,\"pri\":0,\"days\":7}]}"_s
                                    << u"价格第1个区间的单价须高于0.01美元"_s;
    }
    void uploadRefusesWhatTheCheckRefuses() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        const qint64 d = idOf(dress);
        const QString folder = f->session->path(u"image/"_s + f->seller() + u'/');
        // at(1) is the first entry of the pic list. p1.jpg to p8.jpg are copies of it and so
        // decode as pictures.
        const QString main = json::parse(f->column(d, u"pic"_s)).toList().at(1).toText();
        for (int i = 1; i <= 8; ++i)
            QVERIFY(QFile::copy(folder + main, folder + u"p%1.jpg"_s.arg(i)));
        QByteArray noise(30000, '\0');
        // Each byte follows the formula with no picture header: byte 0 is 13, and byte 1 is (7919
        // + 13) % 251 = 151.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QFile noiseFile(folder + u"noise.jpg"_s);
        QVERIFY(noiseFile.open(QIODevice::WriteOnly) && noiseFile.write(noise) == noise.size());
        noiseFile.close();
        QFile empty(folder + u"empty.jpg"_s);
        // Opened for writing and closed at once, so the file has zero bytes.
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        setColumn(d, column, value);
        // The check must report this row's problem and nothing else.
        QCOMPARE(problemsOf(d), QStringList{problem});

        f->tick({d});
        CommandContext cx = f->context();
        // Called without UploadCheck::On, so the refusal comes from the upload itself. It writes
        // status 3 and the check's exact text into err.
        const UploadResult result = uppro(cx, UploadWaits{LoginWaits{5, 0.01}, DocumentWaits{1, 0.01}, [](double) {}});
        QCOMPARE(result.uploaded, 0);
        QCOMPARE(result.failed, 1);
        QVERIFY(f->sandbox.productPosts().isEmpty());
        QCOMPARE(f->column(d, u"uploadstatus"_s), u"3"_s);
        QCOMPARE(f->column(d, u"err"_s), problem);
    }

    // What the check passes is what the back office receives: six pictures
    // (the most a product takes) and both pictures of the description.
    void uploadPostsWhatTheCheckPassed() {
        const qint64 d = idOf(dress);
        const QString folder = f->session->path(u"image/"_s + f->seller() + u'/');
        const QString main = json::parse(f->column(d, u"pic"_s)).toList().at(1).toText();
        // Six copies of the main picture: the most the check accepts, since eight failed above.
        List six;
        for (int i = 1; i <= 6; ++i) {
            QVERIFY(QFile::copy(folder + main, folder + u"six%1.jpg"_s.arg(i)));
            six.append(u"six%1.jpg"_s.arg(i));
        }
        setColumn(d, u"pic"_s, json::toJson(six));
        // The dress description refers to two local pictures.
        const QStringList described = localDescriptionPictures(f->column(d, u"des"_s));
        QCOMPARE(described.size(), 2);
        QCOMPARE(problemsOf(d), QStringList());

        f->tick({d});
        CommandContext cx = f->context();
        const UploadResult result =
            uppro(cx, UploadWaits{LoginWaits{5, 0.01}, DocumentWaits{1, 0.01}, [](double) {}}, UploadCheck::On);
        QCOMPARE(result.uploaded, 1);
        const QList<sandbox::ProductPost> posts = f->sandbox.productPosts();
        QCOMPARE(posts.size(), 1);
        // imageURLs holds one address per CRLF-separated line.
        QCOMPARE(posts.first().value(u"imageURLs"_s).split(u"\r\n"_s, Qt::SkipEmptyParts).size(), 6);
        QCOMPARE(f->sandbox.listings(f->seller()).constLast().photos.size(), 6);
        const QString detail = posts.first().value(u"detail"_s);
        // No local name survives in the posted description; both pictures point at the picture
        // bank's host instead.
        for (const QString& name : described)
            QVERIFY2(!detail.contains(name), qPrintable(detail));
        QCOMPARE(detail.count(f->sandbox.baseUrl(sandbox::Host::PictureBank)), 2);
    }

    // Two products of one source item ticked together: the newer fails the
    // check, and the upload asks before posting only the older.
    void twinsTickedTogether() {
        const qint64 d = idOf(dress);
        const qint64 c = idOf(phoneCase);
        // Without a pid, the phone case does not count as already listed; twinAtUpload covers that
        // case.
        setColumn(c, u"pid"_s, QString()); // not listed yet
        // Both addresses carry the same id under different sites and address forms, which the
        // check treats as one source item.
        setColumn(d, u"url"_s, u"https://item.taobao.com/item.htm?id=520013358842"_s);
        setColumn(c, u"url"_s, u"https://detail.tmall.com/item.htm?spm=a1&id=520013358842"_s);
        const qint64 older = std::min(d, c);
        const qint64 newer = std::max(d, c);
        // The newer product's problem names the older product's id.
        const QString twinProblem = u"与同时选中的产品"_s + QString::number(older) + u"重复，重复上架会受到平台处罚"_s;
        const QList<ProductCheck> checks = checkProducts(*f->session, {d, c});
        QCOMPARE(checks.size(), 2);
        // Results run in ascending id, so index 0 is the older product, which passes.
        QCOMPARE(checks.at(0).problems, QStringList());
        QCOMPARE(checks.at(1).problems, QStringList{twinProblem});
        // Checked apart, neither has a twin.
        QCOMPARE(problemsOf(newer), QStringList());

        f->tick({d, c});
        f->interaction.answers.enqueue(Interaction::Answer::Yes); // 确定要上传
        f->interaction.answers.enqueue(Interaction::Answer::Yes); // only the passing ones
        CommandContext cx = f->context();
        const UploadResult result =
            uppro(cx, UploadWaits{LoginWaits{5, 0.01}, DocumentWaits{1, 0.01}, [](double) {}}, UploadCheck::On);
        QCOMPARE(f->interaction.shown.value(1), u"1个产品未通过检查：\r\n"_s + QString::number(newer) + u' ' +
                                                     f->column(newer, u"name1"_s) + u"："_s + twinProblem +
                                                     u"\r\n\r\n是否只上传通过检查的1个产品？"_s);
        QCOMPARE(result.uploaded, 1);
        QCOMPARE(result.skipped, 1);
        QCOMPARE(f->sandbox.productPosts().size(), 1);
        // The older product is posted and gets status 2; the newer one gets no pid.
        QCOMPARE(f->column(older, u"uploadstatus"_s), u"2"_s);
        QCOMPARE(f->column(newer, u"pid"_s), QString());
    }

    // A product sold by piece is a lot of one: the batch stores 1, the check
    // passes it and the upload posts it; sold by lot, the field's rules hold.
    void lotOfOneByPiece() {
        const qint64 d = idOf(dress);
        const qint64 c = idOf(phoneCase);
        // A lot of 3 on a by-piece product, which the check would refuse.
        setColumn(d, u"lotnum"_s, u"3"_s);
        QCOMPARE(f->column(d, u"salemethod"_s), u"sell_by_piece"_s);
        QCOMPARE(f->column(c, u"salemethod"_s), u"sell_by_lot"_s);
        BatchEdit edit;
        edit.fieldId = u"lotnum"_s;
        // The edit goes to both rows. Whatever it computes, the by-piece row ends at 1 and the
        // by-lot row at 2, the smallest lot allowed.
        edit.number = NumberEdit{u"+"_s, 0.f, 1.f};
        f->interaction.answers.enqueue(Interaction::Answer::No); // upload now?
        CommandContext cx = f->context();
        // Both rows count as changed.
        QCOMPARE(applyBatch(cx, edit, {d, c}, {}).changed, 2);
        QCOMPARE(f->column(d, u"lotnum"_s), u"1"_s);
        QCOMPARE(f->column(c, u"lotnum"_s), u"2"_s);
        QCOMPARE(problemsOf(d), QStringList());
        QCOMPARE(problemsOf(c), QStringList());

        // Drops the batch's texts so that only the upload's texts remain.
        f->interaction.shown.clear();
        f->tick({d});
        const UploadResult result =
            uppro(cx, UploadWaits{LoginWaits{5, 0.01}, DocumentWaits{1, 0.01}, [](double) {}}, UploadCheck::On);
        QCOMPARE(result.uploaded, 1);
        // A by-piece product is posted with a lot of 1.
        QCOMPARE(f->sandbox.productPosts().constLast().value(u"lotNum"_s), u"1"_s);
    }

    // A product about to be listed whose source item is already listed.
    void twinAtUpload_data() {
        QTest::addColumn<bool>("postTwin");
        QTest::newRow("posted anyway") << true;
        QTest::newRow("left out") << false;
    }
    void twinAtUpload() {
        QFETCH(bool, postTwin);
        const qint64 d = idOf(dress);
        const qint64 c = idOf(phoneCase); // listed (it has a back-office id)
        // The listed product's item under another address form.
        setColumn(c, u"url"_s, u"https://item.taobao.com/item.htm?id=520013358842"_s);
        setColumn(d, u"url"_s, u"https://detail.tmall.com/item.htm?spm=a1&id=520013358842"_s);
        // Only d is ticked; its twin is the listed product, not one ticked with it.
        f->tick({d});
        f->interaction.answers.enqueue(Interaction::Answer::Yes); // 确定要上传
        // The second answer decides whether to post the twin anyway; No uploads only the other
        // products, and here there are none.
        f->interaction.answers.enqueue(postTwin ? Interaction::Answer::Yes : Interaction::Answer::No);
        CommandContext cx = f->context();
        const UploadResult result =
            uppro(cx, UploadWaits{LoginWaits{5, 0.01}, DocumentWaits{1, 0.01}, [](double) {}}, UploadCheck::On);

        const QString title = f->column(d, u"name1"_s);
        QCOMPARE(f->interaction.shown.value(1),
                 u"1个产品与已上架的产品重复，重复上架会受到平台处罚：\r\n"_s + QString::number(d) + u' ' + title +
                     u"（与已上架的产品"_s + QString::number(c) +
                     u"重复）\r\n\r\n是否仍然上传这些产品？选择“否”将只上传其他产品。"_s);
        QCOMPARE(result.uploaded, postTwin ? 1 : 0);
        QCOMPARE(f->sandbox.productPosts().size(), postTwin ? 1 : 0);
        if (!postTwin) {
            // The final text names the left-out twin.
            QCOMPARE(result.skipped, 1);
            QCOMPARE(f->interaction.shown.constLast(),
                     u"产品上传完成！成功0个，失败0个。\r\n与已上架产品重复、未上传的产品："_s + QString::number(d) + u' ' +
                         title);
        }
    }

    void uploadOfPassingProductsAsksNothingMore() {
        f->tick({idOf(phoneCase)});
        CommandContext cx = f->context();
        const UploadResult result =
            uppro(cx, UploadWaits{LoginWaits{5, 0.01}, DocumentWaits{1, 0.01}, [](double) {}}, UploadCheck::On);
        QCOMPARE(result.uploaded, 1);
        // When every product passes, only the confirmation and the completion texts are shown, and
        // no question is put.
        QCOMPARE(f->interaction.shown,
                 QStringList({u"确定要上传1个产品吗？"_s, u"产品上传完成！成功1个，失败0个。"_s}));
    }
};

QTEST_GUILESS_MAIN(TestPrepublishCheck)
#include "tst_prepublishcheck.moc"
