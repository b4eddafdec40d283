#include "common/gui/dialoginteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

struct SeenBox {
    QString text;
    bool staysOnTop = false;
};

// Answers the next message box with OK and notes what it was like.
void answerNextBox(SeenBox& seen) {
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen.text = box->text();
        seen.staysOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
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
        QWidget behind(nullptr, parentOnTop ? Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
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
};

QTEST_MAIN(TestDialogInteraction)
#include "tst_dialoginteraction.moc"
