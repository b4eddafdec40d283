#pragma once

#include "common/json.h"

#include <QString>

namespace velmora {

// The pattern under key of a site record; empty (with a warning) when it does
// not compile, so that the step reading it is skipped.
QString sitePattern(const Dict& siteRecord, const QString& siteKey, const QString& key);

// The site's collect field list: the item keys its getProduct fills, in order.
QStringList collectFields(const Dict& settingsDoc, const QString& siteKey);

// Group 1 of every match of the pattern that is not blank, trimmed, joined by
// " >> " and decoded; then "other" is cut out wherever it stands, any case,
// since the marketplaces' catch-all categories have no counterpart.
QString categoryPath(const QString& page, const QString& pattern);

} // namespace velmora
