// velmora-cli check: the products' problems, as text and as JSON, and the
// exit status that tells whether every product passed.
#include "common/json.h"
#include "startup/connections.h"
#include "startup/session.h"
#include "support/clirun.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

// init copies the program folder before each test, so the edits from setColumn do not reach later
// tests.
class TestCheckCli : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;

    test::CliRun check(const QStringList& arguments) {
        return test::runCliWith(QStringList{u"--home"_s, home_.path(), u"check"_s} + arguments);
    }
    // Writes one column of one product straight into the prod table. The column name becomes part
    // of the SQL text, while the value and the id are bound.
    void setColumn(qint64 id, const QString& column, const QString& value) {
        Session session(home_.path());
        QVERIFY(openConnections(session));
        QVERIFY(session.prodConn.exec(u"update prod set "_s + column + u"=? where id=?"_s, {value, id}));
    }

private Q_SLOTS:
    void init() { QVERIFY(test::copyProgramFolder(home_.path())); }

    void wrongUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        QTest::newRow("nothing") << QStringList() << u"give either --all or product ids"_s;
        QTest::newRow("both") << QStringList{u"--all"_s, u"1"_s} << u"give either --all or product ids"_s;
        QTest::newRow("bad id") << QStringList{u"x1"_s} << u"not a product id: x1"_s;
    }
    void wrongUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        const test::CliRun run = check(arguments);
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(problem), qPrintable(run.err));
    }

    // A well-formed id that names no product is a run failure (exit 1), not a usage error (exit
    // 2).
    void unknownProductFails() {
        const test::CliRun run = check({u"999"_s});
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err, u"velmora-cli: no product 999 in account test\n"_s);
    }

    void everyProductPasses() {
        const test::CliRun run = check({u"--all"_s});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, u"检查了5个产品，全部通过检查。\n"_s);
    }

    void failingProductIsListedWithItsProblems() {
        // An empty picture list and empty keywords make product 1 fail exactly two checks.
        setColumn(1, u"pic"_s, u"[]"_s);
        setColumn(1, u"k1"_s, QString());
        QString title;
        {
            Session session(home_.path());
            QVERIFY(openConnections(session));
            title = session.prodConn.query(u"select name1 from prod where id=1"_s).text(u"name1"_s);
        }
        const test::CliRun run = check({u"1"_s, u"2"_s});
        QCOMPARE(run.code, 1);
        // A failing product is printed as "id title", with its problems indented beneath it,
        // keywords before pictures. Passing product 2 is not listed, and the summary counts 2
        // checked and 1 failed.
        QCOMPARE(run.out, u"1 "_s + title + u"\n  - 关键词不能为空\n  - 没有产品图片\n检查了2个产品，1个未通过检查。\n"_s);

        // The ids are given as 2 then 1, yet the JSON array below has product 1 first. List::at
        // counts from 1, so at(1) is the first entry.
        const test::CliRun json = check({u"--json"_s, u"2"_s, u"1"_s});
        QCOMPARE(json.code, 1);
        const List products = json::parse(json.out).toList();
        QCOMPARE(products.count(), 2);
        const Dict& first = products.at(1).toDict();
        QCOMPARE(first.text(u"id"_s), u"1"_s);
        QCOMPARE(first.text(u"title"_s), title);
        // The picture problem is second, in the same order as the text output.
        QCOMPARE(first.value(u"problems"_s).toList().at(2).toText(), u"没有产品图片"_s);
        QCOMPARE(products.at(2).toDict().value(u"problems"_s).toList().count(), 0);
        // A passing product has an empty problem list and reads "true" as text.
        QCOMPARE(products.at(2).toDict().value(u"passed"_s).toText(), u"true"_s);
    }
};

QTEST_GUILESS_MAIN(TestCheckCli)
#include "tst_checkcli.moc"
