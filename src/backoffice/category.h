#pragma once

#include "common/json.h"

#include <QString>

namespace velmora {

class Database;

// The key of the grid caches: a nam/va key up to its first "_"
// ("s14_2_," -> "s14").
QString shortAttrKey(const QString& namKey);

// The path text of a category; fills nam and va with the category's parsed
// attribute names and values when the row has them. Empty text and untouched
// dictionaries for an empty id or an unknown category.
QString getCateInfo(Database& dataConn, const QString& cateId, Dict& nam, Dict& va);

// For every category the account's products use: cateCache id -> path text,
// attrnamecache id -> short key -> name, attrvaluecache id -> short key ->
// value id -> text.
void buildCateCaches(Database& prodConn, Database& dataConn, Dict& cateCache, Dict& attrnamecache,
                     Dict& attrvaluecache);

// Attribute name -> display text for a product's attr and custom values.
// names and values are the category's entries of attrnamecache and
// attrvaluecache. A typed "other" value (key "o...") takes the place of the
// chosen value of the same attribute; custom attributes come last, unchanged.
Dict describeAttrs(Dict attr, const Dict& custom, const Dict& names, const Dict& values);

} // namespace velmora
