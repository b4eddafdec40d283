#pragma once

#include "imaging/picturefit.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

struct CommandContext;

// The picture tools of the batch window: the pictures of products fitted to
// the upload limits (optionally watermarked or on a square canvas), and the
// last run undone.
//
// A fitted picture is a JPEG. One whose name says otherwise (".png") gets the
// same name with ".jpg", and every product of the account that names it in
// its picture list or description is pointed at the new name in one
// transaction. A picture that products outside the run name as well is not
// rewritten: the run's products get a fitted copy under a new name.
//
// Nothing is lost: every run keeps the files it replaced in a folder of its
// own (see picturehistory.h), a run fits each picture from its original, not
// from what an earlier run made of it (no watermark on a watermark), and the
// runs are undone one by one, the last first, back to the originals. A
// product the back office holds whose pictures a run (or its undo) changed
// is marked changed, so that the next upload sends them.

struct PictureToolResult {
    bool applied = false; // false: nothing to work on, or the run could not start
    int pictures = 0;     // distinct pictures of the products
    int fitted = 0;
    int unchanged = 0;    // already within the limits
    int renamed = 0;      // of the fitted: now .jpg
    int copied = 0;       // of the fitted: a copy for the run's products
    int changedProducts = 0;
    int notRun = 0;       // left when the run was stopped
    QStringList broken;   // "name：reason", skipped
    bool stopped = false;
};

struct PictureUndoResult {
    bool applied = false;
    int restored = 0;
    int left = 0; // runs that can still be undone
};

// The folder that keeps the runs of an account.
QString pictureUndoFolder(const QString& programFolder, const QString& account);

// Fits the pictures of the products (their picture lists), in parallel under
// the progress window, and reports the result to the person.
PictureToolResult fitProductPictures(CommandContext& cx, const QList<qint64>& ids, const FitOptions& options);

// "图片处理完成！……" with the pictures that could not be processed.
QString pictureToolText(const PictureToolResult& result);

// "撤销": puts back, byte for byte and under their old names, the files the
// last run replaced, after asking. That run is then forgotten; the one
// before it is next.
PictureUndoResult undoPictureFit(CommandContext& cx);

} // namespace velmora
