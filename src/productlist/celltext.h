#pragma once

#include "common/json.h"

#include <QString>

namespace velmora {

// The lookups behind the grid's cell texts, as rebuilt by refreshBasedic.
struct GridCaches {
    const Dict& basecache;      // field id -> option value -> option text
    const Dict& cateCache;      // category id -> path text
    const Dict& attrnamecache;  // category id -> short attribute key -> name
    const Dict& attrvaluecache; // category id -> short attribute key -> value id -> text
};

// Line break inside a multi-line cell.
inline const QString cellLineBreak = QStringLiteral("\r\n");

// Appends blanks until the text is n characters long; never shortens it.
QString padRight(const QString& text, int n);

// A price with exactly two decimals and no digit before the point below 1
// (0.5 -> ".50", 168.16 -> "168.16").
QString formatPrice(double price);

// One line per tier of every option of a price table, an empty line after
// each option; empty for an empty or unreadable table.
QString priceTableText(const QString& priceJson);

// One "name: text" line per described attribute of the product's category,
// then its custom attributes.
QString attrCellText(const Dict& record, const GridCaches& caches);

// Text of the cell of the given field for one product record. The picture
// column has no text.
QString cellText(const QString& fieldId, const Dict& record, const GridCaches& caches);

// File name of the product's main picture (the first of its "pic" list);
// empty when it has none.
QString mainPictureName(const Dict& record);

} // namespace velmora
