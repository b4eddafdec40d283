#pragma once

#include "collect/siteplugin.h"
#include "common/json.h"

#include <QList>
#include <QString>

#include <functional>

namespace velmora {

struct CommandContext;

// The pattern under key of a site record; empty (with a warning) when it does
// not compile, so that the step reading it is skipped.
QString sitePattern(const Dict& siteRecord, const QString& siteKey, const QString& key);

// The site's collect field list: the item keys its getProduct fills, in order.
QStringList collectFields(const Dict& settingsDoc, const QString& siteKey);

// Group 1 of every match of the pattern that is not blank, trimmed, joined by
// " >> " and decoded; then "other" is cut out wherever it stands, any case,
// since the marketplaces' catch-all categories have no counterpart.
QString categoryPath(const QString& page, const QString& pattern);

// The lines of the URL box, the first step of every site's getUrls: blank
// lines are left out; a line that does not match the site's accepted
// pattern is reported with its number and skipped; readLine takes every
// other line, trimmed, in order, under the address-collecting progress, and
// adds the items it finds. The report tells what each line came to.
QList<Dict> readUrlLines(CommandContext& context, const QString& urls, const QString& accepted,
                         const std::function<void(const QString& line, QList<Dict>& items)>& readLine,
                         QList<AddressLine>* report = nullptr);

} // namespace velmora
