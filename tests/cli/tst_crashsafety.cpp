// velmora-cli collect and import killed (SIGKILL) at random moments, again
// and again: after every kill each database file of the account opens,
// passes the engine's full integrity check and holds every product the
// program said it had saved; the command run again then completes. An
// upload killed while its post is in the back office's hands is not posted
// a second time by the next upload.
//
// The moments come from a generator with a fixed seed; VELMORA_CRASH_SEED
// gives another one for longer hunts outside the test command. The moments
// fall within the quickest of two whole runs, so that most kills land while
// the command works, however fast the machine is.

#include "collect/collectmessages.h"
#include "sandbox/sandbox.h"
#include "startup/settings.h"
#include "storage/database.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "storage/csvtable.h"
#include "support/clirun.h"
#include "support/stagecopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <unistd.h>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

constexpr int killsPerCommand = 12;
constexpr int earliestKillMs = 50;
// More than two of the import's groups of rows, so that kills land between commits.
constexpr int importedProducts = 4100;
constexpr quint32 defaultSeed = 20261214;

// The collection runs on the sandbox's seller: the sample account takes no collection.
const QString sellerAccount = QString(sandbox::demoSellerAccount);

QStringList databaseFiles(const QString& account) {
    return {u"data/sys.jpg"_s, u"data/data.jpg"_s, u"data/"_s + account + u"/product.jpg"_s,
            u"data/"_s + account + u"/pic.jpg"_s};
}

struct ProgramRun {
    bool killed = false;
    int exitCode = -1;
    QString out;
    qint64 elapsedMs = 0; // from the start to the end or the kill
};

// When a run is killed (SIGKILL), unless it finishes before: after a time,
// or as soon as its output holds a number of progress lines, so that some
// kills land just after work was committed.
struct Kill {
    int afterMs = -1;
    const QRegularExpression* progress = nullptr;
    int afterLines = 0;
};

// Runs the staged velmora-cli, killed as told.
ProgramRun runProgram(const QStringList& arguments, const Kill& kill = {}) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(qEnvironmentVariable("VELMORA_STAGE") + u"/velmora-cli"_s, arguments);
    ProgramRun run;
    if (!process.waitForStarted(10000)) return run;
    QByteArray out;
    if (kill.progress && kill.afterLines > 0) {
        QElapsedTimer limit;
        limit.start();
        while (process.state() != QProcess::NotRunning && limit.elapsed() < 120000) {
            process.waitForReadyRead(20);
            out += process.readAllStandardOutput();
            if (QString::fromUtf8(out).count(*kill.progress) >= kill.afterLines) {
                process.kill();
                run.killed = true;
                break;
            }
        }
    } else if (kill.afterMs >= 0 && !process.waitForFinished(kill.afterMs)) {
        process.kill();
        run.killed = true;
    }
    process.waitForFinished(120000);
    run.elapsedMs = timer.elapsed();
    if (!run.killed && process.exitStatus() == QProcess::NormalExit) run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(out + process.readAllStandardOutput());
    return run;
}

const QRegularExpression savedLine(u"^saved (\\d+)\\t"_s, QRegularExpression::MultilineOption);
const QRegularExpression committedLine(u"^committed (\\d+) of \\d+ rows$"_s, QRegularExpression::MultilineOption);

// The ids of the "saved <id> ..." lines of a collection.
QList<qint64> savedIds(const QString& out) {
    QList<qint64> ids;
    for (auto it = savedLine.globalMatch(out); it.hasNext();)
        ids.append(it.next().captured(1).toLongLong());
    return ids;
}

// The rows an import said it had committed: the last "committed <n> of <m>
// rows" line; 0 when there is none.
int committedRows(const QString& out) {
    int rows = 0;
    for (auto it = committedLine.globalMatch(out); it.hasNext();)
        rows = it.next().captured(1).toInt();
    return rows;
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private:
    const QString password_ = Settings().value(Settings::databasePassword);
    QRandomGenerator random_;
    QTemporaryDir collectHome_; // the folder whose configuration the sandbox serves
    std::unique_ptr<sandbox::Sandbox> sandbox_;

    QStringList base(const QString& home, const QString& account = u"test"_s) const {
        return {u"--home"_s, home, u"--account"_s, account};
    }

    // Every database file opens and is sound; the products are all there.
    void checkHome(const QString& home, const QSet<qint64>& ids, const QStringList& titles,
                   const QString& account = u"test"_s) {
        for (const QString& file : databaseFiles(account)) {
            Database db;
            QVERIFY2(openDatabase(db, home + u'/' + file, password_), qPrintable(file));
            RecordSet check = db.query(u"pragma integrity_check"_s);
            QVERIFY2(check.isValid() && check.count() == 1, qPrintable(file + u": "_s + db.lastError()));
            QCOMPARE(check.text(0), u"ok"_s);
        }
        Database prod;
        QVERIFY(openDatabase(prod, home + u"/data/"_s + account + u"/product.jpg"_s, password_));
        for (qint64 id : ids)
            QVERIFY2(productById(prod, id).count() == 1, qPrintable(u"product "_s + QString::number(id)));
        for (const QString& title : titles) {
            RecordSet found = prod.query(u"select count(*) from prod where name1 = ?"_s, {title});
            QVERIFY2(found.isValid() && found.value(0).toLongLong() >= 1, qPrintable(title));
        }
    }

    // Every product of the account names only pictures its folder holds
    // whole (as large as the import's copy of them).
    void checkPictures(const QString& home, const QString& importPictures) {
        Database prod;
        QVERIFY(openDatabase(prod, home + u"/data/test/product.jpg"_s, password_));
        int named = 0;
        for (RecordSet rs = prod.query(u"select id, pic from prod"_s); !rs.atEnd(); rs.next()) {
            const Value pictures = json::parse(rs.text(u"pic"_s));
            for (const Value& entry : pictures.toList().items()) {
                const QString name = entry.toText();
                const QFileInfo stored(home + u"/image/test/"_s + name);
                const QFileInfo source(importPictures + u'/' + name);
                QVERIFY2(stored.isFile() && (!source.exists() || stored.size() == source.size()),
                         qPrintable(u"product "_s + rs.text(u"id"_s) + u" names "_s + name));
                ++named;
            }
        }
        QVERIFY(named > 0);
    }

    // Even rounds kill at a time within the whole run, odd ones right after
    // one of the progress lines a whole run prints (never the last).
    Kill killMoment(int round, qint64 fullMs, const QRegularExpression& progress, int progressLines) {
        Kill kill;
        if (round % 2 == 1 && progressLines > 1) {
            kill.progress = &progress;
            kill.afterLines = 1 + int(random_.bounded(quint32(progressLines - 1)));
        } else {
            kill.afterMs = earliestKillMs + int(random_.bounded(quint32(qMax<qint64>(fullMs - earliestKillMs, 1))));
        }
        return kill;
    }

    // A product file of importedProducts products exported from a copy of
    // the program folder, each with a picture of its own; the titles of
    // its rows in file order.
    void makeImportFile(const QString& folder, QStringList& titles) {
        QTemporaryDir source;
        QVERIFY(test::copyProgramFolder(source.path()));
        {
            Database prod;
            QVERIFY(openDatabase(prod, source.path() + u"/data/test/product.jpg"_s, password_));
            const QList<qint64> samples = productIds(prod, ProductFilter());
            QVERIFY(!samples.isEmpty());
            RecordSet first = productById(prod, samples.first());
            Dict product = readRecord(first);
            product.remove(u"id"_s);
            const QDir pictures(source.path() + u"/image/test"_s);
            const QString sample = pictures.filePath(pictures.entryList(QDir::Files).value(0));
            QVERIFY(prod.beginTransaction());
            for (int i = 1; i <= importedProducts; ++i) {
                product.set(u"name1"_s, u"Crash-safe import %1"_s.arg(i, 4, 10, QChar(u'0')));
                // A hard link: a picture file of its own that costs no disk.
                const QString name = u"CRASH%1.jpg"_s.arg(i, 4, 10, QChar(u'0'));
                QCOMPARE(::link(QFile::encodeName(sample).constData(),
                                QFile::encodeName(pictures.filePath(name)).constData()),
                         0);
                product.set(u"pic"_s, json::toJson(Value(List{Value(name)})));
                QVERIFY(saveProduct(prod, QString(), product, false) > 0);
            }
            QVERIFY(prod.commit());
        }
        const test::CliRun exported =
            test::runCliWith(base(source.path()) + QStringList{u"export"_s, folder, u"--all"_s});
        QCOMPARE(exported.code, 0);

        CsvTable table;
        QVERIFY(table.open(folder, u"product.csv"_s));
        const ExportKeys keys = Settings().exportKeys(); // the fields are written scrambled
        for (; !table.atEnd(); table.next())
            titles.append(readRecord(table, &keys).text(u"name1"_s));
        QVERIFY(titles.contains(u"Crash-safe import 0001"_s));
        QVERIFY(titles.size() > importedProducts);
    }

private Q_SLOTS:
    void initTestCase() {
        bool given = false;
        const quint32 seed = quint32(qEnvironmentVariableIntValue("VELMORA_CRASH_SEED", &given));
        const quint32 used = given ? seed : defaultSeed;
        qInfo("kill moments seeded with %u (VELMORA_CRASH_SEED=%u replays them)", used, used);
        random_.seed(used);
        QVERIFY(test::copyProgramFolder(collectHome_.path()));
        sandbox_ = std::make_unique<sandbox::Sandbox>(collectHome_.path());
        QVERIFY(sandbox_->start());
        QVERIFY(sandbox_->configureProgramFolder(collectHome_.path()));
    }

    // A Tmall shop group of three list pages; each product is printed once
    // saved. Every run collects the whole group again (--again), so that each
    // kill lands in the middle of real work.
    void collectKilled() {
        const QString home = collectHome_.path();
        const QStringList arguments =
            base(home, sellerAccount) + QStringList{u"collect"_s, u"--again"_s, u"--site"_s, u"tmall"_s,
                                            sandbox_->baseUrl(sandbox::Host::Tmall) + u"/category.htm?catId=1"_s};
        QSet<qint64> saved;

        qint64 fullMs = std::numeric_limits<qint64>::max();
        int progressLines = 0;
        for (int run = 0; run < 2; ++run) {
            const ProgramRun full = runProgram(arguments);
            progressLines = int(full.out.count(savedLine));
            fullMs = qMin(fullMs, full.elapsedMs);
            QCOMPARE(full.exitCode, 0);
            QCOMPARE(savedIds(full.out).size(), 9);
            for (qint64 id : savedIds(full.out)) saved.insert(id);
        }

        int kills = 0;
        for (int round = 0; round < killsPerCommand; ++round) {
            const Kill kill = killMoment(round, fullMs, savedLine, progressLines);
            const ProgramRun run = runProgram(arguments, kill);
            kills += run.killed ? 1 : 0;
            for (qint64 id : savedIds(run.out)) saved.insert(id);
            checkHome(home, saved, {}, sellerAccount);
            if (QTest::currentTestFailed()) {
                qWarning("failed after a kill at %d ms or %d progress lines", kill.afterMs, kill.afterLines);
                return;
            }
        }
        const ProgramRun again = runProgram(arguments);
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains(messages::collectDone + u"\n共保存 "_s), qPrintable(again.out));
        for (qint64 id : savedIds(again.out)) saved.insert(id);
        checkHome(home, saved, {}, sellerAccount);
        qInfo("collect: %d kills (full run %lld ms), %lld products checked, none lost", kills, fullMs,
              qint64(saved.size()));
        QVERIFY(kills >= killsPerCommand / 2);
    }

    // An exported folder of a few thousand products with their pictures;
    // the import commits them in groups and prints each committed group. No
    // kill leaves a product that names a picture the folder lacks.
    void importKilled() {
        QTemporaryDir exportDir;
        QStringList titles;
        makeImportFile(exportDir.path(), titles);
        if (QTest::currentTestFailed()) return;
        const QString file = exportDir.path() + u"/product.csv"_s;

        QTemporaryDir home;
        QVERIFY(test::copyProgramFolder(home.path()));
        const QStringList arguments = base(home.path()) + QStringList{u"import"_s, file};

        // The time of a whole import, measured on a copy of its own.
        QTemporaryDir scratch;
        QVERIFY(test::copyProgramFolder(scratch.path()));
        qint64 fullMs = std::numeric_limits<qint64>::max();
        int progressLines = 0;
        for (int run = 0; run < 2; ++run) {
            const ProgramRun full = runProgram(base(scratch.path()) + QStringList{u"import"_s, file});
            progressLines = int(full.out.count(committedLine));
            fullMs = qMin(fullMs, full.elapsedMs);
            QCOMPARE(full.exitCode, 0);
            QCOMPARE(committedRows(full.out), int(titles.size()));
        }

        int kills = 0;
        int committed = 0;
        for (int round = 0; round < killsPerCommand; ++round) {
            const Kill kill = killMoment(round, fullMs, committedLine, progressLines);
            const ProgramRun run = runProgram(arguments, kill);
            kills += run.killed ? 1 : 0;
            committed = qMax(committed, committedRows(run.out));
            checkHome(home.path(), {}, titles.mid(0, committed));
            checkPictures(home.path(), exportDir.path() + u"/image"_s);
            if (QTest::currentTestFailed()) {
                qWarning("failed after a kill at %d ms or %d progress lines", kill.afterMs, kill.afterLines);
                return;
            }
        }
        const ProgramRun again = runProgram(arguments);
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(committedRows(again.out), int(titles.size()));
        checkHome(home.path(), {}, titles);
        checkPictures(home.path(), exportDir.path() + u"/image"_s);
        qInfo("import: %d kills (full run %lld ms), %lld rows, the most committed before a kill %d, none lost",
              kills, fullMs, qint64(titles.size()), committed);
        QVERIFY(kills >= killsPerCommand / 2);
    }

    // The back office takes a new product's post and makes its listing, but
    // the upload is killed before the answer comes: the next upload finds
    // that listing by the product's title and takes its id; the back office
    // never holds a second listing of the product.
    void uploadKilledMidPost() {
#ifdef VELMORA_CLI_WITHOUT_BROWSER
        QSKIP("this velmora-cli has no browser to sign in to the back office with");
#endif
        const QString home = collectHome_.path();
        const QString seller = QString(sandbox::demoSellerAccount);
        // The sample products and their pictures become the seller's.
        const QString data = home + u"/data/"_s;
        for (const QString& file : {u"product.jpg"_s, u"pic.jpg"_s}) {
            QFile::remove(data + seller + u'/' + file);
            QVERIFY(QFile::copy(data + u"test/"_s + file, data + seller + u'/' + file));
        }
        const QDir samples(home + u"/image/test"_s);
        QDir().mkpath(home + u"/image/"_s + seller);
        for (const QString& name : samples.entryList(QDir::Files)) {
            QFile::remove(home + u"/image/"_s + seller + u'/' + name);
            QVERIFY(QFile::copy(samples.filePath(name), home + u"/image/"_s + seller + u'/' + name));
        }
        QVERIFY(sandbox_->adoptCategoryTree(home));
        const QString title = u"Crash-safe upload"_s;
        const QString productFile = data + seller + u"/product.jpg"_s;
        qint64 id = 0;
        {
            Database prod;
            QVERIFY(openDatabase(prod, productFile, password_));
            id = prod.query(u"select id from prod where name1 like 'Women Summer Floral%'"_s).number(u"id"_s);
            QVERIFY(id > 0);
            QVERIFY(prod.exec(u"update prod set name1=?, pid='' where id=?"_s, {title, id}));
        }
        const auto listingsTitled = [&] {
            int n = 0;
            for (const sandbox::SandboxListing& listing : sandbox_->listings(seller)) {
                for (const auto& [name, value] : listing.fields)
                    n += name == u"subject"_s && value == title;
            }
            return n;
        };
        const auto pidOf = [&] {
            Database prod;
            return openDatabase(prod, productFile, password_) ? productById(prod, id).text(u"pid"_s) : u"?"_s;
        };
        const QStringList arguments{u"--home"_s, home,     u"--account"_s,     seller,
                                    u"--yes"_s,  u"upload"_s, QString::number(id)};

        sandbox_->scriptProductPosts({sandbox::PostAnswer::LateSuccess});
        QProcess process;
        process.start(qEnvironmentVariable("VELMORA_STAGE") + u"/velmora-cli"_s, arguments);
        QVERIFY(process.waitForStarted(10000));
        // Killed as soon as the listing exists, before its answer.
        QTRY_VERIFY_WITH_TIMEOUT(listingsTitled() == 1, 90000);
        process.kill();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(pidOf(), QString());

        const ProgramRun again = runProgram(arguments);
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains(u"产品上传完成！成功1个，失败0个。"_s), qPrintable(again.out));
        QCOMPARE(listingsTitled(), 1);
        QString listed;
        for (const sandbox::SandboxListing& listing : sandbox_->listings(seller)) {
            for (const auto& [name, value] : listing.fields)
                if (name == u"subject"_s && value == title) listed = listing.pid;
        }
        QCOMPARE(pidOf(), listed);
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
