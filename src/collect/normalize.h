#pragma once

#include "common/json.h"

#include <QString>

namespace velmora {

class Session;

// What a run has matched for its collected categories (see matchCollectedCates):
// collected category text -> leaf id, and per leaf id its nam and va
// dictionaries.
struct CollectedCates {
    Dict cateMap;
    Dict namPerCate;
    Dict vaPerCate;
};

// Turns one collected item (or imported row), field id -> text, into a
// product record that follows the field definitions: texts by their value
// rules, unit and freight template matched to the account's options, the
// category mapped to its leaf, attributes matched to the leaf's attributes
// (the rest kept as custom attributes), prices normalised and description
// pictures stored in the current account's picture folder.
//
// With keepRemotePictures the description keeps its pictures' web
// addresses (an import copies the pictures its rows name itself). Fields are written in the order of the settings'
// field list; fields the list lacks do not reach the record.
void normalizeCollected(Session& session, const Dict& item, Dict& record, const CollectedCates& cates,
                        bool keepRemotePictures);

} // namespace velmora
