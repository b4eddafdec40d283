#pragma once

#include "common/json.h"

#include <QString>
#include <QStringList>

namespace velmora {

class Progress;
class Session;

// Whether a picture larger than the limit is fitted on the way (setting
// "picfit", on unless set to false) instead of being left out.
bool fitsOnUpload(const Session& session);

// Whether the upload fits this picture of the account's folder on the way:
// fitting is on and the file is a readable picture.
bool canFitOnUpload(const Session& session, const QString& name);

// The names whose files in the account's picture folder exist, are not empty
// and not larger than `largest` bytes (larger ones too when they are fitted on
// the way and can be read), at most `most` of them from the start.
QStringList filterPictures(const Session& session, const QStringList& names, qint64 largest, int most);

// "已将N张超过200KB的图片压缩后上传" (the limit as the "picsize" setting says).
QString fittedOnUploadText(const Session& session, int fitted);

// The picture-bank address of a local picture: reused from table pic by the
// file's checksum while it is alive, otherwise uploaded and registered. crc
// is computed when empty and handed back. Empty text when the file is
// missing, empty, too large (and not fitted on the way), or the upload or
// registration fails. A picture fitted on the way is counted in *fitted. A number
// above 0 shows "正在上传当前产品的第N张图片" on the progress bar. When the
// picture table cannot be read or written, *failure (when given) says so,
// naming the file.
QString uploadPicture(Session& session, Progress* progress, const QString& name, QString& crc, int number,
                      QString* failure = nullptr, int* fitted = nullptr);

// Fills the picture fields of a product's post from its pic text (a JSON list
// of file names). False when no picture is left to post or one of them could
// not be uploaded; that, or a picture table that cannot be read or written,
// is told in *failure.
bool picturesToPost(Session& session, Dict& fields, const QString& productId, const QString& picText, int freeSpace,
                    QString* failure = nullptr, int* fitted = nullptr);

// The local pictures a description names (sources that are no web address), in order.
QStringList localDescriptionPictures(const QString& html);

// A description with its local pictures replaced by bank addresses. A local
// picture that cannot be uploaded, or a picture table that cannot be read or
// written, is told in *failure, and the description is not to be posted.
QString uploadHtmlPictures(Session& session, Progress* progress, const QString& html, QString* failure = nullptr,
                           int* fitted = nullptr);

} // namespace velmora
