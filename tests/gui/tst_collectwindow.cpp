// The collect window: its site list, its texts and the run it starts, with
// scripted answers against the sandbox.

#include "collect/collectmessages.h"
#include "collect/gui/collectwindow.h"
#include "storage/queries.h"
#include "support/collectfixture.h"

#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Records the order in which a collect run calls the grid hooks, so a test can tell whether the
// product list was refreshed.
class RecordingGrid : public GridHooks {
public:
    QStringList calls;
    void clearFilter() override { calls.append(u"clearFilter"_s); }
    void refreshBasedic() override { calls.append(u"refreshBasedic"_s); }
    void loadData() override { calls.append(u"loadData"_s); }
};

} // namespace

class TestCollectWindow : public QObject {
    Q_OBJECT

private:
    // One fixture serves every test, so data collected earlier stays in the database, and the
    // per-site choices made in one test reach the tests after it.
    test::CollectFixture fx_;
    RecordingGrid grid_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(fx_.setUp());
        fx_.session->grid = &grid_;
    }

    // Runs before each test and clears only the shown messages and the hook calls, so each
    // comparison sees just its own test's output.
    void init() {
        fx_.interaction.shown.clear();
        grid_.calls.clear();
    }

    void showsItsTextsAndSites() {
        CollectWindow window(*fx_.session);
        window.curtitle = u"天猫商城"_s;
        // refre() fills the site list and selects the entry whose text matches curtitle, so
        // curtitle must be set before the call.
        window.refre();
        QCOMPARE(window.windowTitle(), u"采集产品数据"_s);
        QCOMPARE(window.findChild<QLabel*>(u"Label1"_s)->text(), u"选择网站："_s);
        QCOMPARE(window.findChild<QPushButton*>(u"PushButton1"_s)->text(), u"开始采集"_s);
        QCOMPARE(window.findChild<QPushButton*>(u"PushButton2"_s)->text(), u"关闭"_s);
        // The site list has one entry per site definition in the session.
        QCOMPARE(window.website()->count(), int(fx_.session->siteDefs.count()));
        QCOMPARE(window.website()->currentText(), u"天猫商城"_s);
        QCOMPARE(window.website()->currentData().toString(), u"tmall"_s);
        window.urls()->setPlainText(u"https://shop123.tmall.com/search.htm"_s);
        test::saveScreenshot(&window, u"collect"_s);
        // Alibaba.com stands right after the older Alibaba entry.
        const int alibabaCom = window.website()->findData(u"alibabacom"_s);
        QVERIFY(alibabaCom >= 0);
        QCOMPARE(window.website()->itemText(alibabaCom), u"alibaba.com"_s);
        QCOMPARE(window.website()->itemText(alibabaCom - 1), u"阿里巴巴国际站"_s);
    }

    // A Tmall shop group of three list pages through the window.
    void collectsAShopGroup() {
        // The count is taken first because earlier tests may already have saved products.
        const qint64 before = countProducts(fx_.session->prodConn, ProductFilter());
        // The window is created on the heap and held through a QPointer because it is destroyed
        // once its run ends; the QPointer then becomes null instead of dangling.
        QPointer<CollectWindow> window = new CollectWindow(*fx_.session);
        window->curtitle = u"天猫商城"_s;
        window->show();
        window->refre();
        // The last page names no category: its title finds the leaf.
        window->urls()->setPlainText(fx_.url(sandbox::Host::Tmall, u"/category.htm?catId=1"_s) + u'\n' +
                                     fx_.url(sandbox::Host::Tmall, u"/item.htm?id=505"_s));
        QTest::mouseClick(window->startButton(), Qt::LeftButton);
        // The two addresses give ten products, and one of them has its category matched by title
        // alone.
        QCOMPARE(fx_.interaction.shown,
                 QStringList{messages::collectDone +
                             u"\n共保存 10 个产品，其中\n缺少价格：0 个\n缺少类目：0 个\n缺少描述：0 个"
                             u"\n按标题匹配类目：1 个，请在\u201c失败原因\u201d列核对"_s});
        QCOMPARE(countProducts(fx_.session->prodConn, ProductFilter()), before + 10);
        // The message as the window's run shows it.
        QMessageBox box(QMessageBox::Information, u"Velmora"_s, fx_.interaction.shown.constLast(),
                        QMessageBox::Ok);
        box.show();
        test::saveScreenshot(&box, u"collect-summary"_s);
        // After a successful run the grid clears its filter, then refreshes its base data, then
        // reloads, in that order.
        QCOMPARE(grid_.calls, (QStringList{u"clearFilter"_s, u"refreshBasedic"_s, u"loadData"_s}));
        // QTRY_VERIFY keeps the event loop running until the window has been destroyed.
        QTRY_VERIFY(window.isNull()); // closed once the run ended
    }

    void nothingFoundShowsTheWindowAgain() {
        CollectWindow window(*fx_.session);
        window.curtitle = u"淘宝网"_s;
        window.show();
        window.refre();
        // One page has no product links and the second line is not an address at all, so each line
        // fails with its own reason.
        const QString text = fx_.url(sandbox::Host::Taobao, u"/empty.htm"_s) + u"\nnot an address"_s;
        window.urls()->setPlainText(text);
        window.startRun();
        // The addresses that gave nothing, each with its own reason, in the window.
        QCOMPARE(fx_.interaction.shown, QStringList{messages::noProductFound});
        QVERIFY(window.result()->isVisible());
        QCOMPARE(window.result()->toPlainText(),
                 u"以下2个地址没有采集到产品：\n"_s + fx_.url(sandbox::Host::Taobao, u"/empty.htm"_s) +
                     u"\n    页面中没有找到产品链接\nnot an address\n    第2行不是正确的网址，已跳过（请输入单个产品页网址，或者店铺里的列表页网址）"_s);
        // When nothing was saved, the window stays open with the addresses the user typed, and the
        // grid hooks are not called.
        QVERIFY(window.isVisible());
        QCOMPARE(window.urls()->toPlainText(), text);
        QVERIFY(grid_.calls.isEmpty());
    }

    // A mixed run: the good address saved, the window back in front with
    // every failed address and its own reason.
    void mixedRunListsWhatFailed() {
        CollectWindow window(*fx_.session);
        window.curtitle = u"淘宝网"_s;
        window.show();
        window.refre();
        // Ticking "collect again" lets the good item be saved even if an earlier test has already
        // collected it, so the saved count is always 1.
        window.collectAgain()->setChecked(true);
        const QString good = fx_.url(sandbox::Host::Taobao, u"/item.htm?id=31"_s);
        const QString missing = fx_.url(sandbox::Host::Taobao, u"/item.htm?id=1003"_s);
        const QString emptyList = fx_.url(sandbox::Host::Taobao, u"/empty.htm"_s);
        const QString walled = fx_.url(sandbox::Host::Taobao, u"/item.htm?id=9001"_s);
        // The trailing newline leaves an empty last line, and it is not reported as a failure:
        // four bad lines produce four entries.
        window.urls()->setPlainText(good + u'\n' + missing + u"\nshop\n"_s + emptyList + u'\n' + walled + u'\n');
        window.startRun();
        // The summary counts the address blocked by a verification page on its own line, so it
        // reports only the other three as having no products.
        QCOMPARE(fx_.interaction.shown,
                 QStringList{u"产品采集完成\n共保存 1 个产品，其中\n缺少价格：0 个\n缺少类目：0 个\n缺少描述：0 个"
                             u"\n有1个地址被验证页面拦截\n没有采集到产品：3 个地址"_s});
        QVERIFY(window.isVisible());
        QVERIFY(window.result()->isVisible());
        // The failures are listed invalid line first, then empty list, 404 and blocked, which is
        // not the order they were typed in.
        QCOMPARE(window.result()->toPlainText(),
                 u"以下4个地址没有采集到产品：\nshop\n    第3行不是正确的网址，已跳过（请输入单个产品页网址，或者店铺里的列表页网址）\n"_s +
                     emptyList + u"\n    页面中没有找到产品链接\n"_s + missing + u"\n    网址不存在（HTTP 404）\n"_s +
                     walled +
                     u"\n    验证页面拦截：网站要求先通过验证，请勾选\u201c用内置浏览器打开产品页\u201d（命令行加 --browser）后再采集此地址"_s);
        test::saveScreenshot(&window, u"collect-failures"_s);
    }

    // The browser choice (per site) and the data wait outlive the window.
    void choicesAreKept() {
        {
            // The inner scope destroys this window before the next one is built, so anything the
            // second window shows must have been stored somewhere outside it.
            CollectWindow window(*fx_.session);
            window.curtitle = u"淘宝网"_s;
            window.refre();
            QVERIFY(!window.inBrowser()->isChecked());
            // A new window starts with a data wait of 30 until a value has been stored.
            QCOMPARE(window.dataWait()->value(), 30);
            QTest::mouseClick(window.inBrowser(), Qt::LeftButton);
            window.dataWait()->setValue(45);
        }
        CollectWindow window(*fx_.session);
        window.curtitle = u"淘宝网"_s;
        window.refre();
        QVERIFY(window.inBrowser()->isChecked());
        QCOMPARE(window.dataWait()->value(), 45);
        // Another site keeps its own choice.
        window.website()->setCurrentIndex(window.website()->findData(u"ebay"_s));
        QVERIFY(!window.inBrowser()->isChecked());
        window.website()->setCurrentIndex(window.website()->findData(u"taobao"_s));
        QVERIFY(window.inBrowser()->isChecked());
        // The fixture is shared, so the Taobao tick is undone here to keep later tests at the
        // default.
        QTest::mouseClick(window.inBrowser(), Qt::LeftButton); // back as it was for the other tests
    }

    // The same item twice: skipped unless "重新采集" is ticked.
    void collectAgainIsTheSellersChoice() {
        const QString item = fx_.url(sandbox::Host::Taobao, u"/item.htm?id=3"_s);
        QStringList firstMessages; // the run's end message of each collect
        // The first run may save the item or skip it, the second must skip it, and the third, with
        // the box ticked, must save it again.
        for (const bool again : {false, false, true}) {
            QPointer<CollectWindow> window = new CollectWindow(*fx_.session);
            window->curtitle = u"淘宝网"_s;
            window->show();
            window->refre();
            QCOMPARE(window->collectAgain()->text(), u"重新采集账户中已有的产品（默认跳过同一货源的产品）"_s);
            // Unlike the browser choice, "collect again" starts unticked in every new window.
            QVERIFY(!window->collectAgain()->isChecked());
            window->collectAgain()->setChecked(again);
            window->urls()->setPlainText(item);
            // Cleared for each run, so that value(0) is this run's first message.
            fx_.interaction.shown.clear();
            window->startRun();
            QTRY_VERIFY(window.isNull());
            firstMessages.append(fx_.interaction.shown.value(0));
        }
        // The first may have been skipped too, when an earlier test collected the item.
        QVERIFY(firstMessages.at(1).contains(u"已跳过1个账户中已有的产品。"_s));
        QVERIFY(firstMessages.at(2).contains(u"共保存 1 个产品"_s));
        QVERIFY(!firstMessages.at(2).contains(u"已跳过"_s));
    }

    void emptyBoxAsksForAddresses() {
        CollectWindow window(*fx_.session);
        window.show();
        window.refre();
        // An empty address box stops the run with a request for addresses and leaves the window
        // open.
        window.startRun();
        QCOMPARE(fx_.interaction.shown, QStringList{messages::enterAddresses});
        QVERIFY(window.isVisible());
    }

    void aliexpressAsksTheQuestion() {
        CollectWindow window(*fx_.session);
        // The AliExpress entry is selected by the title stored under "t" in its site definition,
        // which is the same text the site list shows.
        window.curtitle = fx_.session->siteDefs.value(u"aliexpress"_s).toDict().text(u"t"_s);
        window.show();
        window.refre();
        window.urls()->setPlainText(u"no address"_s);
        // The queued No answers the picture question that AliExpress runs ask before collecting.
        fx_.interaction.answers.enqueue(Interaction::Answer::No);
        window.startRun();
        QCOMPARE(fx_.interaction.shown, (QStringList{messages::aliexpressPictureQuestion, messages::noProductFound}));
        QCOMPARE(window.result()->toPlainText(),
                 u"以下1个地址没有采集到产品：\nno address\n    第1行不是正确的网址，已跳过（请输入单个产品页网址，或者店铺里的列表页网址）"_s);
        // After the No answer, the session is set to keep the remote pictures, even though no
        // address could be collected.
        QVERIFY(fx_.session->keepRemotePictures);
    }
};

QTEST_MAIN(TestCollectWindow)
#include "tst_collectwindow.moc"
