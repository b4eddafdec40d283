#include "common/filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace velmora {

QString writeFailureReason(const QFileDevice& file) {
    const QString why = file.errorString();
    if (why == qt_error_string(ENOSPC)) return u"磁盘空间不足"_s;
    // A buffered write the system took only in part sets no reason of its own.
    const QStorageInfo disk(QFileInfo(file.fileName()).absolutePath());
    if (disk.isValid() && disk.bytesAvailable() == 0) return u"磁盘空间不足"_s;
    return why.isEmpty() ? u"未知错误"_s : why;
}

bool writeAllBytes(QFileDevice& file, const QByteArray& bytes) {
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0) return false;
        written += step;
    }
    return file.flush();
}

QString writeFailureText(const QString& path, const QString& reason) {
    return u"无法写入"_s + QDir::toNativeSeparators(path) + u"："_s + reason;
}

QString writeFailureText(const QString& path, int error) {
    return writeFailureText(path, error == ENOSPC || error == EDQUOT ? u"磁盘空间不足"_s : qt_error_string(error));
}

QString saveWholeFile(const QString& path, const QByteArray& bytes) {
    // A device or pipe is written into, never replaced by a file.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile()) {
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAllBytes(device, bytes))
            return writeFailureText(path, writeFailureReason(device));
        return {};
    }
    QSaveFile file(path);
    // Unbuffered: QSaveFile's commit does not notice a write its buffer held
    // back, and every write then tells the system's reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAllBytes(file, bytes) ||
        !file.commit())
        return writeFailureText(path, writeFailureReason(file));
    return {};
}

QString copyWholeFile(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return u"无法读取"_s + QDir::toNativeSeparators(from) + u"："_s + in.errorString();
    return saveWholeFile(to, in.readAll());
}

} // namespace velmora
