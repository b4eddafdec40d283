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

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::cli;
using namespace Qt::StringLiterals;

namespace {

using Run = test::CliRun;

} // namespace

class TestCliBackOffice : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    std::unique_ptr<sandbox::Sandbox> box_;
    int browsersMade_ = 0;

    Run runWith(QStringList arguments) {
        arguments.prepend(home_.path());
        arguments.prepend(u"--home"_s);
        const auto makeBrowser = [this](Network& network) -> std::unique_ptr<Browser> {
            ++browsersMade_;
            return std::make_unique<test::ScriptedBrowser>(network);
        };
        return test::runCliWith(arguments, makeBrowser);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test::copyProgramFolder(home_.path()));
        box_ = std::make_unique<sandbox::Sandbox>(home_.path());
        QVERIFY(box_->start());
        QVERIFY(box_->configureProgramFolder(home_.path()));
    }

    void loginLogsInOnce() {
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
        Run run = runWith({u"--account"_s, u"test"_s, u"refresh-freight"_s});
        QCOMPARE(run.code, 1);
        QVERIFY2(QString(run.out + run.err).contains(QString::fromUtf16(testAccountRefusal)), qPrintable(QString(run.out + run.err)));
    }

    void refreshFreight() {
        Run run = runWith({u"refresh-freight"_s});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains(QString::fromUtf16(updateDoneText)) || run.err.contains(QString::fromUtf16(updateDoneText)),
                 qPrintable(run.out + run.err));
    }

    void refreshCategoriesWantsAnAnswer() {
        Run run = runWith({u"refresh-categories"_s});
        QCOMPARE(run.code, 1);
        QCOMPARE(box_->requestCount(u"/wsproduct/product_cat_iframe.htm"_s), 0);
        run = runWith({u"--yes"_s, u"refresh-categories"_s});
        QCOMPARE(run.code, 0);
        QCOMPARE(box_->requestCount(u"/wsproduct/product_cat_iframe.htm"_s), 1);
        QCOMPARE(box_->backOfficeLanguage(QString(sandbox::demoSellerAccount)), u"en_US"_s);
    }
};

QTEST_GUILESS_MAIN(TestCliBackOffice)
#include "tst_clibackoffice.moc"
