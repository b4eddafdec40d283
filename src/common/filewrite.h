#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace velmora {

// Why a write to the file failed, in the seller's words: "磁盘空间不足" when
// the disk is full, otherwise the system's own reason.
QString writeFailureReason(const QFileDevice& file);

// Writes every byte and flushes them: a short write is carried on, so that a
// full disk shows as the file's error (open the file Unbuffered, or a write
// the buffer took only in part may fail without the system's reason). False
// when they are not all written.
bool writeAllBytes(QFileDevice& file, const QByteArray& bytes);

// The seller's line for a failed write: "无法写入<path>：<reason>".
QString writeFailureText(const QString& path, const QString& reason);
// The same line from the system's error number: "磁盘空间不足" when the disk
// (or the user's quota) is full, otherwise the system's own reason.
QString writeFailureText(const QString& path, int error);

// Writes the bytes as the file's whole new content, replaced in one step (a
// device such as /dev/null is written into). Empty text when done,
// otherwise writeFailureText of the file.
QString saveWholeFile(const QString& path, const QByteArray& bytes);

// Copies the file to a new one, replacing it in one step; empty text when
// done, otherwise the failure naming the file that could not be read or
// written.
QString copyWholeFile(const QString& from, const QString& to);

} // namespace velmora
