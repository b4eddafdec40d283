#pragma once

#include <QStringView>

namespace velmora {

// Reads the number at the start of a text, the way every part of the program
// reads numbers from texts: leading blanks skipped, then an optional sign,
// digits with "." as the decimal separator and an optional exponent, read up
// to the first character that cannot continue the number. 0 when the text
// does not start with a number.
double readNumber(QStringView text);

} // namespace velmora
