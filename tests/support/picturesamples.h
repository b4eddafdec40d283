#pragma once

// Pictures the picture suites make while they run: photographic content JPEG
// cannot squeeze for free, transparency, watermarks and broken files.

#include "support/testdata.h"

#include <QBuffer>
#include <algorithm>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

namespace velmora::test {

inline QByteArray encoded(const QImage& image, const char* format, int quality = 92) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

inline QImage decoded(const QByteArray& bytes) {
    return QImage::fromData(bytes);
}

// A diagonal colour gradient with fixed-seed noise on every pixel.
inline QImage noisyGradient(int width, int height, quint32 seed = 7) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(48)) - 24;
            const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
            line[x] = qRgb(clamp(255 * x / width + noise), clamp(255 * y / height + noise),
                           clamp(128 + noise));
        }
    }
    return image;
}

// A PNG whose left half is transparent and right half opaque blue.
inline QByteArray halfTransparentPng(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(width / 2, 0, width - width / 2, height, QColor(20, 40, 200));
    painter.end();
    return encoded(image, "png");
}

// A JPEG header followed by rubbish.
inline QByteArray brokenJpeg(int size) {
    QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
    bytes += QByteArray(size - 4, 'x');
    return bytes;
}

} // namespace velmora::test
