#pragma once

#include "common/json.h"

namespace velmora {

class Session;

// The options of one field definition, option value -> option text: its own
// "bb" when it has one, else the list of its "a" from the account's lists
// ("u" 1) or the shared lists ("u" 2), else none.
Dict readOptionList(Session& session, const Dict& definition);

// Every database-backed option list (definitions with "u" 1 or 2), field id
// -> options, in the order of the field definitions.
Dict loadOptionLists(Session& session);

} // namespace velmora
