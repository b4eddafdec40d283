/*
 * Shows what a run of the picture tools would do to a product's first picture, without writing
 * anything. It reads the product's picture list, finds the picture's original through the run
 * history, and fits it in memory with the same fittedFromSource the runs use.
 */
#include "pictures/picturepreview.h"

#include "backoffice/picturestore.h"
#include "common/charset.h"
#include "common/json.h"
#include "common/text.h"
#include "pictures/picturehistory.h"
#include "pictures/picturejobs.h"
#include "pictures/picturetools.h"
#include "startup/session.h"
#include "storage/queries.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace Qt::StringLiterals;

namespace velmora {

PicturePreview previewPictureFit(Session& session, qint64 id, const FitOptions& options) {
    PicturePreview preview;
    RecordSet row = productColumns(session.prodConn, {u"pic"_s}, {id});
    if (!row.isValid() || row.atEnd()) {
        preview.error = u"产品不存在：ID "_s + QString::number(id);
        return preview;
    }
    const List pictures = json::parse(row.text(u"pic"_s)).toList();
    // Only the first entry of the list is previewed, with blanks trimmed.
    preview.name = pictures.items().empty() ? QString() : trimBlanks(pictures.items().front().toText());
    const QString folder = pictureFolder(session.programFolder, session.curAccount);
    if (preview.name.isEmpty()) {
        preview.error = u"该产品没有图片"_s;
        return preview;
    }
    if (!isBarePictureName(preview.name) || !QFileInfo(folder + preview.name).isFile()) {
        preview.error = preview.name + u"：图片文件不存在"_s;
        return preview;
    }
    preview.before = readFileBytes(folder + preview.name);
    const PictureOrigin origin = pictureOrigin(
        readPictureRuns(pictureUndoFolder(session.programFolder, session.curAccount)), folder, preview.name);
    // When a run changed the picture, the preview starts from the kept original, as a new run
    // would, rather than fitting the fitted file again.
    const QByteArray source = origin.changed ? readFileBytes(origin.file) : preview.before;
    // The same test runJob makes, so the preview reports unchanged where a run would.
    if (!origin.changed && !needsFitting(source, options)) {
        preview.after = preview.before;
        preview.unchanged = true;
        return preview;
    }
    const FittedPicture fitted = fittedFromSource(source, origin.name, options, origin.changed);
    if (!fitted.ok()) {
        preview.error = preview.name + u"："_s + fitted.error;
        return preview;
    }
    preview.after = fitted.jpeg;
    // Also unchanged when fitting produced the very same bytes.
    preview.unchanged = preview.after == preview.before;
    return preview;
}

// Width and height come from the header; size in KB is rounded: 122880 bytes gives 120KB, 1536
// gives 2KB.
QString picturePreviewCaption(const QString& label, const QByteArray& bytes) {
    const QSize size = pictureSize(bytes);
    return label + u"："_s + QString::number(size.width()) + u"×"_s + QString::number(size.height()) +
           u"，"_s + QString::number(std::lround(double(bytes.size()) / 1024.0)) + u"KB"_s;
}

} // namespace velmora
