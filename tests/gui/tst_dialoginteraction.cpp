#include "common/gui/dialoginteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

struct SeenBox {
    QString text;
    bool staysOnTop = false;
    QWidget* parent = nullptr;
};

// Answers the next message box with OK and notes what it was like.
void answerNextBox(SeenBox& seen) {
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen.text = box->text();
        seen.staysOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

class TestDialogInteraction : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The start-up's messages come while only the splash, which stays on
    // top, is on screen: they must not open behind it.
    void messageOverAStayOnTopWindowStaysOnTop_data() {
        QTest::addColumn<bool>("parentOnTop");
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<bool>("expected");
        QTest::newRow("over the splash") << true << true << true;
        QTest::newRow("no window behind") << false << false << true;
        QTest::newRow("over an ordinary window") << false << true << false;
    }
    void messageOverAStayOnTopWindowStaysOnTop() {
        QFETCH(bool, parentOnTop);
        QFETCH(bool, withParent);
        QFETCH(bool, expected);
        QWidget behind(nullptr, parentOnTop
                                    ? Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                    : Qt::Window);
        behind.resize(200, 100);
        if (withParent) {
            behind.show();
            QVERIFY(QTest::qWaitForWindowExposed(&behind));
        }
        DialogInteraction interaction(withParent ? &behind : nullptr);
        SeenBox seen;
        answerNextBox(seen);
        interaction.message(u"服务器正忙，连接失败，请重新启动软件。"_s);
        QCOMPARE(seen.text, u"服务器正忙，连接失败，请重新启动软件。"_s);
        QCOMPARE(seen.staysOnTop, expected);
    }

    // A message of the editor goes over the editor and gives it back, not
    // over the main window, which would come to the front with it.
    void messageGoesOverTheWindowThatAsked() {
        QWidget main;
        main.resize(400, 300);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget editor(&main, Qt::Window);
        editor.resize(300, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QApplication::setActiveWindow(&editor); // the seller clicked into it
        QCOMPARE(QApplication::activeWindow(), &editor);
        DialogInteraction interaction(&main);

        SeenBox seen;
        answerNextBox(seen);
        interaction.message(u"填写内容有误，请检查红色字体部分，重新填写正确。"_s);

        QCOMPARE(seen.text, u"填写内容有误，请检查红色字体部分，重新填写正确。"_s);
        QCOMPARE(seen.parent, &editor);

        // A message while the main window is in front goes over it.
        editor.hide();
        QApplication::setActiveWindow(&main);
        answerNextBox(seen);
        interaction.message(u"产品保存成功"_s);
        QCOMPARE(seen.parent, &main);
    }

    // The collect window owns the messages of its run: they go over it even
    // while the main window is the active one, and it comes back to the front.
    void ownerWindowTakesTheMessages() {
        QWidget main;
        main.resize(400, 300);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget collect(&main, Qt::Window);
        collect.resize(300, 200);
        collect.show();
        QVERIFY(QTest::qWaitForWindowExposed(&collect));
        QApplication::setActiveWindow(&main);
        DialogInteraction interaction(&main);
        interaction.setOwner(&collect);

        SeenBox seen;
        answerNextBox(seen);
        interaction.message(u"产品采集完成"_s);
        QCOMPARE(seen.parent, &collect);

        // Hidden, it has no say.
        collect.hide();
        answerNextBox(seen);
        interaction.message(u"产品采集完成"_s);
        QCOMPARE(seen.parent, &main);
    }

    // The window the seller clicked in started the command: its message goes
    // over it though the window manager has not made it active yet (a window
    // shown again after a run), and never over the progress of a run.
    void messageBelongsToTheWindowClickedIn() {
        QWidget main;
        main.resize(400, 300);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        DialogInteraction interaction(&main);
        QWidget collect(&main, Qt::Window);
        auto* start = new QPushButton(u"开始采集"_s, &collect);
        collect.show();
        QVERIFY(QTest::qWaitForWindowExposed(&collect));
        QWidget progress(&main, Qt::Window | Qt::WindowDoesNotAcceptFocus);
        progress.show();
        QTest::mouseClick(start, Qt::LeftButton);
        QTest::mouseClick(&progress, Qt::LeftButton); // "停止"
        QApplication::setActiveWindow(&main);

        SeenBox seen;
        answerNextBox(seen);
        interaction.message(u"以下1个地址没有采集到产品："_s);
        QCOMPARE(seen.parent, &collect);

        // Once it is closed, the message goes where the seller is.
        collect.close();
        answerNextBox(seen);
        interaction.message(u"产品采集完成"_s);
        QCOMPARE(seen.parent, &main);
    }

    // Without a program for web addresses the seller is told why nothing opens.
    // Without a program for web addresses the seller is told why nothing opens.
    void noWebBrowserIsTold() {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QByteArray());
        QWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        DialogInteraction interaction(&main);
        SeenBox seen;
        answerNextBox(seen);
        interaction.openExternal(u"http://127.0.0.1:9/wsproduct/manageproduct/manageProductList.htm"_s);
        qputenv("PATH", path);
        QCOMPARE(seen.text, u"没有找到可以打开网页的浏览器，请安装浏览器或设置默认浏览器后重试。网址：\n"
                            "http://127.0.0.1:9/wsproduct/manageproduct/manageProductList.htm"_s);
    }
};

QTEST_MAIN(TestDialogInteraction)
#include "tst_dialoginteraction.moc"
