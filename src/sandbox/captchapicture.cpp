// The back office's verification-code picture, drawn without fonts so that
// the sandbox needs no display or font set-up.

#include "sandbox/sandboxstate.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <random>

namespace velmora::sandbox {

namespace {

// Seven segments a..g of a digit, as in a pocket calculator.
constexpr unsigned char digitSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

void drawDigit(QPainter& painter, int digit, QPointF origin, double width, double height) {
    const QPointF corners[6] = {origin,
                                origin + QPointF(width, 0),
                                origin + QPointF(width, height / 2),
                                origin + QPointF(width, height),
                                origin + QPointF(0, height),
                                origin + QPointF(0, height / 2)};
    // a: top, b: upper right, c: lower right, d: bottom, e: lower left, f: upper left, g: middle
    const std::pair<int, int> segments[7] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {5, 2}};
    for (int s = 0; s < 7; ++s) {
        if (digitSegments[digit] & (1 << s)) painter.drawLine(corners[segments[s].first], corners[segments[s].second]);
    }
}

} // namespace

std::string captchaPicture() {
    static thread_local std::mt19937 random{std::random_device{}()};
    QImage image(100, 36, QImage::Format_RGB32);
    image.fill(QColor(238, 242, 230));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    std::uniform_int_distribution<int> coordinate(0, 99);
    std::uniform_int_distribution<int> shade(120, 210);
    for (int i = 0; i < 6; ++i) {
        painter.setPen(QPen(QColor(shade(random), shade(random), shade(random)), 1));
        painter.drawLine(coordinate(random), coordinate(random) % 36, coordinate(random), coordinate(random) % 36);
    }
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> lift(-3, 3);
    for (int i = 0; i < 4; ++i) {
        painter.setPen(QPen(QColor(40 + 40 * i, 60, 150 - 30 * i), 3, Qt::SolidLine, Qt::RoundCap));
        drawDigit(painter, digit(random), QPointF(12 + 22 * i, 8 + lift(random)), 12, 20);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace velmora::sandbox
