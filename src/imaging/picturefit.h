#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace velmora {

// Fitting one picture to the back office's limits: decoded (turned as its
// EXIF data says), scaled down so that its longest side is at most
// longestSide pixels, laid on white (transparency, optionally a square
// canvas), optionally watermarked, and written as a JPEG of at most
// largestBytes at the best quality that fits. Everything here works on bytes,
// so that it runs on any thread.

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

struct Watermark {
    QString text;     // drawn in white with a dark outline; needs a GUI application
    QByteArray image; // or a picture (PNG with transparency), at most a third of the short side
    Corner corner = Corner::BottomRight;
    int margin = 10;      // pixels from both edges of the corner
    double opacity = 0.6; // 0..1
    bool isSet() const { return !text.isEmpty() || !image.isEmpty(); }
};

struct FitOptions {
    int longestSide = 1000;
    qint64 largestBytes = 200 * 1024;
    Watermark watermark;
    bool square = false; // a white square canvas of the longest side
};

struct FittedPicture {
    QByteArray jpeg;
    QSize size;
    int quality = 0;
    QString error; // empty when the picture was fitted
    bool ok() const { return error.isEmpty(); }
};

// The picture's size as its header tells it (turned as its EXIF data says);
// invalid when the bytes are no readable picture.
QSize pictureSize(const QByteArray& data);

// Whether the picture must be rewritten to meet the options: larger than the
// limits, or a watermark or square canvas asked for.
bool needsFitting(const QByteArray& data, const FitOptions& options);

// The fitted picture, or the reason it cannot be fitted (not a picture, an
// unusable watermark).
FittedPicture fitPicture(const QByteArray& data, const FitOptions& options);

} // namespace velmora
