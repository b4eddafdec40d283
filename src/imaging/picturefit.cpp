#include "imaging/picturefit.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

constexpr int bestQuality = 95;
constexpr int lowestQuality = 30;
// Below the lowest quality the picture is made smaller instead, by this
// factor at a time, at most this many times.
constexpr double shrinkStep = 0.85;
constexpr int mostShrinks = 12;

QSize boundedSize(QSize size, int longestSide) {
    if (longestSide <= 0 || std::max(size.width(), size.height()) <= longestSide) return size;
    return size.scaled(longestSide, longestSide, Qt::KeepAspectRatio);
}

// The picture decoded, scaled down while it is read (much faster for JPEG
// than scaling afterwards) when its longest side is above longestSide.
QImage readImage(const QByteArray& data, QString* failure, int longestSide = 0) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The limit is on the longest side whichever way the picture is turned.
    const QSize stored = reader.size();
    if (longestSide > 0 && stored.isValid() && boundedSize(stored, longestSide) != stored)
        reader.setScaledSize(boundedSize(stored, longestSide));
    QImage image = reader.read();
    if (image.isNull() && failure) *failure = u"图片无法读取"_s;
    return image;
}

// An opaque RGB copy: transparency goes onto white, and formats such as
// CMYK, grey or indexed colours become RGB.
QImage onWhite(const QImage& image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    return canvas;
}

QImage squareCanvas(const QImage& image) {
    const int side = std::max(image.width(), image.height());
    QImage canvas(side, side, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage((side - image.width()) / 2, (side - image.height()) / 2, image);
    return canvas;
}

QPoint cornerPoint(const QSize& canvas, const QSize& mark, Corner corner, int margin) {
    const bool left = corner == Corner::TopLeft || corner == Corner::BottomLeft;
    const bool top = corner == Corner::TopLeft || corner == Corner::TopRight;
    return {left ? margin : canvas.width() - mark.width() - margin,
            top ? margin : canvas.height() - mark.height() - margin};
}

QString drawWatermark(QImage& image, const Watermark& mark) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(std::clamp(mark.opacity, 0.0, 1.0));
    const int shortSide = std::min(image.width(), image.height());
    if (!mark.image.isEmpty()) {
        QString failure;
        QImage picture = readImage(mark.image, &failure);
        if (picture.isNull()) return u"水印图片无法读取"_s;
        const int largest = std::max(1, shortSide / 3);
        if (picture.width() > largest || picture.height() > largest)
            picture = picture.scaled(largest, largest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(cornerPoint(image.size(), picture.size(), mark.corner, mark.margin), picture);
        return {};
    }
    // Text needs the fonts of a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return u"文字水印需要图形界面"_s;
    QFont font;
    font.setPixelSize(std::max(12, shortSide / 16));
    font.setBold(true);
    QPainterPath path;
    path.addText(0, 0, font, mark.text);
    const QRectF box = path.boundingRect();
    const QPoint at = cornerPoint(image.size(), box.size().toSize(), mark.corner, mark.margin);
    path.translate(at.x() - box.left(), at.y() - box.top());
    painter.strokePath(path, QPen(QColor(0, 0, 0, 160), std::max(1.5, font.pixelSize() / 12.0)));
    painter.fillPath(path, Qt::white);
    return {};
}

QByteArray encodeJpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) return {};
    return bytes;
}

// The JPEG of the highest quality between lowestQuality and bestQuality that
// is at most `largest` bytes; empty when not even the lowest fits. The size
// grows with the quality, so the search keeps the highest quality known to
// fit and the lowest known not to, and guesses between them from their
// sizes: three or four tries instead of a bisection's seven.
QByteArray bestJpeg(const QImage& image, qint64 largest, int* quality) {
    QByteArray best;
    int fits = lowestQuality - 1; // highest quality known to fit
    qint64 fitsSize = 0;
    int tooLarge = bestQuality + 1; // lowest quality known not to
    qint64 tooLargeSize = 0;
    int next = 85;
    while (tooLarge - fits > 1) {
        next = std::clamp(next, fits + 1, tooLarge - 1);
        QByteArray bytes = encodeJpeg(image, next);
        if (!bytes.isEmpty() && bytes.size() <= largest) {
            fits = next;
            fitsSize = bytes.size();
            best = std::move(bytes);
        } else {
            tooLarge = next;
            tooLargeSize = bytes.size();
        }
        if (fitsSize > 0 && tooLargeSize > fitsSize) {
            const double share = double(largest - fitsSize) / double(tooLargeSize - fitsSize);
            next = fits + int(std::lround(share * (tooLarge - fits)));
        } else if (tooLargeSize == 0) {
            next = bestQuality;
        } else {
            // Below the best qualities the size falls roughly with the quality.
            next = int(std::lround(tooLarge * double(largest) / double(std::max<qint64>(tooLargeSize, 1))));
        }
    }
    if (!best.isEmpty()) *quality = fits;
    return best;
}

} // namespace

QSize pictureSize(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid()) return {};
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    return size;
}

bool needsFitting(const QByteArray& data, const FitOptions& options) {
    if (options.watermark.isSet() || options.square) return true;
    if (options.largestBytes > 0 && data.size() > options.largestBytes) return true;
    const QSize size = pictureSize(data);
    return !size.isValid() || std::max(size.width(), size.height()) > options.longestSide;
}

FittedPicture fitPicture(const QByteArray& data, const FitOptions& options) {
    FittedPicture fitted;
    QImage image = readImage(data, &fitted.error, options.longestSide);
    if (image.isNull()) return fitted;
    const QSize target = boundedSize(image.size(), options.longestSide);
    if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = onWhite(image);
    if (options.square) image = squareCanvas(image);
    if (options.watermark.isSet()) {
        fitted.error = drawWatermark(image, options.watermark);
        if (!fitted.ok()) return fitted;
    }
    const qint64 largest = options.largestBytes > 0 ? options.largestBytes : std::numeric_limits<qint64>::max();
    for (int shrink = 0; shrink <= mostShrinks; ++shrink) {
        fitted.jpeg = bestJpeg(image, largest, &fitted.quality);
        if (!fitted.jpeg.isEmpty()) {
            fitted.size = image.size();
            return fitted;
        }
        const QSize smaller(std::max(1, int(std::lround(image.width() * shrinkStep))),
                            std::max(1, int(std::lround(image.height() * shrinkStep))));
        image = image.scaled(smaller, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    fitted.error = u"图片无法压缩到"_s + QString::number(largest / 1024) + u"KB以内"_s;
    return fitted;
}

} // namespace velmora
