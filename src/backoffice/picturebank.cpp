/*
 * Puts product pictures into the back office's picture bank and builds the picture text that a
 * product post sends. uploadPicture does the core work: it looks up the file's checksum in the
 * local pic table and reuses a bank address that still answers. Otherwise it uploads the file,
 * fitted to the size limit when that is allowed, registers it with the bank and records the
 * address. picturesToPost and uploadHtmlPictures call it for a product's picture list and for a
 * description's local img sources, and each gives up wholly on the first failed picture.
 * filterPictures decides beforehand which named files may be posted.
 */
#include "backoffice/picturebank.h"

#include "common/charset.h"
#include "common/http.h"
#include "common/httptransfer.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "imaging/picturefit.h"
#include "startup/session.h"
#include "storage/files.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace velmora {

namespace {

// Trailing slashes are cut so paths such as "/fileupload" join with one slash.
QString host(const Session& session, QLatin1StringView key) {
    QString value = session.settings.value(key);
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

QString pictureFile(const Session& session, const QString& name) {
    return session.path(QStringLiteral("image/") + session.curAccount + QLatin1Char('/') + name);
}

// The "picsize" setting, in bytes, is the largest file posted as it is; any fraction is cut by the
// conversion.
qint64 largestPicture(const Session& session) {
    return qint64(session.settingsDoc.value(QStringLiteral("picsize")).toNumber());
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of an oversized picture fitted to the limit, in a scratch folder that
// lives as long as the copy is needed; empty when it cannot be fitted.
QString fittedCopy(const QString& file, const QString& name, qint64 largest, QTemporaryDir& scratch) {
    // The copy is named after the name's complete base name with .jpg, so "a.b.png" becomes
    // "a.b.jpg". A short write also gives an empty result.
    FitOptions options;
    options.largestBytes = largest;
    const FittedPicture fitted = fitPicture(fileBytes(file), options);
    if (!fitted.ok() || !scratch.isValid()) return {};
    const QString copy = scratch.path() + u'/' + QFileInfo(name).completeBaseName() + QStringLiteral(".jpg");
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(fitted.jpeg) != fitted.jpeg.size()) return {};
    return copy;
}

// Group 1 of "'VALUE','KEY'" in the upload service's answer.
QString uploadValue(const QString& answer, const QString& key) {
    // The key goes into the pattern as it is, and the value ends at the first quote: in
    // ...'640','fileWidth'... the value for fileWidth is 640.
    return regexGroup(answer, QStringLiteral("'([^']*)','") + key + QLatin1Char('\''), 1);
}

QString newPictureLine(const QString& address, int n) {
    // The file id is the digits between a "/" and the next "_". For .../123_a.jpg with n 2, the
    // line has fileId:123, both orders 2, and flag add.
    const QString id = regexGroup(address, QStringLiteral(R"~(/(\d+)_)~"), 1);
    return QStringLiteral("fileId:") + id + QStringLiteral("|fileSavePath:|fileURL:") + address +
           QStringLiteral("|fileName:pic|fileSize:0|fileHeight:0|fileWidth:0|fileDestOrder:") + QString::number(n) +
           QStringLiteral("|fileSrcOrder:") + QString::number(n) + QStringLiteral("|fileFlag:add|isError:false\r\n");
}

// Every picture that passed the post rules is posted, or the product is not.
bool pictureFailed(QString* failure, const QString& name) {
    // Returns false so callers can return it directly after the text is set.
    if (failure) *failure = QStringLiteral("图片上传失败：") + name;
    return false;
}

} // namespace

bool fitsOnUpload(const Session& session) {
    // A missing or non-boolean picfit means fitting is on; only an explicit false turns it off.
    const Value setting = session.settingsDoc.value(QStringLiteral("picfit"));
    return !setting.isBool() || setting.toBool();
}

bool canFitOnUpload(const Session& session, const QString& name) {
    // Fitting needs a positive limit, fitting switched on, and bytes whose size pictureSize can
    // read.
    return largestPicture(session) > 0 && fitsOnUpload(session) &&
           pictureSize(fileBytes(pictureFile(session, name))).isValid();
}

QString fittedOnUploadText(const Session& session, int fitted) {
    // The limit is shown in whole KB by integer division, so 307200 bytes shows as 300.
    return QStringLiteral("已将") + QString::number(fitted) + QStringLiteral("张超过") +
           QString::number(largestPicture(session) / 1024) + QStringLiteral("KB的图片压缩后上传");
}

QStringList filterPictures(const Session& session, const QStringList& names, qint64 largest, int most) {
    QStringList kept = names;
    // The list is walked from the end so removeAt does not shift names not yet visited. An
    // oversized picture that can be fitted is kept; missing or empty files and oversized ones that
    // cannot be fitted are dropped.
    for (qsizetype i = kept.size() - 1; i >= 0; --i) {
        const qint64 size = fileSize(pictureFile(session, kept.at(i)));
        if (size > largest && canFitOnUpload(session, kept.at(i))) continue;
        if (size <= 0 || size > largest) kept.removeAt(i);
    }
    // A negative most means no cap; otherwise the first most names are kept in their order.
    if (most >= 0 && kept.size() > most) kept.resize(most);
    return kept;
}

QString uploadPicture(Session& session, Progress* progress, const QString& name, QString& crc, int number,
                      QString* failure, int* fitted) {
    // Names come from product records: a name that leaves the folder is no picture.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')))
        return {};
    const QString file = pictureFile(session, name);
    const qint64 size = fileSize(file);
    const qint64 largest = largestPicture(session);
    const bool oversized = size > largest;
    // An empty return with *failure untouched means the picture cannot be posted. *failure is set
    // only for database failures, and callers tell the two apart by checking it, so it must be
    // empty on entry.
    if (size <= 0 || (oversized && (largest <= 0 || !fitsOnUpload(session)))) return {};
    // The bank remembers the address by the checksum of the file as it is
    // kept, fitted or not.
    if (crc.isEmpty()) crc = fileCrc32(file, 1024);

    // Only rows on the picture host are reused, so with that host unset every picture is uploaded
    // again.
    const QString pictureDomain = QUrl(host(session, Settings::pictureHost)).authority();
    RecordSet rows = session.picConn.query(QStringLiteral("select id, serverpath from pic where crc32=?"), {crc});
    if (!rows.isValid()) {
        if (failure) *failure = databaseReadFailure(session.picConn);
        return {};
    }
    for (; !rows.atEnd(); rows.next()) {
        const QString address = rows.text(QStringLiteral("serverpath"));
        if (pictureDomain.isEmpty() || !address.contains(pictureDomain)) continue;
        // A stored address that no longer answers is deleted from the table, and the next row with
        // the same checksum is tried.
        if (urlExists(session.network, address)) return address;
        session.picConn.exec(QStringLiteral("delete from pic where id=?"), {rows.value(QStringLiteral("id"))});
    }

    if (number > 0 && progress)
        progress->setProgressText(QStringLiteral("正在上传当前产品的第") + QString::number(number) + QStringLiteral("张图片"));
    QTemporaryDir scratch;
    QString sent = file;
    QString sentName = name;
    // The fitted copy is sent under its own name, but the table records the original name and the
    // original file's checksum.
    if (oversized) {
        sent = fittedCopy(file, name, largest, scratch);
        if (sent.isEmpty()) return {};
        sentName = QFileInfo(sent).fileName();
    }
    http client(session.network);
    const QString uploadUrl = host(session, Settings::fileUploadHost) + QStringLiteral("/fileupload");
    const Dict uploadFields{{QStringLiteral("Filename"), sentName},
                           {QStringLiteral("rule"), QStringLiteral("wsproductImageRule")},
                           {QStringLiteral("Upload"), QStringLiteral("Submit Query")}};
    const QString answer = client.uploadFile(uploadUrl, uploadFields, QStringLiteral("Filedata"), sent, sentName,
                                             QStringLiteral("application/octet-stream"), QString(), uploadUrl);
    QString savePath = uploadValue(answer, QStringLiteral("fileSavePath"));
    // A missing fileSavePath means the upload failed; the other fields are taken even when empty.
    if (savePath.isEmpty()) return {};
    QString fileUrl = uploadValue(answer, QStringLiteral("fileURL"));
    // Runs of three backslashes are removed from the path and the URL.
    savePath.remove(QStringLiteral("\\\\\\"));
    fileUrl.remove(QStringLiteral("\\\\\\"));
    // The upload's answer becomes the one-line imageFiles value for the bank's uploadImage event,
    // with order 1 and flag add.
    const QString imageFiles =
        QStringLiteral("fileId:0|fileSavePath:") + savePath + QStringLiteral("|fileURL:") + fileUrl +
        QStringLiteral("|fileName:") + uploadValue(answer, QStringLiteral("fileName")) + QStringLiteral("|fileSize:") +
        uploadValue(answer, QStringLiteral("fileSize")) + QStringLiteral("|fileHeight:") +
        uploadValue(answer, QStringLiteral("fileHeight")) + QStringLiteral("|fileWidth:") +
        uploadValue(answer, QStringLiteral("fileWidth")) +
        QStringLiteral("|fileDestOrder:1|fileSrcOrder:0|fileFlag:add|isError:false|fileMd5:") +
        uploadValue(answer, QStringLiteral("fileMd5"));
    const QString bankUrl = host(session, Settings::backOfficeHost) + QStringLiteral("/photobank/ajaxPhotobank.htm");
    const QString registered = client.postData(
        bankUrl, Dict{{QStringLiteral("event"), QStringLiteral("uploadImage")}, {QStringLiteral("imageFiles"), imageFiles}},
        QString(), true, QString(), bankUrl);
    // The bank's JSON answer is read as object "0" with photobankUrl; any other shape gives an
    // empty address and a failed upload.
    const QString address =
        json::parse(registered).toDict().value(QStringLiteral("0")).toDict().text(QStringLiteral("photobankUrl"));
    if (address.isEmpty()) return {};
    // A failed insert fails the picture, even though the bank already holds it, and sets *failure.
    if (!session.picConn.exec(QStringLiteral("insert into pic (crc32, serverpath, filename) values (?, ?, ?)"),
                              {crc, address, name})) {
        if (failure) *failure = databaseWriteFailure(session.picConn);
        return {};
    }
    // fitted counts only pictures sent fitted, not ones reused from the table.
    if (oversized && fitted) ++*fitted;
    return address;
}

bool picturesToPost(Session& session, Dict& fields, const QString& productId, const QString& picText, int freeSpace,
                    QString* failure, int* fitted) {
    QStringList names;
    // picText is a JSON list of file names. The cap passed to filterPictures is the "f" number of
    // the pic field's definition.
    const Value pictures = json::parse(picText);
    for (const Value& v : pictures.toList().items())
        names.append(v.toText());
    const Dict picDef = session.fieldDefs.value(QStringLiteral("pic")).toDict();
    names = filterPictures(session, names, largestPicture(session), int(picDef.value(QStringLiteral("f")).toNumber()));
    // No postable picture returns false without setting *failure.
    if (names.isEmpty()) return false;

    QString text;
    int lines = 0;
    // With a product id, pictures already in the bank for that product are looked up by checksum
    // and by the id inside serverpath.
    if (!productId.isEmpty()) {
        QStringList crcs;
        QVariantList params;
        for (const QString& name : names) {
            crcs.append(fileCrc32(pictureFile(session, name), 1024));
            params.append(crcs.last());
        }
        params.append(productId);
        // One placeholder per checksum, then the product id as the last parameter: three names
        // give "?,?,?" and four parameters.
        QString marks = QStringLiteral("?");
        for (qsizetype i = 1; i < crcs.size(); ++i)
            marks += QStringLiteral(",?");
        RecordSet rows = session.picConn.query(QStringLiteral("select serverpath, crc32 from pic where crc32 in (") + marks +
                                                   QStringLiteral(") and instr(serverpath, ?) > 0 order by id"),
                                               params);
        if (!rows.isValid()) {
            if (failure) *failure = databaseReadFailure(session.picConn);
            return false;
        }
        // Reuse happens only when the rows found equal the names in number. The lines then use the
        // stored paths without the back office host, with flag no and a .summ.jpg image, numbered
        // in row id order.
        if (rows.count() == names.size()) {
            const QString office = host(session, Settings::backOfficeHost);
            for (; !rows.atEnd(); rows.next()) {
                const QString path = rows.text(QStringLiteral("serverpath")).remove(office);
                const QString n = QString::number(++lines);
                QString summary = path;
                summary.replace(QStringLiteral(".jpg"), QStringLiteral(".summ.jpg"));
                text += QStringLiteral("fileId:0|fileSavePath:|fileURL:") + path +
                        QStringLiteral("|fileName:|fileSize:0|fileHeight:0|fileWidth:0|fileDestOrder:") + n +
                        QStringLiteral("|fileSrcOrder:") + n + QStringLiteral("|fileFlag:no|isError:false|imgURL:") +
                        summary + QStringLiteral("\r\n");
            }
        } else {
            // Otherwise every picture goes through uploadPicture with its computed checksum and is
            // sent with flag add.
            for (qsizetype i = 0; i < names.size(); ++i) {
                QString crc = crcs.at(i);
                const QString address = uploadPicture(session, nullptr, names.at(i), crc, 0, failure, fitted);
                // A set *failure is a database failure and is passed on as it is; an empty address
                // without it becomes the general picture failure.
                if (failure && !failure->isEmpty()) return false;
                if (address.isEmpty()) return pictureFailed(failure, names.at(i));
                text += newPictureLine(address, ++lines);
            }
        }
    } else {
        for (const QString& name : names) {
            QString crc;
            const QString address = uploadPicture(session, nullptr, name, crc, 0, failure, fitted);
            if (failure && !failure->isEmpty()) return false;
            if (address.isEmpty()) return pictureFailed(failure, name);
            text += newPictureLine(address, ++lines);
            // With freeSpace 0 only the first picture is posted.
            if (freeSpace == 0) break;
        }
    }
    fields.set(picDef.text(QStringLiteral("b")), text);
    // More than one line posts as DYNAMIC, and a single line as STATIC.
    fields.set(session.fieldDefs.value(QStringLiteral("pictype")).toDict().text(QStringLiteral("b")),
               lines > 1 ? QStringLiteral("DYNAMIC") : QStringLiteral("STATIC"));
    return true;
}

QStringList localDescriptionPictures(const QString& html) {
    // The second entry of each match is taken as the src value, without quotes.
    const QString pattern = QStringLiteral(R"~((<img.*?src *= *['"]?([^"'>]*?)['"]?( [a-z]+.*?| *\/)? *>))~");
    QStringList names;
    if (!regexTest(html, pattern)) return names;
    for (const QStringList& m : regexMatches(html, pattern, true)) {
        const QString& source = m.at(1);
        // A source holding "http" anywhere, in that case, counts as remote and is skipped.
        if (m.at(0).isEmpty() || source.contains(QStringLiteral("http"), Qt::CaseSensitive)) continue;
        // A source is replaced in every letter case at once.
        if (!names.contains(source, Qt::CaseInsensitive)) names.append(source);
    }
    return names;
}

QString uploadHtmlPictures(Session& session, Progress* progress, const QString& html, QString* failure, int* fitted) {
    QString out = html;
    int number = 0;
    // Pictures are numbered from 1 in the order they first appear, for the progress text.
    for (const QString& source : localDescriptionPictures(html)) {
        QString crc;
        const QString address = uploadPicture(session, progress, source, crc, ++number, failure, fitted);
        // A database failure already set in *failure is passed on with the html untouched.
        if (failure && !failure->isEmpty()) return html;
        // A description is posted whole or not at all.
        if (address.isEmpty()) {
            if (failure) *failure = QStringLiteral("详细描述中的图片上传失败：") + source;
            return html;
        }
        // Every occurrence of the source is replaced, in any letter case.
        out.replace(source, address, Qt::CaseInsensitive);
    }
    return out;
}

} // namespace velmora
