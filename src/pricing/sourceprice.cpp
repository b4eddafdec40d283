/*
 * Keeps the source price of collected products in a "sourceprice" table of the product file, moves
 * it to and from export rows, and prices a current price table from it. keepSourcePrice creates
 * the table, or adds its freight column, before each write. keptSourcePrices only reads, and asks
 * for freight only when that column exists. pricedTable prices each tier given by eachSourceTier
 * through the rules, then makes a second pass over each option's leading run of priced tiers so
 * that none costs more than the tier before it. reorderedText turns the count of tiers changed
 * that way into a message.
 */
#include "pricing/sourceprice.h"

#include "pricing/pricingrules.h"
#include "storage/database.h"
#include "storage/files.h"

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Used by keptSourcePrices to tell whether the file has the freight column.
bool hasColumn(const std::vector<Database::Column>& columns, const QString& name) {
    return std::any_of(columns.begin(), columns.end(), [&](const Database::Column& c) { return c.name == name; });
}

// Files written before the collected freight was kept get its column.
bool makeTable(Database& prod) {
    // prodid is the primary key, so "insert or replace" keeps at most one row per product.
    if (!prod.exec(u"create table if not exists sourceprice (prodid integer primary key, currency text, "
                   "price text, freight real)"_s))
        return false;
    // Asked of the file itself: another connection may have added it since
    // this one last read the table's columns.
    return prod.query(u"select freight from sourceprice limit 0"_s).isValid() ||
           prod.exec(u"alter table sourceprice add column freight real"_s);
}

// An absent freight is bound as a null value rather than 0; keptSourcePrices reads null back as no
// freight.
QVariant freightValue(const std::optional<double>& freight) {
    return freight ? QVariant(*freight) : QVariant();
}

// The source option a current option is priced from.
const List* sourceTiers(const Dict& source, const Dict& current, const QString& option) {
    // An option of the same name wins. Otherwise, when both tables have exactly one option, the
    // two are paired whatever their names. The pointer refers into source, so it is valid only
    // while source lives.
    if (source.contains(option) && source.value(option).isList()) return &source.value(option).toList();
    if (source.count() == 1 && current.count() == 1 && source.valueAt(0).isList()) return &source.valueAt(0).toList();
    return nullptr;
}

} // namespace

// An absent freight is written as empty text, which sourcePriceFromRow reads back as no freight
// because the number conversion fails.
void sourcePriceToRow(const SourcePrice& source, Dict& row) {
    row.set(u"srccurrency"_s, source.currency);
    row.set(u"srcprice"_s, source.table);
    row.set(u"srcfreight"_s, source.freight ? priceText(*source.freight) : QString());
}

std::optional<SourcePrice> sourcePriceFromRow(const Dict& row) {
    // The currency is trimmed and upper-cased, so " usd" and "USD" are kept alike.
    SourcePrice source{row.text(u"srccurrency"_s).trimmed().toUpper(), row.text(u"srcprice"_s).trimmed()};
    // A row without a currency, or whose table parses to an empty dict, has no source price.
    if (source.currency.isEmpty() || json::parseDict(source.table).isEmpty()) return std::nullopt;
    bool ok = false;
    const double freight = row.text(u"srcfreight"_s).trimmed().toDouble(&ok);
    // Unreadable or negative freight is dropped, but the price itself is still returned: "-3"
    // gives a SourcePrice without freight.
    if (ok && freight >= 0) source.freight = freight;
    return source;
}

bool keepSourcePrice(Database& prod, qint64 id, const SourcePrice& source, QString* failure) {
    const bool kept =
        makeTable(prod) &&
        prod.exec(u"insert or replace into sourceprice (prodid, currency, price, freight) values (?, ?, ?, ?)"_s,
                  {id, source.currency, source.table, freightValue(source.freight)});
    // failure is only written when the write failed and a pointer was given.
    if (!kept && failure) *failure = databaseWriteFailure(prod);
    return kept;
}

QHash<qint64, SourcePrice> keptSourcePrices(Database& prod, const QList<qint64>& ids) {
    QHash<qint64, SourcePrice> kept;
    const std::vector<Database::Column> columns = prod.tableColumns(u"sourceprice"_s);
    // With no columns read, nothing is kept, and the table is never created by a read.
    if (columns.empty() || ids.isEmpty()) return kept;
    // Tables written before freight was kept lack the column, and selecting it there would fail.
    const bool withFreight = hasColumn(columns, u"freight"_s);
    QString marks;
    QVariantList params;
    for (qint64 id : ids) {
        // One placeholder per id: ids {5, 9, 12} give "?,?,?" with params 5, 9, 12.
        marks += marks.isEmpty() ? u"?"_s : u",?"_s;
        params.append(id);
    }
    RecordSet rows = prod.query(u"select prodid, currency, price"_s + (withFreight ? u", freight"_s : QString()) +
                                    u" from sourceprice where prodid in ("_s + marks + u')',
                                params);
    for (; !rows.atEnd(); rows.next()) {
        SourcePrice source{rows.text(u"currency"_s), rows.text(u"price"_s)};
        // A null freight leaves the optional empty.
        if (withFreight && !rows.value(u"freight"_s).isNull()) source.freight = rows.value(u"freight"_s).toDouble();
        // Ids without a row are simply absent from the result.
        kept.insert(rows.number(u"prodid"_s), source);
    }
    return kept;
}

void eachSourceTier(Dict& table, const Dict& source, const SourceTierVisit& f) {
    for (qsizetype i = 0; i < table.count(); ++i) {
        const List* from = sourceTiers(source, table, table.keyAt(i));
        if (!from || !table.valueAt(i).isList()) continue;
        List& tiers = table.valueAt(i).asList();
        double lowest = 0;
        // Tiers are taken by position from 1 up to the smaller count of the two lists. Current
        // tiers beyond the source's are not visited.
        for (qsizetype n = 1; n <= tiers.count() && n <= from->count(); ++n) {
            const double own = from->at(n).toDict().value(u"pri"_s).toNumber();
            // lowest is the running minimum of positive source prices. Own prices 10, 12, 8 pass
            // 10, 10, 8 as sourcePrice. A non-positive own price leaves lowest alone and is passed
            // as itself.
            if (own > 0 && (lowest <= 0 || own < lowest)) lowest = own;
            // A tier that is not a dict still counts toward lowest but is not visited.
            if (!tiers.at(n).isDict()) continue;
            f(table.keyAt(i), n, tiers.at(n).asDict(), own > 0 ? lowest : own, own);
        }
    }
}

std::optional<PricedTable> pricedTable(const QString& current, const SourcePrice& source, const PricingRules& rules,
                                       const QString& categoryPath) {
    // Without a rate for the currency, nothing is priced and the tables are not even parsed.
    if (!rules.rate(source.currency)) return std::nullopt;
    const Dict sourceTable = json::parseDict(source.table);
    bool whole = false;
    const Value parsed = json::parse(current, &whole);
    // The current table is used only when it parses whole to a non-empty dict. Otherwise a copy of
    // the source table is priced.
    Dict table = whole && parsed.isDict() && !parsed.toDict().isEmpty() ? parsed.toDict() : sourceTable;
    int priced = 0;
    PricedTable result;
    // The tiers priced here, by option: 1 up to this one.
    QHash<QString, qsizetype> pricedUpTo;
    eachSourceTier(table, sourceTable, [&](const QString& option, qsizetype n, Dict& tier, double sourcePrice, double own) {
        const std::optional<PriceSteps> steps = rules.steps(sourcePrice, source.currency, source.freight, categoryPath);
        // When the rules give no steps, the tier keeps its existing "pri" and is not counted.
        if (!steps) return;
        // The number is passed through priceText, so the stored value equals its text form.
        tier.set(u"pri"_s, jsonNumber(priceText(steps->price).toDouble()));
        ++priced;
        // Records how far the run of priced tiers extends unbroken from 1. If tiers 1, 2 and 4 are
        // priced, the run ends at 2, because tier 3 breaks it.
        if (n == pricedUpTo.value(option) + 1) pricedUpTo[option] = n;
        // A source price below the tier's own means an earlier, cheaper tier supplied it.
        if (sourcePrice < own) ++result.reordered;
    });
    if (priced == 0) return std::nullopt;
    // Only priced tiers are kept in order: the seller's own prices stay.
    for (qsizetype i = 0; i < table.count(); ++i) {
        if (!table.valueAt(i).isList()) continue;
        List& tiers = table.valueAt(i).asList();
        // The check runs only through each option's unbroken priced run. Since before is read
        // after tier n-1 may itself have been lowered, caps carry forward: 5.00, 5.40, 5.60 become
        // 5.00, 5.00, 5.00, with 2 reordered.
        for (qsizetype n = 2; n <= pricedUpTo.value(table.keyAt(i)); ++n) {
            const double before = tiers.at(n - 1).toDict().value(u"pri"_s).toNumber();
            // Tiers that are not dicts, and tiers not dearer than the one before, are left as they
            // are.
            if (!tiers.at(n).isDict() || !(tiers.at(n).toDict().value(u"pri"_s).toNumber() > before)) continue;
            tiers.at(n).asDict().set(u"pri"_s, jsonNumber(before));
            ++result.reordered;
        }
    }
    result.table = json::toJson(table);
    return result;
}

QString reorderedText(int tiers) {
    // Zero gives empty text; any other count is followed by a fixed sentence.
    if (tiers == 0) return QString();
    return QString::number(tiers) + u"个数量区间的单价会高于数量更少的区间，已调低为不高于前一区间。"_s;
}

} // namespace velmora
