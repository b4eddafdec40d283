// The main window's "检查产品" button: the ticked products' check in the
// report window.

#include "appfixture.h"
#include "backoffice/gui/checkreportwindow.h"
#include "common/gui/twips.h"
#include "app/gui/mainwindow.h"
#include "support/screenshot.h"

#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestCheckButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checksTheTickedProducts() {
        test::AppFixture app;
        QVERIFY(app.ready());
        MainWindow window(app.session);
        QVERIFY(window.load());
        QToolButton* button = window.checkButton();
        QVERIFY(button);
        QCOMPARE(button->text(), u"检查产品"_s);
        // After the buttons the configuration lists, which stay as they are.
        QVERIFY(!window.topButtons().contains(button));
        QCOMPARE(button->geometry(), QRect(twipsToPixels(double(window.topButtons().size()) * 1100), 0,
                                           twipsToPixels(1100), twipsToPixels(950)));

        button->click();
        QCOMPARE(app.interaction.shown, QStringList{u"请选择要检查的产品"_s});
        QVERIFY(!window.findChild<CheckReportWindow*>());

        app.session.selIdDic.set(u"1"_s, u"1"_s);
        app.session.selIdDic.set(u"2"_s, u"1"_s);
        button->click();
        auto* report = window.findChild<CheckReportWindow*>();
        QVERIFY(report);
        QVERIFY(report->isVisible());
        QCOMPARE(report->summary(), u"检查了2个产品，全部通过检查。双击一行可打开产品编辑窗口。"_s);
        QCOMPARE(report->list()->topLevelItemCount(), 2);
        QVERIFY(!window.isBusy());
        test::saveScreenshot(&window, u"check-button"_s);
        test::saveScreenshot(report, u"check-report-samples"_s);
    }
};

QTEST_MAIN(TestCheckButton)
#include "tst_checkbutton.moc"
