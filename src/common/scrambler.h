#pragma once

#include <QString>

namespace velmora {

// A reversible shift of printable ASCII (32..126) that keeps texts unreadable
// at a glance. The effective key is the caller key followed by a fixed
// three-character suffix that every reader of the texts shares.
QString scramble(const QString& text, const QString& key, const QString& suffix);
QString descramble(const QString& text, const QString& key, const QString& suffix);

} // namespace velmora
