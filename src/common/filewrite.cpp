#include "common/filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QSaveFile>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace velmora {

QString writeFailureReason(const QFileDevice& file) {
    const QString why = file.errorString();
    if (why == qt_error_string(ENOSPC)) return u"磁盘空间不足"_s;
    return why.isEmpty() ? u"未知错误"_s : why;
}

QString writeFailureText(const QString& path, const QString& reason) {
    return u"无法写入"_s + QDir::toNativeSeparators(path) + u"："_s + reason;
}

QString saveWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return writeFailureText(path, writeFailureReason(file));
    return {};
}

QString copyWholeFile(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return u"无法读取"_s + QDir::toNativeSeparators(from) + u"："_s + in.errorString();
    return saveWholeFile(to, in.readAll());
}

} // namespace velmora
