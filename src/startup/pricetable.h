#pragma once

#include "common/json.h"

#include <QString>

namespace velmora {

// A price table maps an option name (empty for a product with one price) to
// its ordered tiers; a tier holds "min", "max", "pri", "days" and, once
// downloaded, the back office's "id". fieldDefs is the field-definition
// document: "price" gives the most tiers ("f") and the post field ("b"),
// "pri" and "days" the value rules of prices and days.

// True when the table has an option and every option has a tier.
bool isPriceFilled(const Dict& table);

// Keeps the first tiers up to the limit, normalises prices and days, starts
// the first tier at 1 at most and makes every tier's range follow the one
// before it. Changes the table in place and returns it.
Dict& normalizePriceTiers(Dict& table, const Dict& fieldDefs);

// False when a first tier starts above 1 or ranges overlap or run backwards.
bool checkPriceTiers(const Dict& table);

// Writes the back office's price text of a price table (given as JSON text)
// into the post field of "price". False, with nothing written, when the table
// has no option or an option without tiers.
bool priceToPost(const QString& priceText, Dict& postFields, const Dict& fieldDefs);

} // namespace velmora
