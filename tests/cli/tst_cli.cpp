// The command line's contract: help, usage errors and exit codes, questions
// answered by --yes/--no, and the progress it draws.

#include "cli/cliinteraction.h"
#include "cli/command.h"
#include "cli/sessioncommand.h"
#include "cli/terminalprogress.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "startup/settings.h"
#include "storage/files.h"
#include "support/clirun.h"
#include "support/smalldisk.h"
#include "support/stagecopy.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::cli;
using namespace Qt::StringLiterals;

namespace {

using Run = test::CliRun;

// Runs the command line in-process and returns its exit code and its two outputs.
Run runWith(const QStringList& arguments) {
    return test::runCliWith(arguments);
}

// Asks one question through the command's interaction and reports the answer.
class AskingCommand : public SessionCommand {
public:
    QString name() const override { return u"ask"_s; }
    QString description() const override { return u"Asks one question."_s; }
    // Holds what the question returned. It starts as Ok, which no row expects, so a question that
    // was never asked fails the comparison.
    Interaction::Answer answer = Interaction::Answer::Ok;

protected:
    bool needsConfiguration() const override { return false; }
    // Asks, then draws a two-step progress before returning Done. In the unanswered row, execute
    // still exits 1 and the answer comes back as No.
    int runWithSession(CliContext&, CommandContext& command, const QCommandLineParser&) override {
        answer = command.interaction.question(u"确定要上传吗？"_s, Interaction::Buttons::YesNo);
        command.progress.showProgress(u"正在上传"_s, 2, 0);
        command.progress.stepProgress(keepAlivePause);
        command.progress.stepProgress(keepAlivePause);
        command.progress.hideProgress();
        return Done;
    }
};

} // namespace

// home_ is copied once, in initTestCase, and shared by every test. Tests that alter products,
// indexes or rows work in their own QTemporaryDir instead.
class TestCli : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;

private Q_SLOTS:
    void initTestCase() { QVERIFY(test::copyProgramFolder(home_.path())); }

    // Each command from allCommands must appear in the general help, indented by two spaces.
    void helpListsEveryCommand() {
        const Run run = runWith({u"--help"_s});
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.startsWith(u"usage: velmora-cli [--home DIR] [--account NAME] [--yes|--no] COMMAND"_s));
        for (const auto& command : allCommands())
            QVERIFY2(run.out.contains(u"  "_s + command->name()), qPrintable(command->name()));
        const Run products = runWith({u"products"_s, u"--help"_s});
        QCOMPARE(products.code, 0);
        QVERIFY(products.out.startsWith(u"usage: velmora-cli [global options] products [options] [ACCOUNT] [PAGE]"_s));
    }

    // Each row's arguments follow --home. Every row must exit 2 and print the usage line along
    // with the problem.
    void wrongUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no command") << QStringList{} << u"no command given"_s;
        QTest::newRow("unknown option") << QStringList{u"--colour"_s, u"accounts"_s} << u"unknown option --colour"_s;
        QTest::newRow("unknown command") << QStringList{u"fly"_s} << u"unknown command fly"_s;
        QTest::newRow("home without value") << QStringList{u"--home"_s} << u"--home needs a value"_s;
        QTest::newRow("yes and no") << QStringList{u"--yes"_s, u"--no"_s, u"accounts"_s}
                                    << u"--yes and --no together"_s;
        // This wording comes from the command's own option parser, unlike "unknown option
        // --colour", which comes from the global options.
        QTest::newRow("command option") << QStringList{u"accounts"_s, u"--all"_s} << u"Unknown option 'all'."_s;
        QTest::newRow("page not a number") << QStringList{u"products"_s, u"test"_s, u"abc"_s}
                                           << u"not a page number: abc"_s;
        QTest::newRow("page not whole") << QStringList{u"products"_s, u"test"_s, u"1.5"_s}
                                        << u"not a page number: 1.5"_s;
        QTest::newRow("page zero") << QStringList{u"products"_s, u"test"_s, u"0"_s} << u"not a page number: 0"_s;
        QTest::newRow("search among twins") << QStringList{u"products"_s, u"--twins"_s, u"--search"_s, u"x"_s}
                                            << u"--twins and --search cannot be combined"_s;
        QTest::newRow("search without text") << QStringList{u"products"_s, u"--search"_s}
                                             << u"Missing value after '--search'."_s;
    }
    void wrongUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        const Run run = runWith(QStringList{u"--home"_s, home_.path()} + arguments);
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(problem), qPrintable(run.err));
        QVERIFY(run.err.contains(u"usage: velmora-cli"_s));
    }

    // The output is two head lines, the summary and the column header, then one line per product:
    // 2 + 5 newlines.
    void listsProducts() {
        const Run run = runWith({u"--home"_s, home_.path(), u"products"_s, u"test"_s});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.startsWith(u"account test: 5 products, page 1 of 1\n"_s), qPrintable(run.out));
        QCOMPARE(run.out.count(u'\n'), 2 + 5);
    }

    // The grid's title search for scripts: the products whose title holds
    // the text (whatever its case), newest first; a search that finds
    // nothing exits 1.
    void searchesTitles_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("head");
        QTest::addColumn<int>("found");
        QTest::newRow("part of one title") << u"Pearl Drop"_s << 0
                                           << u"account test: 1 products whose title holds \"Pearl Drop\", page 1 of 1"_s << 1;
        QTest::newRow("other case, several titles")
            << u"women"_s << 0 << u"account test: 3 products whose title holds \"women\", page 1 of 1"_s << 3;
        QTest::newRow("no title holds it") << u"zzz-not-there"_s << 1
                                           << u"account test: 0 products whose title holds \"zzz-not-there\", page 1 of 1"_s << 0;
    }
    // lines.mid(2) skips the two head lines. Field 1 of each tab-separated line is the title,
    // matching the header "id\ttitle…".
    void searchesTitles() {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(QString, head);
        QFETCH(int, found);
        const Run run = runWith({u"--home"_s, home_.path(), u"products"_s, u"--search"_s, text, u"test"_s});
        QCOMPARE(run.code, code);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), head);
        QCOMPARE(lines.size(), 2 + found);
        for (const QString& line : lines.mid(2))
            QVERIFY2(line.section(u'\t', 1, 1).contains(text, Qt::CaseInsensitive), qPrintable(line));
    }

    // A product file from before the grid's indexes gets them on its first
    // open, and the command says so on its error output; later runs are silent.
    void firstOpenOfAnOldFileShowsTheIndexes() {
        // Runs in its own copy because it drops the indexes.
        QTemporaryDir home;
        QVERIFY(test::copyProgramFolder(home.path()));
        {
            Database prod;
            QVERIFY(openDatabase(prod, home.filePath(u"data/test/product.jpg"_s), Settings().value(Settings::databasePassword)));
            for (const char* name : {"prod_title", "prod_cate", "prod_group1", "prod_checkstatus", "prod_uploadstatus"})
                QVERIFY(prod.exec(u"drop index "_s + QLatin1StringView(name)));
        }
        const Run first = runWith({u"--home"_s, home.path(), u"products"_s, u"test"_s});
        QCOMPARE(first.code, 0);
        // The index build reports on the error output, starting at (0/5) and reaching 5/5.
        QVERIFY2(first.err.startsWith(u"正在建立产品索引，请稍候… (0/5)\n"_s), qPrintable(first.err));
        QVERIFY2(first.err.contains(u"正在建立产品索引，请稍候… 5/5\n"_s), qPrintable(first.err));
        QVERIFY(first.out.startsWith(u"account test: 5 products, page 1 of 1\n"_s));

        const Run again = runWith({u"--home"_s, home.path(), u"products"_s, u"test"_s});
        QCOMPARE(again.code, 0);
        // A silent second run shows the indexes were kept in the file.
        QCOMPARE(again.err, QString());
    }

    // Products of one source item under two address forms, listed as a group;
    // an account without such products is told so and the command fails.
    void listsTwins() {
        QTemporaryDir home;
        QVERIFY(test::copyProgramFolder(home.path()));
        QList<qint64> ids; // the oldest and the newest product
        {
            Database prod;
            QVERIFY(openDatabase(prod, home.filePath(u"data/test/product.jpg"_s), Settings().value(Settings::databasePassword)));
            // Takes the oldest and the newest id, then gives both the same item number under two
            // address forms, one with an extra query parameter.
            ids = {prod.query(u"select min(id) as n from prod"_s).number(u"n"_s),
                   prod.query(u"select max(id) as n from prod"_s).number(u"n"_s)};
            QVERIFY(ids.at(0) < ids.at(1));
            QVERIFY(prod.exec(u"update prod set url=? where id=?"_s, {u"https://item.taobao.com/item.htm?id=42"_s, ids.at(0)}));
            QVERIFY(prod.exec(u"update prod set url=? where id=?"_s, {u"https://detail.tmall.com/item.htm?id=42&spm=x"_s, ids.at(1)}));
        }
        const Run run = runWith({u"--home"_s, home.path(), u"products"_s, u"--twins"_s, u"test"_s});
        QCOMPARE(run.code, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // Four lines: the summary, a header with an added group column, and the two twins.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), u"account test: 2 products with a twin, page 1 of 1"_s);
        QCOMPARE(lines.at(1), u"id\ttitle\tcate\tuploadstatus\tcheckstatus\terr\tgroup"_s);
        // Newest first: the max id comes before the min id, and both end in group 1.
        QVERIFY(lines.at(2).startsWith(QString::number(ids.at(1)) + u'\t') && lines.at(2).endsWith(u"\t1"_s));
        QVERIFY(lines.at(3).startsWith(QString::number(ids.at(0)) + u'\t') && lines.at(3).endsWith(u"\t1"_s));

        // The shared home_ has no twins, so the listing says so and exits 1.
        const Run none = runWith({u"--home"_s, home_.path(), u"products"_s, u"--twins"_s, u"test"_s});
        QCOMPARE(none.code, 1);
        QCOMPARE(none.out, u"没有发现重复的产品。\n"_s);

        const Run both = runWith({u"--home"_s, home_.path(), u"products"_s, u"--twins"_s, u"--failed"_s});
        QCOMPARE(both.code, 2);
        QVERIFY(both.err.contains(u"--twins and --failed cannot be combined"_s));
    }

    // A page far past the end is an empty page, not page 1 again.
    void pagePastTheEndIsEmpty() {
        // A page past the end prints the summary and the header with no rows, and still exits 0.
        const Run run = runWith({u"--home"_s, home_.path(), u"products"_s, u"test"_s, u"307445734561825862"_s});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, u"account test: 5 products, page 307445734561825862 of 1\n"
                          "id\ttitle\tcate\tuploadstatus\tcheckstatus\terr\n"_s);
    }

    // A list with nothing in it is one empty page, not "page 1 of 0".
    void emptyListIsOnePage() {
        QTemporaryDir home;
        QVERIFY(test::copyProgramFolder(home.path()));
        {
            Database prod;
            QVERIFY(openDatabase(prod, home.filePath(u"data/test/product.jpg"_s),
                                 Settings().value(Settings::databasePassword)));
            // Removes every product, so the list is empty.
            QVERIFY(prod.exec(u"delete from prod"_s));
        }
        const Run run = runWith({u"--home"_s, home.path(), u"products"_s, u"test"_s});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.startsWith(u"account test: 0 products, page 1 of 1\n"_s), qPrintable(run.out));
    }

    // A negative number is a value, never an option: the command reads it
    // and goes on to its own checks.
    void negativeNumberIsAValue() {
        // Product 99999 does not exist, so the command fails. The test only checks that the
        // failure is "no product 99999" and not a parser error about -5.
        const Run run = runWith({u"--home"_s, home_.path(), u"--no"_s, u"batch"_s, u"weight"_s, u"set"_s, u"-5"_s,
                                 u"99999"_s});
        QVERIFY2(!run.err.contains(u"Unknown option"_s), qPrintable(run.err));
        QVERIFY2(run.err.contains(u"no product 99999"_s), qPrintable(run.err));
    }

    // Export and import through the same core functions as the function bar.
    void exportThenImport() {
        QTemporaryDir target;
        // With neither --all nor ids, export is a usage error.
        const Run usage = runWith({u"--home"_s, home_.path(), u"export"_s, target.path()});
        QCOMPARE(usage.code, 2);
        QVERIFY(usage.err.contains(u"give --all or product ids, not both"_s));

        const Run exported = runWith({u"--home"_s, home_.path(), u"export"_s, target.path(), u"--all"_s});
        QCOMPARE(exported.code, 0);
        QCOMPARE(exported.out, u"成功导出5个产品\n"_s);
        QVERIFY(QFileInfo::exists(target.filePath(u"product.csv"_s)));

        const Run imported =
            runWith({u"--home"_s, home_.path(), u"import"_s, target.filePath(u"product.csv"_s)});
        QCOMPARE(imported.code, 0);
        // Import reports the committed rows before the success message, and the list that follows
        // still shows 5 products.
        QVERIFY2(imported.out.startsWith(u"committed 5 of 5 rows\n成功导入5个产品"_s), qPrintable(imported.out));
        // Exported from this account: updated in place, no duplicates.
        const Run listed = runWith({u"--home"_s, home_.path(), u"products"_s, u"test"_s});
        QVERIFY(listed.out.startsWith(u"account test: 5 products"_s));

        const Run missing = runWith({u"--home"_s, home_.path(), u"import"_s, target.filePath(u"none.csv"_s)});
        // A missing file exits 1, with the message on the error output and nothing on the standard
        // output.
        QCOMPARE(missing.code, 1);
        // A failure goes to the error output.
        QVERIFY2(missing.err.endsWith(u"\n所选文件不存在，没有导入任何产品\n"_s), qPrintable(missing.err)); // after the progress line
        QCOMPARE(missing.out, QString());
    }

    // Export onto a full disk: exit 1, the file named with the reason, and
    // the counts say what is in the folder: no torn row, no cut picture.
    void exportOntoAFullDisk_data() {
        QTest::addColumn<int>("room");
        QTest::newRow("nothing fits") << 0;
        QTest::newRow("the rows do not fit") << 1;
        QTest::newRow("the rows fit, not every picture") << 2;
    }
    void exportOntoAFullDisk() {
        QFETCH(int, room);
        QTemporaryDir reference;
        QCOMPARE(runWith({u"--home"_s, home_.path(), u"export"_s, reference.path(), u"--all"_s}).code, 0);
        // Rounds a file size up to whole 4096-byte blocks. For example, 5000 bytes gives (5000 +
        // 4095) / 4096 = 2.
        const auto pages = [](const QString& path) { return (QFileInfo(path).size() + 4095) / 4096; };
        const qint64 schema = pages(reference.filePath(u"schema.ini"_s));
        // The empty product.csv in the data folder serves as the header-only file. The room 1 case
        // below compares the written file with it byte for byte.
        const qint64 header = pages(home_.path() + u"/data/product.csv"_s);
        const qint64 rows = pages(reference.filePath(u"product.csv"_s));
        QVERIFY(rows > header);
        const QStringList pictures = QDir(reference.filePath(u"image"_s)).entryList(QDir::Files);
        QVERIFY(pictures.size() > 1);

        QTemporaryDir parent;
        const QString target = parent.filePath(u"full"_s);
        // Sizes the disk in kilobytes, 4 per block. Room 0 is 64 KB, then filled. Room 1 fits the
        // schema and the header only. Room 2 fits the schema and the rows plus 8 KB, so some
        // pictures cannot fit. For example, a schema of 1 block and rows of 3 give 4*(1+3)+8 = 24
        // KB.
        const qint64 kilobytes = room == 0 ? 64 : room == 1 ? 4 * (schema + header) : 4 * (schema + rows) + 8;
        const test::SmallDisk disk(target, int(kilobytes));
        // Without a mounted small disk the case cannot run, so it is skipped with the reason.
        if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
        if (room == 0) disk.fill();
        const Run run = runWith({u"--home"_s, home_.path(), u"export"_s, target, u"--all"_s});
        QCOMPARE(run.code, 1);
        // A failed export is told on the error output, after the progress lines.
        QCOMPARE(run.out, QString());
        QStringList lines = run.err.split(u'\n');
        // Drops the progress lines so that only the failure report is compared.
        lines.removeIf([](const QString& line) { return line.startsWith(u"正在导出产品数据"_s); });
        const QString told = lines.join(u'\n');
        const QString csv = target + u"/product.csv"_s;
        if (room == 0) {
            QCOMPARE(told, u"导出失败：无法写入"_s + csv + u"：磁盘空间不足\n"_s);
            return;
        }
        if (room == 1) {
            QVERIFY2(told.startsWith(u"导出未完成：无法写入"_s + csv +
                                        u"：磁盘空间不足\r\n已导出0个产品，5个产品未导出。"_s),
                     qPrintable(told));
            QFile written(csv), empty(home_.path() + u"/data/product.csv"_s);
            QVERIFY(written.open(QIODevice::ReadOnly) && empty.open(QIODevice::ReadOnly));
            // The file holds exactly the header, so no partial row was left behind.
            QCOMPARE(written.readAll(), empty.readAll());
            return;
        }
        QVERIFY2(told.startsWith(u"已导出5个产品，有"_s), qPrintable(told));
        int failed = 0;
        // Each picture is either named in the report as unwritten and absent from the folder, or
        // present and identical to the reference copy.
        for (const QString& name : pictures) {
            const QString copy = target + u"/image/"_s + name;
            if (told.contains(u"\r\n"_s + name + u"：无法写入"_s + copy + u"：磁盘空间不足"_s)) {
                ++failed;
                QVERIFY2(!QFileInfo::exists(copy), qPrintable(name));
                continue;
            }
            QFile in(reference.filePath(u"image/"_s + name)), out(copy);
            QVERIFY2(in.open(QIODevice::ReadOnly) && out.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(out.readAll(), in.readAll());
        }
        // At least one picture must have failed, and the opening line must give that same count.
        QVERIFY(failed > 0);
        QVERIFY2(
            told.startsWith(u"已导出5个产品，有"_s + QString::number(failed) + u"张图片无法写入：\r\n"_s),
            qPrintable(told));
    }

    // An unknown account is a run failure, exit 1, with one line on the error output.
    void unknownAccountFails() {
        const Run run = runWith({u"--home"_s, home_.path(), u"--account"_s, u"nobody"_s, u"products"_s});
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err, u"velmora-cli: no account named nobody\n"_s);
    }

    void questionAnswers_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("answer");
        QTest::newRow("--yes") << QStringList{u"--yes"_s} << 0 << int(Interaction::Answer::Yes);
        QTest::newRow("--no") << QStringList{u"--no"_s} << 0 << int(Interaction::Answer::No);
        QTest::newRow("unanswered") << QStringList{} << 1 << int(Interaction::Answer::No);
    }
    void questionAnswers() {
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(int, answer);
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        // The options start with yes unset, which is the unanswered case. A row with an option
        // sets yes to true for --yes and false for --no.
        CliContext cx{out, err, {home_.path(), QString(), std::nullopt}, false, {}, nullptr, {}};
        if (!options.isEmpty()) cx.options.yes = options.first() == u"--yes"_s;
        AskingCommand command;
        QCOMPARE(command.execute(cx, {}), code);
        QCOMPARE(int(command.answer), answer);
        out.flush();
        err.flush();
        // An unanswered question is reported on the error output with its text. An answered one is
        // printed on the standard output.
        if (code == 1)
            QVERIFY(errText.contains(u"velmora-cli: a question needs --yes or --no: 确定要上传吗？"_s));
        else
            QVERIFY(outText.startsWith(u"确定要上传吗？"_s));
    }

    void plainProgressLines() {
        QString text;
        QTextStream stream(&text);
        // false selects plain lines instead of a bar redrawn in place.
        TerminalProgress progress(stream, false);
        progress.showProgress(u"正在采集"_s, 20, 0);
        progress.setProgressText(u"正在下载图片，请稍候…"_s);
        for (int i = 0; i < 20; ++i)
            progress.stepProgress(keepAlivePause);
        progress.hideProgress();
        stream.flush();
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        // The title, the text, then a line at the first step and at each tenth of the run.
        QCOMPARE(lines.size(), 2 + 11);
        QCOMPARE(lines.at(0), u"正在采集 (0/20)"_s);
        QCOMPARE(lines.at(1), u"  正在下载图片，请稍候…"_s);
        QCOMPARE(lines.at(2), u"正在采集 1/20"_s);
        QCOMPARE(lines.last(), u"正在采集 20/20"_s);
        QVERIFY(!progress.isRunning());
    }

    void terminalBar() {
        QString text;
        QTextStream stream(&text);
        // true draws a 30-character bar redrawn with "\r". Each drawing ends in "\x1b[K", and only
        // hideProgress ends the line.
        TerminalProgress progress(stream, true);
        progress.showProgress(u"正在导出"_s, 4, 0);
        for (int i = 0; i < 4; ++i)
            progress.stepProgress(keepAlivePause);
        progress.hideProgress();
        stream.flush();
        // Redrawn in place; the last drawing is the full bar.
        QVERIFY(text.startsWith(u"\r.............................. 0/4 正在导出"_s));
        QVERIFY(text.endsWith(u"\r############################## 4/4 正在导出\x1b[K\n"_s));
        QCOMPARE(text.count(u'\n'), 1);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
