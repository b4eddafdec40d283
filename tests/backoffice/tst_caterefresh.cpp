// Reading the back office's category tree and rewriting table cate from it,
// against the sandbox's category and attribute pages.

#include "backoffice/attrtree.h"
#include "backoffice/caterefresh.h"
#include "backoffice/freight.h"
#include "backoffice/login.h"
#include "sandbox/sandbox.h"
#include "support/sandboxsession.h"
#include "support/scriptedbrowser.h"
#include "support/scriptedinteraction.h"
#include "startup/command.h"
#include "startup/session.h"
#include "startup/supportsettings.h"
#include "storage/files.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using velmora::sandbox::Host;
using velmora::sandbox::Sandbox;
using velmora::sandbox::SandboxCategory;

namespace {

// Schema of table cate as the refresh writes it; each test creates it in a new database file, so
// rows never carry over between test functions.
const QString cateTable = QStringLiteral(
    "create table cate (id integer primary key autoincrement, txt text(255), lang smallint, val text(50), pathtxt text, "
    "fatherval text(50), attrjson text, isyz boolean not null default 0, nam text, va text);");

// "val|fatherval|txt|pathtxt|isyz" of every row, in table order.
QStringList cateRows(Database& db) {
    QStringList out;
    // Ordering by id gives insertion order, so the expected lists also check the order the refresh
    // writes rows in; a null column reads as an empty field, as in "100||Apparel||0" for a
    // top-level category without father or path.
    for (RecordSet rs = db.query(QStringLiteral("select * from cate order by id")); !rs.atEnd(); rs.next()) {
        out.append(QStringList{rs.text(QStringLiteral("val")), rs.text(QStringLiteral("fatherval")),
                               rs.text(QStringLiteral("txt")), rs.text(QStringLiteral("pathtxt")),
                               rs.text(QStringLiteral("isyz"))}
                       .join(QLatin1Char('|')));
    }
    return out;
}

// One column of a row of cate, by its val.
QString cateColumn(Database& db, const QString& val, const QString& column) {
    // The column name is spliced into the SQL text rather than bound, so callers pass only fixed
    // column names; a val with no row gives a null QString, which isEmpty counts as empty.
    RecordSet rs = db.query(QStringLiteral("select ") + column + QStringLiteral(" from cate where val=?"), {val});
    return rs.atEnd() ? QString() : rs.text(column);
}

QString attrjson(Database& db, const QString& val) {
    RecordSet rs = db.query(QStringLiteral("select attrjson from cate where val=?"), {val});
    return rs.atEnd() ? QStringLiteral("<none>") : rs.text(QStringLiteral("attrjson"));
}

} // namespace

// All tests run against one sandbox started once; init rebuilds the session, database and scripted
// browser before each test, so tests share only the sandbox's state and the interaction and
// progress members.
class TestCateRefresh : public QObject {
    Q_OBJECT

private:
    Sandbox box;
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    std::unique_ptr<test::ScriptedBrowser> browser;
    test::ScriptedInteraction interaction;
    test::RecordingProgress progress;
    NoGrid grid;
    const LoginWaits fast{3, 0.02};
    const CateRefreshWaits quick{0, 0, 0.05};

    // Built on each call from the current session, so it must be taken after init has replaced the
    // session; a context kept across init would refer to the destroyed one.
    CommandContext context() { return {*session, interaction, progress, grid}; }

private Q_SLOTS:
    void initTestCase() { QVERIFY(box.start()); }

    void init() {
        box.signOutEverybody();
        box.clearRecords();
        // Each entry gives depth, val and text: 101 and 102 sit under 100 at depth 2, and 200 is a
        // top-level category without children. The C++ literal for 101 holds two backslashes,
        // which the tree read must drop, as treeMarksLeavesAndPaths checks.
        box.setCategoryTree({{1, QStringLiteral("100"), QStringLiteral("Apparel")},
                             {2, QStringLiteral("101"), QStringLiteral("Belts\\\\ and Buckles")},
                             {2, QStringLiteral("102"), QStringLiteral("Scarves")},
                             {1, QStringLiteral("200"), QStringLiteral("Toys")}});
        session = std::make_unique<Session>(dir.path());
        test::pointSessionAtSandbox(*session, box);
        session->curAccount = QString(sandbox::demoSellerAccount);
        session->curPassword = QString(sandbox::demoSellerPassword);
        // The file name joins the current milliseconds and the test function's name, so each test
        // creates a new database in the shared temporary directory.
        const QString name = QString::number(QDateTime::currentMSecsSinceEpoch()) + QString::fromLatin1(QTest::currentTestFunction());
        QVERIFY(session->dataConn.open(dir.filePath(name + QStringLiteral(".jpg")), QStringLiteral("pw"),
                                       Database::OpenMode::Create));
        QVERIFY(session->dataConn.execScript(cateTable));
        // The browser runs on the new session's network; the session gets only a raw pointer, and
        // this unique_ptr owns the browser.
        browser = std::make_unique<test::ScriptedBrowser>(session->network);
        session->browser = browser.get();
        // The scripted interaction is a member that lives across tests, so its recorded messages
        // and queued answers are emptied here.
        interaction.shown.clear();
        interaction.answers.clear();
    }

    void treeMarksLeavesAndPaths() {
        auto cx = context();
        // fetchCateTree is called directly, so the test logs in first; updateCategories does that
        // itself in commandRewritesTheTable.
        QVERIFY(ensureLogin(cx, fast));
        const std::optional<Dict> tree = fetchCateTree(cx);
        QVERIFY(tree);
        // Keys come out in the order the tree was set, each parent before its children.
        QCOMPARE(tree->keys(), (std::vector<QString>{QStringLiteral("100"), QStringLiteral("101"), QStringLiteral("102"),
                                                     QStringLiteral("200")}));
        const Dict apparel = tree->value(QStringLiteral("100")).toDict();
        // Apparel has children, so it is not a leaf (isyz false) and gets no path; Belts is a leaf
        // whose path joins its father's text and its own with " >> ".
        QCOMPARE(apparel.value(QStringLiteral("isyz")).toBool(), false);
        QCOMPARE(apparel.text(QStringLiteral("pathtext")), QString());
        const Dict belts = tree->value(QStringLiteral("101")).toDict();
        QCOMPARE(belts.text(QStringLiteral("text")), QStringLiteral("Belts and Buckles"));
        QCOMPARE(belts.text(QStringLiteral("pathtext")), QStringLiteral("Apparel >> Belts and Buckles"));
        QCOMPARE(belts.text(QStringLiteral("fathervalue")), QStringLiteral("100"));
        QCOMPARE(belts.value(QStringLiteral("isyz")).toBool(), true);
        const Dict toys = tree->value(QStringLiteral("200")).toDict();
        // A top-level leaf's path is just its own text, and it has no father value.
        QCOMPARE(toys.text(QStringLiteral("pathtext")), QStringLiteral("Toys"));
        QCOMPARE(toys.text(QStringLiteral("fathervalue")), QString());
        QCOMPARE(toys.value(QStringLiteral("isyz")).toBool(), true);
    }

    void commandRewritesTheTable() {
        // A row of a category the back office no longer has goes.
        QVERIFY(session->dataConn.exec(QStringLiteral("insert into cate (val, txt, isyz) values ('999', 'Gone', 1)")));
        auto cx = context();
        // With no answer queued the command still goes on past its confirmation, as the two
        // recorded messages below show: the question, then the done message.
        QVERIFY(updateCategories(cx, fast, quick));
        QCOMPARE(interaction.shown, (QStringList{QString::fromUtf16(confirmCateUpdate), QString::fromUtf16(updateDoneText)}));
        // The stale row 999 is gone and rows follow tree order; the non-leaf 100 keeps an empty
        // fatherval and pathtxt with isyz 0, while every leaf gets 1.
        QCOMPARE(cateRows(session->dataConn),
                 (QStringList{QStringLiteral("100||Apparel||0"), QStringLiteral("101|100|Belts and Buckles|Apparel >> Belts and Buckles|1"),
                              QStringLiteral("102|100|Scarves|Apparel >> Scarves|1"), QStringLiteral("200||Toys|Toys|1")}));
        // A non-leaf stores an empty JSON array; leaf 101's attribute tree is stored as read,
        // including a leading space before the array.
        QCOMPARE(attrjson(session->dataConn, QStringLiteral("100")), QStringLiteral("[]"));
        QVERIFY(attrjson(session->dataConn, QStringLiteral("101")).startsWith(QStringLiteral(" [{\"data\":{\"nodeType\":\"name\",\"id\":\"284\"")));
        QVERIFY(attrjson(session->dataConn, QStringLiteral("200")).contains(QStringLiteral("Brand 200")));
        // A leaf's name dictionaries come from its attribute tree.
        QCOMPARE(json::parseDict(cateColumn(session->dataConn, QStringLiteral("101"), QStringLiteral("nam"))),
                 json::parseDict(uR"({"s284_1_":"Gender","s2_2_":"Brand 101"})"));
        QCOMPARE(json::parseDict(cateColumn(session->dataConn, QStringLiteral("101"), QStringLiteral("va"))),
                 json::parseDict(uR"({"s284_1_":{"611":"Women","612":"Men"},"s2_2_":{}})"));
        QVERIFY(cateColumn(session->dataConn, QStringLiteral("100"), QStringLiteral("nam")).isEmpty());
        // The language was switched through the browser, before the attribute pages.
        QCOMPARE(box.backOfficeLanguage(session->curAccount), QStringLiteral("en_US"));
        // Three requests to the attribute page: one each for the leaves 101, 102 and 200, none for
        // the non-leaf 100.
        QCOMPARE(box.requestCount(QStringLiteral("/wsproduct/postProductAjax.htm")), 3);
        QCOMPARE(progress.title, QString::fromUtf16(downloadingCatesText));
        // The progress total counts all four categories, not only the three leaves.
        QCOMPARE(progress.total, 4);
    }

    void unreadablePageDeletesNothing_data() {
        // The two rows break the category page in different ways: eight scripted empty answers, or
        // a sandbox tree with no categories at all.
        QTest::addColumn<bool>("empty");
        QTest::newRow("empty answers") << true;
        QTest::newRow("no categories") << false;
    }
    void unreadablePageDeletesNothing() {
        QFETCH(bool, empty);
        QVERIFY(session->dataConn.exec(QStringLiteral("insert into cate (val, txt, isyz) values ('999', 'Kept', 1)")));
        if (empty)
            box.scriptEmptyAnswers(QStringLiteral("/wsproduct/product_cat_iframe.htm"), 8);
        else
            box.setCategoryTree({});
        auto cx = context();
        // Either way the command reports failure and deletes nothing: the earlier row 999 stays
        // and session->newCate stays empty.
        QVERIFY(!updateCategories(cx, fast, quick));
        QCOMPARE(interaction.shown.last(), QString::fromUtf16(updateFailedText));
        QCOMPARE(cateRows(session->dataConn), QStringList{QStringLiteral("999||Kept||1")});
        QVERIFY(session->newCate.isEmpty());
        // Setting the count back to zero undoes the scripting on the sandbox, which every later
        // test shares.
        box.scriptEmptyAnswers(QStringLiteral("/wsproduct/product_cat_iframe.htm"), 0);
    }

    void leafWithoutAttributesKeepsItsOwn() {
        // The local row already holds attrjson '[1]' for leaf 102, which must survive when no
        // attribute page can be read.
        QVERIFY(session->dataConn.exec(QStringLiteral("insert into cate (val, txt, isyz, attrjson) values ('102', 'Scarves', 1, '[1]')")));
        auto cx = context();
        // updateCateAndAttr is called directly, so the test logs in first.
        QVERIFY(ensureLogin(cx, fast));
        // A hundred empty answers cover every attribute request of this refresh, so no leaf gets
        // an attribute tree; the count goes back to zero right after so the sandbox answers
        // normally again.
        box.scriptEmptyAnswers(QStringLiteral("/wsproduct/postProductAjax.htm"), 100);
        QVERIFY(updateCateAndAttr(cx, quick));
        box.scriptEmptyAnswers(QStringLiteral("/wsproduct/postProductAjax.htm"), 0);
        QCOMPARE(attrjson(session->dataConn, QStringLiteral("102")), QStringLiteral("[1]"));
        // The category rows are still written: four rows, one per category.
        QCOMPARE(cateRows(session->dataConn).size(), 4);
    }

    void shippedTreeComesWhole() {
        // The back office offers the shipped tree with every leaf's attributes;
        // after a refresh the local table holds exactly that tree.
        QTemporaryDir shipped;
        // The sandbox's tree is taken from copies of the staged data and config folders placed in
        // a temporary directory.
        QVERIFY(test::copyStagedFolders(shipped.path(), {QStringLiteral("data"), QStringLiteral("config")}));
        QVERIFY(box.adoptCategoryTree(shipped.path()));
        auto cx = context();
        QVERIFY(ensureLogin(cx, fast));
        QVERIFY(updateCateAndAttr(cx, CateRefreshWaits{0, 0, 0.05}));

        // A second session opened on the copy supplies the expected rows; both queries order by
        // val, so the rows pair up one to one.
        Session source(shipped.path());
        loadSupportSettings(source);
        QVERIFY(openDatabase(source.dataConn, source.path(QStringLiteral("data/data.jpg")), source.dbPassword()));
        const QString columns = QStringLiteral("select val, fatherval, txt, pathtxt, isyz, attrjson, nam, va from cate");
        RecordSet expected = source.dataConn.query(columns + QStringLiteral(" order by val"));
        RecordSet actual = session->dataConn.query(columns + QStringLiteral(" order by val"));
        int rows = 0;
        int leavesWithAttributes = 0;
        // The loop stops at the shorter side; the two atEnd checks after it fail the test when one
        // table has rows the other lacks.
        for (; !expected.atEnd() && !actual.atEnd(); expected.next(), actual.next(), ++rows) {
            const QString val = expected.text(QStringLiteral("val"));
            QCOMPARE(actual.text(QStringLiteral("val")), val);
            // The category page comes whitespace-collapsed, as every page is read.
            for (const char* column : {"fatherval", "txt", "pathtxt", "isyz"})
                QCOMPARE(actual.text(QLatin1StringView(column)), expected.text(QLatin1StringView(column)).simplified());
            // Leaves without attributes (empty or "[]") skip the remaining checks; for the rest
            // attrjson is compared as parsed JSON, so spacing such as a leading space does not
            // count.
            const QString tree = expected.text(QStringLiteral("attrjson")).trimmed();
            if (tree.isEmpty() || tree == QLatin1StringView("[]")) continue;
            ++leavesWithAttributes;
            QCOMPARE(json::parse(actual.text(QStringLiteral("attrjson"))), json::parse(tree));
            // nam and va are compared as parsed dictionaries, so key order does not matter.
            for (const char* column : {"nam", "va"})
                QCOMPARE(json::parseDict(actual.text(QLatin1StringView(column))), json::parseDict(expected.text(QLatin1StringView(column))));
        }
        QVERIFY(expected.atEnd());
        QVERIFY(actual.atEnd());
        // More than 500 rows shows the whole shipped tree was refreshed rather than a small test
        // tree; on failure the message prints the count.
        QVERIFY2(rows > 500, qPrintable(QString::number(rows)));
        QVERIFY(leavesWithAttributes > 0);
    }

    void refusalsAndNo() {
        auto cx = context();
        // Answering No to the confirmation ends the command before any request reaches the back
        // office.
        interaction.answers.enqueue(Interaction::Answer::No);
        QVERIFY(!updateCategories(cx, fast, quick));
        QCOMPARE(interaction.shown, QStringList{QString::fromUtf16(confirmCateUpdate)});
        QVERIFY(box.backOfficeRequests().isEmpty());
        // The account named "test" is refused without the confirmation being asked, so the refusal
        // is the only message shown.
        session->curAccount = QStringLiteral("test");
        interaction.shown.clear();
        QVERIFY(!updateCategories(cx, fast, quick));
        QCOMPARE(interaction.shown, QStringList{QString::fromUtf16(testAccountCateRefusal)});
    }
};

QTEST_GUILESS_MAIN(TestCateRefresh)
#include "tst_caterefresh.moc"
