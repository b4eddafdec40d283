#pragma once

#include "common/json.h"

#include <QString>
#include <QStringList>

namespace velmora {

class Database;

// Lookups in table cate of the shared data database. An id the table lacks
// (a product may keep a category a later refresh removed) is no leaf, has no
// father and no attribute tree.
bool isLeafCate(Database& dataConn, const QString& cateId);
QString getFatherCate(Database& dataConn, const QString& cateId);
// {"v": id, "t": name} of every category under the parent (empty: the top
// level), in table order.
List getChildCates(Database& dataConn, const QString& parentId);
// Ids from the top level down to the category, joined by "|||".
QString getCateChain(Database& dataConn, const QString& cateId);
// The leaf's attribute tree; an empty list for an empty or unknown id or a
// row without one.
List getAttrTree(Database& dataConn, const QString& cateId);
// Every leaf category: id -> path text, in table order.
Dict getLeafCates(Database& dataConn);

// The back office's post fields of a product's attribute value (JSON text,
// empty for none) on its category's attribute tree. Always true.
bool attrsToPost(Database& dataConn, const QString& attrText, const QString& cateId, Dict& postFields);

// For every id: its nam and va dictionaries (see getCateInfo), stored under
// the id in namPerCate and vaPerCate.
void loadCateAttrDicts(Database& dataConn, const QStringList& cateIds, Dict& namPerCate, Dict& vaPerCate);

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
// chosen value of the same attribute; a free-text attribute with no chosen
// value beside it is shown under its own name. A chosen value without id
// (stored as its text) shows that text. Custom attributes come last, unchanged.
Dict describeAttrs(Dict attr, const Dict& custom, const Dict& names, const Dict& values);

} // namespace velmora
