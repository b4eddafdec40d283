/*
 * Checks that the splash window's timer fires only after setUp, fires exactly once, and that the
 * window takes the picture's size and centres itself on the part of the primary screen above the
 * bottom of the work area, with and without a picture file on disk.
 */
#include "app/gui/splashwindow.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

class TestSplashWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pictureCentredAndTimerFiresOnce_data();
    void pictureCentredAndTimerFiresOnce();
};

void TestSplashWindow::pictureCentredAndTimerFiresOnce_data() {
    QTest::addColumn<bool>("withPicture");
    QTest::newRow("picture") << true;
    QTest::newRow("missing picture") << false;
}

void TestSplashWindow::pictureCentredAndTimerFiresOnce() {
    QFETCH(bool, withPicture);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("init.jpg"));
    if (withPicture) {
        QImage picture(240, 120, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(path));
    }
    SplashWindow splash;
    QSignalSpy fired(&splash, &SplashWindow::timerFired);
    QTest::qWait(30);
    QCOMPARE(fired.count(), 0); // the timer waits for the window to be set up

    splash.setUp(path);

    // The timer must fire within 1 s of setUp; the extra 30 ms wait would catch a second firing.
    QVERIFY(fired.wait(1000));
    QTest::qWait(30);
    QCOMPARE(fired.count(), 1);
    if (withPicture) QCOMPARE(splash.size(), QSize(240, 120));
    // Centred over the screen less the strip below the work area.
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QRect whole = screen->geometry();
    // Spans the full screen width, from the top down to the work area's bottom: on a 1080-pixel
    // screen whose work area ends at row 1039, the height is 1040. Centres may differ by 1 pixel
    // to allow for integer rounding.
    const QRect above(whole.topLeft(),
                      QSize(whole.width(), screen->availableGeometry().bottom() + 1 - whole.top()));
    QVERIFY(qAbs(splash.geometry().center().x() - above.center().x()) <= 1);
    QVERIFY(qAbs(splash.geometry().center().y() - above.center().y()) <= 1);
}

QTEST_MAIN(TestSplashWindow)
#include "tst_splashwindow.moc"
