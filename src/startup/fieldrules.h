#pragma once

#include "common/json.h"

#include <QString>

namespace velmora {

// Makes a value follow the rules of its field definition (required default,
// forbidden text, lengths, number kind, decimal places ("places", else 2) and
// bounds). The text is changed in place and also returned.
QString normalizeValue(QString& text, const Dict& definition);

// The first rule of the field definition the value breaks, as the message the
// field shows; empty when it follows every rule.
QString checkValue(const QString& text, const Dict& definition);

// The number rounded to the given decimal places, halves to the even
// neighbour, written with as few decimals as needed and a digit before the
// point ("12.5", "12", "0.5", "-0.5").
QString roundedNumberText(double number, int decimals);

// The rules of a product's lot number ("lotnum") for its sale method (empty:
// the field's default method). A product sold by piece is a lot of one, so
// 1 is its smallest lot; sold by lot the field's own rules hold.
Dict lotDefinition(const Dict& fieldDefs, const QString& saleMethod);

} // namespace velmora
