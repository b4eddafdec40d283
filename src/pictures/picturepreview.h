#pragma once

#include "imaging/picturefit.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace velmora {

class Session;

// The first picture of a product as it is and as a run of the picture tools
// with these options would leave it (fitted from its original), without
// writing anything.
struct PicturePreview {
    QString name;
    QByteArray before;
    QByteArray after;
    bool unchanged = false; // the run would leave the file as it is
    QString error;          // why there is nothing to show
    bool ok() const { return error.isEmpty(); }
};

PicturePreview previewPictureFit(Session& session, qint64 id, const FitOptions& options);

// "处理前：800×600，120KB" and the like, for a picture's bytes.
QString picturePreviewCaption(const QString& label, const QByteArray& bytes);

} // namespace velmora
