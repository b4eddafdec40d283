// velmora-cli batch: the batch edit's core function from the command line.
#include "common/json.h"
#include "startup/connections.h"
#include "startup/session.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/clirun.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

// Before each test function, init copies the program folder into home_, so every test starts from
// the same five products.
class TestBatchCli : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;

    // Builds the line as --home, the answer, "batch", then the test's own arguments. The default
    // --no answers the upload question that follows a change without uploading; it shows up in the
    // output as "[no]".
    test::CliRun batch(const QStringList& arguments, const QString& answer = u"--no"_s) {
        return test::runCliWith(QStringList{u"--home"_s, home_.path(), answer, u"batch"_s} + arguments);
    }
    // Reads every product through the session's product connection, in the order productIds gives
    // them. Returns an empty list when the connections do not open.
    QList<Dict> products() {
        Session session(home_.path());
        QList<Dict> rows;
        if (!openConnections(session)) return rows;
        RecordSet rs = productsByIds(session.prodConn, productIds(session.prodConn, ProductFilter()));
        for (; !rs.atEnd(); rs.next())
            rows.append(readRecord(rs));
        return rows;
    }

private Q_SLOTS:
    void init() { QVERIFY(test::copyProgramFolder(home_.path())); }

    // Each row pairs bad arguments with text that the error output must contain.
    void wrongUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        QTest::newRow("too few") << QStringList{u"name1"_s, u"set"_s} << u"give FIELD OPERATION VALUE"_s;
        QTest::newRow("no products") << QStringList{u"name1"_s, u"set"_s, u"x"_s} << u"give --all or product ids"_s;
        QTest::newRow("unknown field") << QStringList{u"colour"_s, u"set"_s, u"x"_s, u"--all"_s}
                                       << u"no such field: colour"_s;
        QTest::newRow("number operation on text") << QStringList{u"name1"_s, u"add"_s, u"1"_s, u"--all"_s}
                                                  << u"a text field takes prepend, append, replace or set"_s;
        QTest::newRow("not a number") << QStringList{u"weight"_s, u"add"_s, u"lots"_s, u"--all"_s}
                                      << u"not a number: lots"_s;
        QTest::newRow("pictures") << QStringList{u"pic"_s, u"set"_s, u"a.jpg"_s, u"--all"_s}
                                  << u"this field cannot be changed from the command line"_s;
        QTest::newRow("bad id") << QStringList{u"name1"_s, u"set"_s, u"x"_s, u"1;drop"_s} << u"not a product id: 1;drop"_s;
        // inf and nan get past the number reading, unlike "lots". The field's own check then
        // refuses them with its title-based message.
        QTest::newRow("multiply by inf") << QStringList{u"weight"_s, u"multiply"_s, u"inf"_s, u"--all"_s}
                                         << u"“包装后重量”须为有效的数字"_s;
        QTest::newRow("set nan") << QStringList{u"weight"_s, u"set"_s, u"nan"_s, u"--all"_s}
                                 << u"“包装后重量”须为有效的数字"_s;
        QTest::newRow("set beyond the field") << QStringList{u"weight"_s, u"set"_s, u"600"_s, u"--all"_s}
                                              << u"“包装后重量”须在0.001至500之间"_s;
        // Adding 61 days goes past the 1 to 60 range whatever the stored value is, because the
        // smallest stored value is already 1.
        QTest::newRow("days added beyond the field") << QStringList{u"days"_s, u"add"_s, u"61"_s, u"--all"_s}
                                                     << u"“发货期”须在1至60之间"_s;
    }
    // Exit code 2 is a usage error. The product lists read before and after must match, which
    // shows nothing was written.
    void wrongUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        const QList<Dict> before = products();
        const test::CliRun run = batch(arguments);
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(problem), qPrintable(run.err));
        QCOMPARE(products(), before);
    }

    // An edit that changes no stored value counts no product and did nothing.
    void noChangeCountsNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::newRow("price times 0") << QStringList{u"pri"_s, u"multiply"_s, u"0"_s} << u"单价"_s;
        QTest::newRow("replace of text not there")
            << QStringList{u"name1"_s, u"replace"_s, u"no such words"_s, u"--with"_s, u"x"_s} << u"产品标题"_s;
        QTest::newRow("set of 0") << QStringList{u"weight"_s, u"set"_s, u"0"_s} << u"包装后重量"_s;
    }
    // An edit with no effect exits 1 and prints the field's title in the no-change message, then a
    // count of 0.
    void noChangeCountsNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        const QList<Dict> before = products();
        const test::CliRun run = batch(arguments + QStringList{u"--all"_s});
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, u"没有产品的"_s + title + u"因此改变，未作修改。\n0 products changed\n"_s);
        QCOMPARE(products(), before);
    }

    // The title edit targets one product and the price edit targets all five. The checks then
    // compare every product with its own earlier row by position.
    void textAndNumbers() {
        const QList<Dict> before = products();
        QCOMPARE(before.size(), 5);
        const QString id = before[0].text(u"id"_s);
        // Only the first product's id is passed, so the second product's title must stay as it
        // was.
        const test::CliRun titled = batch({u"name1"_s, u"replace"_s, u"a"_s, u"--with"_s, u"A"_s, id});
        QCOMPARE(titled.code, 0);
        QCOMPARE(titled.out, u"产品标题批量修改成功！\r\n\r\n请重新上传这些产品才能同步更新到后台。\r\n\r\n是否现在上传？ [no]\n"
                             "1 products changed\n"_s);
        const test::CliRun priced = batch({u"pri"_s, u"multiply"_s, u"2"_s, u"--all"_s});
        QCOMPARE(priced.code, 0);
        QVERIFY(priced.out.endsWith(u"5 products changed\n"_s));

        const QList<Dict> after = products();
        // The expected title replaces every "a" or "A" with "A", because the match ignores case.
        // For example, "Bag and Hat" becomes "BAg And HAt".
        QCOMPARE(after[0].text(u"name1"_s), QString(before[0].text(u"name1"_s)).replace(u"a"_s, u"A"_s,
                                                                                          Qt::CaseInsensitive));
        QCOMPARE(after[1].text(u"name1"_s), before[1].text(u"name1"_s));
        for (qsizetype i = 0; i < after.size(); ++i) {
            const Dict oldTable = json::parseDict(before[i].text(u"price"_s));
            const Dict newTable = json::parseDict(after[i].text(u"price"_s));
            QCOMPARE(newTable.keys(), oldTable.keys());
            // Only the first key's tier list is compared. List::at counts from 1, so at(1) is the
            // first tier.
            const List& oldTiers = oldTable.valueAt(0).toList();
            const List& newTiers = newTable.valueAt(0).toList();
            QVERIFY(!newTiers.isEmpty());
            QCOMPARE(newTiers.at(1).toDict().value(u"pri"_s).toNumber(),
                     oldTiers.at(1).toDict().value(u"pri"_s).toNumber() * 2);
            // Every changed product is left with uploadstatus "1".
            QCOMPARE(after[i].text(u"uploadstatus"_s), u"1"_s);
        }
    }

    // Without --yes or --no the upload question could not be answered: the
    // command is wrong usage and changes nothing.
    void unansweredQuestionFails() {
        // The third product is used. The next check makes sure its weight is not already 2.5, so
        // an unchanged value really shows that nothing was written.
        const QString weight = products()[2].text(u"weight"_s);
        QVERIFY(weight != u"2.5"_s);
        // Neither --yes nor --no is given, so the question that follows a change cannot be
        // answered.
        const test::CliRun run =
            test::runCliWith({u"--home"_s, home_.path(), u"batch"_s, u"weight"_s, u"set"_s, u"2.5"_s, u"--all"_s});
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.startsWith(u"velmora-cli batch: batch asks whether to upload the changed products: give --yes "
                                    "or --no\n"_s),
                 qPrintable(run.err));
        QCOMPARE(products()[2].text(u"weight"_s), weight);
    }
};

QTEST_GUILESS_MAIN(TestBatchCli)
#include "tst_batchcli.moc"
