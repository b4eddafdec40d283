// velmora-cli batch --undo: the last batch change taken back from the command line.
#include "startup/connections.h"
#include "startup/session.h"
#include "support/clirun.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

// init copies the program folder before each test function, so the undo history starts empty each
// time.
class TestBatchUndoCli : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;

    test::CliRun cli(const QStringList& arguments) {
        return test::runCliWith(QStringList{u"--home"_s, home_.path()} + arguments);
    }
    // Reads the weight of every product, ordered by id, so that two readings line up row by row.
    // Returns an empty list when the connections do not open.
    QStringList weights() {
        Session session(home_.path());
        if (!openConnections(session)) return {};
        return session.prodConn.query(u"select weight from prod order by id"_s).columnTexts(u"weight"_s);
    }

private Q_SLOTS:
    void init() { QVERIFY(test::copyProgramFolder(home_.path())); }

    void undoesTheLastChange() {
        const QStringList before = weights();
        QCOMPARE(before.size(), 5);
        // Multiplying by 2 over --all changes all five weights, which gives the undo something to
        // restore.
        QCOMPARE(cli({u"--no"_s, u"batch"_s, u"weight"_s, u"multiply"_s, u"2"_s, u"--all"_s}).code, 0);
        QVERIFY(weights() != before);

        // Unanswered, the question makes the command a usage error and nothing changes.
        const test::CliRun unanswered = cli({u"batch"_s, u"--undo"_s});
        QCOMPARE(unanswered.code, 2);
        // The refused undo leaves the doubled weights in place.
        QVERIFY(weights() != before);

        const test::CliRun run = cli({u"--yes"_s, u"batch"_s, u"--undo"_s});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains(u"已撤销上次批量修改，恢复了5个产品。\n"_s), qPrintable(run.out));
        QVERIFY2(run.out.endsWith(u"5 products restored, 0 changed since and left alone\n"_s), qPrintable(run.out));
        QCOMPARE(weights(), before);

        // Once the last change is taken back, nothing is left to undo: the command exits 1 with
        // the no-undo message.
        const test::CliRun again = cli({u"--yes"_s, u"batch"_s, u"--undo"_s});
        QCOMPARE(again.code, 1);
        QCOMPARE(again.out, u"没有可以撤销的批量修改。\n"_s);
    }

    void undoTakesNothingElse() {
        // --undo combined with any selection is a usage error, exit 2.
        const test::CliRun run = cli({u"--yes"_s, u"batch"_s, u"--undo"_s, u"--all"_s});
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(u"--undo takes nothing else"_s), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestBatchUndoCli)
#include "tst_batchundocli.moc"
