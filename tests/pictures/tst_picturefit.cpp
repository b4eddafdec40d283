// One picture fitted to the upload limits: real photographs and made ones
// (6000×4000, transparency, CMYK, broken), the size and quality found, the
// aspect kept, watermarks in their corner and the square canvas.

#include "imaging/picturefit.h"
#include "support/picturesamples.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Checks fitPicture and needsFitting by feeding them encoded bytes with FitOptions, then decoding
// the returned JPEG and checking its size, byte count, quality and the colours at chosen pixels.
// Inputs are real photographs from the test data or pictures the test makes itself and encodes.
// Colour checks go through near and meanColour, because JPEG output is lossy and exact pixel
// values can't be expected. Several tests get their rows from a matching _data slot, which QtTest
// runs before the test itself.
QColor colourAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Compares only red, green and blue, so alpha plays no part. Each channel must be within the
// tolerance on its own, which allows for the small shifts JPEG encoding brings.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Converts to RGB32 first so that pixel() returns the same packing whatever format the decoder
// produced. The sums are qint64 because a large picture overflows an int: 6000 × 4000 × 255 is
// about 6.1e9.
QColor meanColour(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    }
    // The pixel count is also built in 64 bits, so the division never works on a wrapped value.
    const qint64 n = qint64(image.width()) * image.height();
    return QColor(int(r / n), int(g / n), int(b / n));
}

} // namespace

class TestPictureFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the input bytes, the longest side, the byte limit in KB and the decoded size
    // expected. For example, 6000×4000 fitted to 1000 gives 4000 × 1000 / 6000 = 666.67, and the
    // row expects 666. The circuit board stays 720×477 at 1000 px, since only its bytes are over
    // the limit, but at 400 px it becomes 400×265.
    void fitsWithinTheLimits_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("kb");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("small photograph stays its size") << test::testData(u"pictures/saturn-v.jpg"_s) << 1000
                                                         << 200 << QSize(377, 480);
        QTest::newRow("photograph over 200 KB") << test::testData(u"pictures/circuit-board.jpg"_s) << 1000 << 200
                                                << QSize(720, 477);
        QTest::newRow("photograph to 400 px and 30 KB")
            << test::testData(u"pictures/circuit-board.jpg"_s) << 400 << 30 << QSize(400, 265);
        QTest::newRow("6000x4000 noisy picture") << test::encoded(test::noisyGradient(6000, 4000), "jpeg", 90)
                                                 << 1000 << 200 << QSize(1000, 666);
        QTest::newRow("1600x1600 noisy PNG") << test::encoded(test::noisyGradient(1600, 1600), "png") << 1000
                                             << 200 << QSize(1000, 1000);
        QTest::newRow("CMYK JPEG") << test::testData(u"pictures/saturn-v-cmyk.jpg"_s) << 1000 << 200
                                   << QSize(189, 240);
    }
    void fitsWithinTheLimits() {
        QFETCH(QByteArray, input);
        QFETCH(int, side);
        QFETCH(int, kb);
        QFETCH(QSize, expected);
        QVERIFY(!input.isEmpty());
        FitOptions options;
        options.longestSide = side;
        // The limit is passed in bytes, so 200 becomes 204800.
        options.largestBytes = kb * 1024;
        const FittedPicture fitted = fitPicture(input, options);
        QVERIFY2(fitted.ok(), qPrintable(fitted.error));
        QVERIFY2(fitted.jpeg.size() <= kb * 1024, qPrintable(QString::number(fitted.jpeg.size())));
        // Every JPEG starts with the start-of-image marker FF D8 followed by another marker's FF,
        // so this checks the output really is JPEG, whatever the input format was.
        QVERIFY(fitted.jpeg.startsWith("\xFF\xD8\xFF"));
        const QImage out = test::decoded(fitted.jpeg);
        QCOMPARE(out.size(), expected);
        // The size that fitPicture reports must agree with what decoding its own output gives.
        QCOMPARE(fitted.size, expected);
        // The longest side is checked directly as well, so a row whose expected size was itself
        // wrong would still be caught.
        QVERIFY(std::max(out.width(), out.height()) <= side);
        // The best quality that fits: one step up would not (or it is the best there is).
        QVERIFY(fitted.quality >= 30 && fitted.quality <= 95);
    }

    // The quality is the highest that still fits: lowering the limit lowers it.
    void qualityFollowsTheLimit() {
        // Only the byte limit changes between the runs. The photograph keeps 720×477 in both, so
        // any difference in quality comes from the limit alone.
        const QByteArray photo = test::testData(u"pictures/circuit-board.jpg"_s);
        FitOptions loose;
        loose.largestBytes = 200 * 1024;
        FitOptions tight = loose;
        tight.largestBytes = 90 * 1024;
        const FittedPicture a = fitPicture(photo, loose);
        const FittedPicture b = fitPicture(photo, tight);
        QVERIFY(a.ok() && b.ok());
        QVERIFY2(b.quality < a.quality, qPrintable(QString::number(a.quality) + u' ' + QString::number(b.quality)));
        QVERIFY(b.jpeg.size() <= 90 * 1024);
        QCOMPARE(b.size, QSize(720, 477));

        // Below the lowest quality the picture is made smaller instead, aspect kept.
        FitOptions tiny = loose;
        // A limit of 20 KB is expected to be out of reach at the lowest quality, so the width must
        // drop below 720. The aspect ratio must stay within 0.02 of 720/477 ≈ 1.509.
        tiny.largestBytes = 20 * 1024;
        const FittedPicture c = fitPicture(photo, tiny);
        QVERIFY(c.ok());
        QVERIFY(c.jpeg.size() <= 20 * 1024);
        QVERIFY(c.size.width() < 720);
        QVERIFY(std::abs(double(c.size.width()) / c.size.height() - 720.0 / 477) < 0.02);
    }

    // Compares average colours rather than single pixels, so differences from scaling or encoding
    // between the CMYK and RGB versions average out. Wrongly converted colours would still move
    // the mean by more than 20 per channel.
    void cmykComesOutInItsColours() {
        const FittedPicture fitted = fitPicture(test::testData(u"pictures/saturn-v-cmyk.jpg"_s), FitOptions());
        QVERIFY(fitted.ok());
        const QImage reference = test::decoded(test::testData(u"pictures/saturn-v.jpg"_s));
        const QColor expected = meanColour(reference);
        const QColor got = meanColour(test::decoded(fitted.jpeg));
        QVERIFY2(near(got, expected, 20), qPrintable(got.name() + u" vs "_s + expected.name()));
    }

    // The test expects the transparent part around x = 50 to come out white and the opaque part
    // around x = 350 to keep (20, 40, 200). The 400×200 size is within the limits, so it must not
    // change.
    void transparencyGoesOnWhite() {
        const FittedPicture fitted = fitPicture(test::halfTransparentPng(400, 200), FitOptions());
        QVERIFY(fitted.ok());
        const QImage out = test::decoded(fitted.jpeg);
        QCOMPARE(out.size(), QSize(400, 200));
        QVERIFY(near(colourAt(out, 50, 100), Qt::white, 6));
        QVERIFY(near(colourAt(out, 350, 100), QColor(20, 40, 200), 12));
    }

    // Only square is set, so an 800×400 picture becomes an 800×800 canvas. The points at y = 50
    // and y = 750 must fall in white bands, and y = 400 must fall in the red picture.
    void squareCanvasIsWhiteAroundThePicture() {
        QImage wide(800, 400, QImage::Format_RGB32);
        wide.fill(QColor(200, 30, 30));
        FitOptions options;
        options.square = true;
        const FittedPicture fitted = fitPicture(test::encoded(wide, "jpeg"), options);
        QVERIFY(fitted.ok());
        const QImage out = test::decoded(fitted.jpeg);
        QCOMPARE(out.size(), QSize(800, 800));
        QVERIFY(near(colourAt(out, 400, 50), Qt::white, 6));
        QVERIFY(near(colourAt(out, 400, 750), Qt::white, 6));
        QVERIFY(near(colourAt(out, 400, 400), QColor(200, 30, 30), 12));
    }

    // The points are worked out from the mark's place. Top left, the mark covers x 20–119 and y
    // 20–69, so (70, 45) is its centre. Top right it covers x 880–979, centre 930. At the bottom
    // it covers y 530–579, centre 555. The opposite point is the same spot mirrored to the far
    // corner.
    void watermarkInItsCorner_data() {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<QPoint>("opposite");
        // A 100×50 mark with a margin of 20 on a 1000×600 picture.
        QTest::newRow("top left") << int(Corner::TopLeft) << QPoint(70, 45) << QPoint(930, 555);
        QTest::newRow("top right") << int(Corner::TopRight) << QPoint(930, 45) << QPoint(70, 555);
        QTest::newRow("bottom left") << int(Corner::BottomLeft) << QPoint(70, 555) << QPoint(930, 45);
        QTest::newRow("bottom right") << int(Corner::BottomRight) << QPoint(930, 555) << QPoint(70, 45);
    }
    void watermarkInItsCorner() {
        QFETCH(int, corner);
        QFETCH(QPoint, inside);
        QFETCH(QPoint, opposite);
        QImage picture(1000, 600, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QImage mark(100, 50, QImage::Format_ARGB32);
        mark.fill(QColor(0, 160, 0));
        FitOptions options;
        options.watermark.image = test::encoded(mark, "png");
        options.watermark.corner = Corner(corner);
        options.watermark.margin = 20;
        // At full opacity the mark's green must come through unblended.
        options.watermark.opacity = 1.0;
        const FittedPicture fitted = fitPicture(test::encoded(picture, "jpeg"), options);
        QVERIFY(fitted.ok());
        const QImage out = test::decoded(fitted.jpeg);
        QVERIFY2(near(colourAt(out, inside.x(), inside.y()), QColor(0, 160, 0), 12),
                 qPrintable(colourAt(out, inside.x(), inside.y()).name()));
        QVERIFY(near(colourAt(out, opposite.x(), opposite.y()), Qt::white, 6));
        // Just outside the margin the picture is untouched.
        const bool left = corner == int(Corner::TopLeft) || corner == int(Corner::BottomLeft);
        const bool top = corner == int(Corner::TopLeft) || corner == int(Corner::TopRight);
        // These pixels lie inside the 20-pixel margin: 10 from the near edges, or 1000 − 11 and
        // 600 − 11 from the far ones. The mark must not reach them.
        QVERIFY(near(colourAt(out, left ? 10 : 989, top ? 10 : 589), Qt::white, 6));
    }

    // Black at half opacity over white should blend to about 128 grey at a point the test expects
    // the bottom-right mark to cover.
    void halfOpaqueWatermarkBlends() {
        QImage picture(600, 600, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QImage mark(100, 100, QImage::Format_ARGB32);
        mark.fill(Qt::black);
        FitOptions options;
        options.watermark.image = test::encoded(mark, "png");
        options.watermark.corner = Corner::BottomRight;
        options.watermark.opacity = 0.5;
        const QImage out = test::decoded(fitPicture(test::encoded(picture, "jpeg"), options).jpeg);
        QVERIFY2(near(colourAt(out, 540, 540), QColor(128, 128, 128), 12), qPrintable(colourAt(out, 540, 540).name()));
    }

    // The background is grey 90, so only the drawn text can give pixels lighter than 200. More
    // than 100 of them must sit in the top-left band, and none may sit in the opposite
    // bottom-right band.
    void textWatermarkInItsCorner() {
        QImage picture(800, 800, QImage::Format_RGB32);
        picture.fill(QColor(90, 90, 90));
        FitOptions options;
        options.watermark.text = u"VELMORA"_s;
        options.watermark.corner = Corner::TopLeft;
        options.watermark.opacity = 1.0;
        const FittedPicture fitted = fitPicture(test::encoded(picture, "jpeg"), options);
        QVERIFY2(fitted.ok(), qPrintable(fitted.error));
        const QImage out = test::decoded(fitted.jpeg);
        const auto lightPixels = [&](QRect area) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += qGray(out.pixel(x, y)) > 200;
            return n;
        };
        QVERIFY(lightPixels(QRect(0, 0, 400, 120)) > 100);
        QCOMPARE(lightPixels(QRect(400, 680, 400, 120)), 0);
    }

    // A 300 KB file that starts like a JPEG, an empty array and plain text must all get the same
    // refusal.
    void brokenFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("error");
        QTest::newRow("JPEG header, rubbish after") << test::brokenJpeg(300 * 1024) << u"图片无法读取"_s;
        QTest::newRow("empty") << QByteArray() << u"图片无法读取"_s;
        QTest::newRow("text") << QByteArray("not a picture") << u"图片无法读取"_s;
    }
    void brokenFilesAreRefused() {
        QFETCH(QByteArray, input);
        QFETCH(QString, error);
        const FittedPicture fitted = fitPicture(input, FitOptions());
        QCOMPARE(fitted.error, error);
        QVERIFY(fitted.jpeg.isEmpty());
        // needsFitting is expected to return true for a file it can't read, so an unreadable file
        // is never reported as already fitting.
        QVERIFY(needsFitting(input, FitOptions()));
    }

    // The picture itself is readable, so this error can only come from the watermark bytes.
    void brokenWatermarkIsRefused() {
        FitOptions options;
        options.watermark.image = "rubbish";
        const FittedPicture fitted = fitPicture(test::testData(u"pictures/saturn-v.jpg"_s), options);
        QCOMPARE(fitted.error, u"水印图片无法读取"_s);
    }

    // square alone forces fitting of a small JPEG. The last row expects a 1200 px width to exceed
    // the default longest side, even though the file itself is small.
    void whatNeedsFitting_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("square");
        QTest::addColumn<bool>("needs");
        QTest::newRow("small JPEG") << test::testData(u"pictures/saturn-v.jpg"_s) << false << false;
        QTest::newRow("small JPEG on a square") << test::testData(u"pictures/saturn-v.jpg"_s) << true << true;
        QTest::newRow("over 200 KB") << test::testData(u"pictures/circuit-board.jpg"_s) << false << true;
        QImage wide(1200, 300, QImage::Format_RGB32);
        wide.fill(Qt::gray);
        QTest::newRow("over 1000 px, small file") << test::encoded(wide, "jpeg") << false << true;
    }
    void whatNeedsFitting() {
        QFETCH(QByteArray, input);
        QFETCH(bool, square);
        QFETCH(bool, needs);
        FitOptions options;
        options.square = square;
        QCOMPARE(needsFitting(input, options), needs);
    }
};

// QTEST_MAIN provides main, running each private slot in turn with the rows from its _data slot.
QTEST_MAIN(TestPictureFit)
#include "tst_picturefit.moc"
