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
// transaction. The files a run replaced are kept in the account's undo
// folder, with a list of old and new names (written as the pictures are
// done), until the next run that replaces pictures.

struct PictureToolResult {
    bool applied = false; // false: nothing to work on, or the run could not start
    int pictures = 0;     // distinct pictures of the products
    int fitted = 0;
    int unchanged = 0;    // already within the limits
    int renamed = 0;      // of the fitted: now .jpg
    int notRun = 0;       // left when the run was stopped
    QStringList broken;   // "name：reason", skipped
    bool stopped = false;
};

struct PictureUndoResult {
    bool applied = false;
    int restored = 0;
};

// The folder that keeps the originals of an account's last run.
QString pictureUndoFolder(const QString& programFolder, const QString& account);

// Fits the pictures of the products (their picture lists), in parallel under
// the progress window, and reports the result to the person.
PictureToolResult fitProductPictures(CommandContext& cx, const QList<qint64>& ids, const FitOptions& options);

// "图片处理完成！……" with the pictures that could not be processed.
QString pictureToolText(const PictureToolResult& result);

// "撤销": puts the originals of the last run back, byte for byte, under their
// old names, after asking. What was kept is dropped afterwards.
PictureUndoResult undoPictureFit(CommandContext& cx);

} // namespace velmora
