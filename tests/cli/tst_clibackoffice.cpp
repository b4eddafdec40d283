// velmora-cli login | refresh-freight | refresh-categories against the
// sandbox's back office, with a scripted browser in place of the off-screen
// web view.

#include "backoffice/caterefresh.h"
#include "backoffice/freight.h"
#include "backoffice/login.h"
#include "cli/command.h"
#include "sandbox/sandbox.h"
#include "support/clirun.h"
#include "support/scriptedbrowser.h"
#include "support/stagecopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::cli;
using namespace Qt::StringLiterals;

namespace {

using Run = test::CliRun;

} // namespace

// Drives the velmora-cli entry point against a sandbox back office that is started once in
// initTestCase, inside a temporary home holding a copy of the program folder. QTest runs the
// private slots in declaration order, and the slots share the sandbox and the home folder. For
// example, refresh-categories replaces the shared categories, sellerGetsTheSampleProducts puts
// back the staged data.jpg and gives the seller the sample products, and the upload tests after it
// need those products. Every run goes through runWith, which adds the home folder and a browser
// factory that hands the CLI a ScriptedBrowser in place of a real page view.
class TestCliBackOffice : public QObject {
    Q_OBJECT

private:
    // Deleted with the test object; every run and the sandbox work inside this copy of the program
    // folder.
    QTemporaryDir home_;
    std::unique_ptr<sandbox::Sandbox> box_;
    // Incremented by runWith's factory, once per browser the CLI asks for.
    int browsersMade_ = 0;

    // Arguments come by value, so the prepends do not touch the caller's list. The path is
    // prepended before the flag so the flag ends up first: {"login"} becomes {"--home", path,
    // "login"}.
    Run runWith(QStringList arguments) {
        arguments.prepend(home_.path());
        arguments.prepend(u"--home"_s);
        // Captures this to bump the counter; each browser is built on the Network the CLI passes
        // in.
        const auto makeBrowser = [this](Network& network) -> std::unique_ptr<Browser> {
            ++browsersMade_;
            return std::make_unique<test::ScriptedBrowser>(network);
        };
        return test::runCliWith(arguments, makeBrowser);
    }

private Q_SLOTS:
    // The steps run in this order because the sandbox is built on the copied home and is started
    // before the folder is configured; a failing QVERIFY here stops the whole test case.
    void initTestCase() {
        QVERIFY(test::copyProgramFolder(home_.path()));
        box_ = std::make_unique<sandbox::Sandbox>(home_.path());
        QVERIFY(box_->start());
        QVERIFY(box_->configureProgramFolder(home_.path()));
    }

    void loginLogsInOnce() {
        // Signing everybody out first means the login has to sign in for real, and the count of 1
        // checks it signed in exactly once.
        box_->signOutEverybody();
        Run run = runWith({u"login"_s});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, u"logged in: seller@shop.com\n"_s);
        QCOMPARE(box_->signInCount(), 1);
        // The password went to the login page and nowhere else.
        QVERIFY(!run.out.contains(QString(sandbox::demoSellerPassword)));
        QVERIFY(!run.err.contains(QString(sandbox::demoSellerPassword)));
    }

    void testAccountIsRefused() {
        // The refusal may be written to either stream, so both are joined before the search.
        Run run = runWith({u"--account"_s, u"test"_s, u"refresh-freight"_s});
        QCOMPARE(run.code, 1);
        QVERIFY2(QString(run.out + run.err).contains(QString::fromUtf16(testAccountRefusal)), qPrintable(QString(run.out + run.err)));
    }

    void refreshFreight() {
        Run run = runWith({u"refresh-freight"_s});
        QCOMPARE(run.code, 0);
        // As with the refusal, the done text is accepted on stdout or stderr.
        QVERIFY2(run.out.contains(QString::fromUtf16(updateDoneText)) || run.err.contains(QString::fromUtf16(updateDoneText)),
                 qPrintable(run.out + run.err));
    }

    void refreshCategoriesWantsAnAnswer() {
        Run run = runWith({u"refresh-categories"_s});
        // With neither --yes nor --no the command exits with 2 before it fetches the category
        // page. The request count carries over between runs, so the 1 after the --yes run means
        // that run fetched the page once.
        QCOMPARE(run.code, 2);
        QCOMPARE(box_->requestCount(u"/wsproduct/product_cat_iframe.htm"_s), 0);
        run = runWith({u"--yes"_s, u"refresh-categories"_s});
        QCOMPARE(run.code, 0);
        QCOMPARE(box_->requestCount(u"/wsproduct/product_cat_iframe.htm"_s), 1);
        QCOMPARE(box_->backOfficeLanguage(QString(sandbox::demoSellerAccount)), u"en_US"_s);
    }

    // The sample products become the seller's, the shared data is the
    // shipped one again (refresh-categories above replaced its categories)
    // and the back office offers its categories.
    void sellerGetsTheSampleProducts() {
        // QFile::copy does not overwrite an existing target, so each file is removed first.
        const QString to = home_.path() + u"/data/"_s + QString(sandbox::demoSellerAccount) + u'/';
        for (const QString& file : {u"product.jpg"_s, u"pic.jpg"_s}) {
            QFile::remove(to + file);
            QVERIFY(QFile::copy(home_.path() + u"/data/test/"_s + file, to + file));
        }
        const QString pictures = home_.path() + u"/image/"_s + QString(sandbox::demoSellerAccount) + u'/';
        QDir().mkpath(pictures);
        const QDir samples(home_.path() + u"/image/test"_s);
        for (const QString& name : samples.entryList(QDir::Files))
            QVERIFY(QFile::copy(samples.filePath(name), pictures + name));
        const QString data = home_.path() + u"/data/data.jpg"_s;
        QFile::remove(data);
        // VELMORA_STAGE names the staged build whose data.jpg is the shipped shared data; owner
        // write is added afterwards so later commands can change the restored file.
        QVERIFY(QFile::copy(qEnvironmentVariable("VELMORA_STAGE") + u"/data/data.jpg"_s, data));
        QFile::setPermissions(data, QFile::permissions(data) | QFileDevice::WriteOwner);
        QVERIFY(box_->adoptCategoryTree(home_.path()));
    }

    // Usage mistakes and unanswered prompts exit with 2; an id that parses but names no product is
    // a runtime failure and exits with 1.
    void uploadUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("problem");
        QTest::newRow("nothing chosen") << QStringList{u"--yes"_s, u"upload"_s} << 2 << u"give either --all or product ids"_s;
        QTest::newRow("both") << QStringList{u"--yes"_s, u"upload"_s, u"--all"_s, u"1"_s} << 2 << u"give either --all or product ids"_s;
        QTest::newRow("not an id") << QStringList{u"--yes"_s, u"upload"_s, u"x1"_s} << 2 << u"not a product id: x1"_s;
        QTest::newRow("unknown id") << QStringList{u"--yes"_s, u"upload"_s, u"99999"_s} << 1
                                    << u"velmora-cli: no product 99999 in account seller@shop.com"_s;
        QTest::newRow("unanswered") << QStringList{u"upload"_s, u"--all"_s} << 2
                                    << u"velmora-cli upload: upload asks to confirm the upload: give --yes or --no"_s;
        QTest::newRow("unknown list") << QStringList{u"download"_s, u"selling"_s} << 2 << u"unknown list: selling"_s;
    }
    // Counts the product posts before and after, so a usage error must not send any product to the
    // back office.
    void uploadUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, problem);
        const int posts = int(box_->productPosts().size());
        Run run = runWith(arguments);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.contains(problem), qPrintable(run.err));
        QCOMPARE(int(box_->productPosts().size()), posts);
    }

    // Finds the dress by its title and takes the first tab-separated column of its line as the id;
    // if several lines match, the last one wins.
    void uploadDownloadAndRefresh() {
        // The dress: the first sample product.
        Run list = runWith({u"products"_s});
        QCOMPARE(list.code, 0);
        QString dress;
        for (const QString& line : list.out.split(u'\n')) {
            if (line.contains(u"Women Summer Floral"_s)) dress = line.section(u'\t', 0, 0);
        }
        QVERIFY(!dress.isEmpty());

        Run run = runWith({u"--yes"_s, u"upload"_s, dress});
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        // The prompt is echoed with the answer [yes] taken from --yes, followed by a summary of 1
        // success and 0 failures.
        QVERIFY2(run.out.contains(u"确定要上传1个产品吗？ [yes]\n产品上传完成！成功1个，失败0个。\n"_s), qPrintable(run.out));

        // No terminal, no code: refused with a clear message, the product failed.
        box_->scriptProductPosts({sandbox::PostAnswer::AskCode});
        run = runWith({u"--yes"_s, u"upload"_s, dress});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(u"velmora-cli: a verification code cannot be asked on the command line: "_s +
                                  box_->baseUrl(sandbox::Host::BackOffice) + u"/checkcode.htm"_s),
                 qPrintable(run.err));
        QVERIFY2(run.out.contains(u"产品上传完成！成功0个，失败1个。请用 velmora-cli failures 查看上传失败的原因。"_s), qPrintable(run.out));

        // At a terminal the code is read from the input.
        box_->scriptProductPosts({sandbox::PostAnswer::AskCode});
        // The typed input has an empty line before the code, and the post must still carry x7k2 as
        // imagePassword.
        QString typed = u"\nx7k2\n"_s;
        QTextStream in(&typed);
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // Calls runCli directly instead of runWith so that the input stream can be passed; this
        // factory does not bump browsersMade_.
        const int code = runCli({u"--home"_s, home_.path(), u"--yes"_s, u"upload"_s, dress}, outStream, errStream, false,
                                [](Network& network) -> std::unique_ptr<Browser> {
                                    return std::make_unique<test::ScriptedBrowser>(network);
                                },
                                &in);
        outStream.flush();
        QCOMPARE(code, 0);
        QCOMPARE(box_->productPosts().constLast().value(u"imagePassword"_s), u"x7k2"_s);

        // The store's staff downloads the listings; the seller refreshes.
        run = runWith({u"--account"_s, QString(sandbox::demoStaffAccount), u"download"_s, u"onSelling"_s, u"offline"_s});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, u"产品下载完成\ndownloaded: 4\n产品下载完成\ndownloaded: 1\n"_s);
        // The auditing list cannot be downloaded, so the run exits with 1 after printing that
        // message on stdout.
        run = runWith({u"download"_s, u"auditing"_s});
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, u"不能下载审核中的产品\n"_s);
        run = runWith({u"refresh-status"_s});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, u"更新完成！\n"_s);
    }
};

QTEST_GUILESS_MAIN(TestCliBackOffice)
#include "tst_clibackoffice.moc"
