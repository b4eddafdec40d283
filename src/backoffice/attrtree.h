#pragma once

#include "common/json.h"

#include <QString>

namespace velmora {

// Walks over a category's attribute tree as the back office sends it: a list
// of nodes {data: {nodeType, id, value, showType, rules, selected}, nodes: [...]}.
// An attribute node ("name") has its values as children; a value node may
// have sub-attributes that apply only while it is chosen. Attributes whose
// showType names a country are never modelled. Nodes that lack what a walk
// needs are passed over.

// The attribute key of an attribute node's data: "u" + id for a unit, "o" +
// id for free text ("other"), else "s" + id.
QString attrKey(const Dict& data);

// The longer key of the nam and va columns: the attribute key + "_" + "1"
// (required) or "2" + "_" + "," for a check list, e.g. "s14_2_,", "u200001040_2_".
QString attrNamKey(const Dict& data);

// nam key -> attribute name, nam key -> value id -> value text (without the
// translation in parentheses).
void splitAttrTree(const List& nodes, Dict& nam, Dict& va, const QString& parentKey = QString());

// Adds one field definition per attribute (attribute key -> definition with
// "a", "c", "d", "e", "st", "m", "q", "n", "z", "bb"). Sub-attributes appear
// only under values that `selected` (attribute key -> ids joined by "|||")
// has chosen.
void buildAttrFields(const List& nodes, Dict& definitions, const Dict& selected,
                     const QString& parentKey = QString());

// Brings the selected values in line with the tree: every visible attribute
// gets a value normalised by its definition (a required list takes its last
// listed value), sub-attributes of chosen values are added pass by pass, and
// an empty unit takes its default. `definitions` ends as the last pass built it.
void resolveAttrValues(Dict& selected, const List& nodes, Dict& definitions);

// The values marked selected in a back-office product page, into attr
// (attribute key -> ids joined by "|||", or the typed text).
void readSelectedAttrs(const List& nodes, Dict& attr, const QString& parentKey = QString());

// The post fields of an attribute value (attribute key -> value) on the given
// tree, after resolving it. Keys without a definition are not posted.
void attrValueToPost(Dict attr, const List& nodes, Dict& postFields);

// Drops entries with an empty name or value, keeps the first `maximum`, and
// normalises names and values by the definitions "customname" and
// "customvalue" of fieldDefs; a repeated name keeps its first place and takes
// the later value. An entry whose name or value normalises to nothing is dropped.
void normalizeCustomAttrs(Dict& custom, int maximum, const Dict& fieldDefs);

// Posts the custom attributes (JSON text, empty for none) under the field
// names of "customname" and "customvalue", numbered from 1, at most "f" of
// "custom". Always true.
bool customAttrsToPost(const QString& customText, Dict& postFields, const Dict& fieldDefs);

// Adds a post field that may repeat: the name carries "==n==", which the
// multipart writer removes.
void addNumberedPostField(Dict& postFields, const QString& name, int n, const QString& value);

} // namespace velmora
