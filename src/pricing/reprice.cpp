/*
 * Prices products anew from their kept source prices, both for ticked products already in the
 * product file and for records as they are collected. repriceProducts works in one transaction
 * over slices of ids. For each slice it reads the kept source prices and the price and category
 * columns, and prices each product with pricedTable. It normalises the result and writes only
 * tables that differ, keeping the old values for batch undo first. priceCollectedRecord prices one
 * record in place and returns what is to be kept as its source price; repriceText turns the counts
 * into the message shown.
 */
#include "pricing/reprice.h"

#include "startup/pricetable.h"
#include "batch/batchundo.h"
#include "common/interaction.h"
#include "pricing/pricingrules.h"
#include "pricing/sourceprice.h"
#include "startup/command.h"
#include "startup/session.h"
#include "storage/productslices.h"
#include "storage/queries.h"

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// The priced table normalised as every saved price table is.
QString normalizedTable(const QString& table, const Dict& fieldDefs) {
    Dict parsed = json::parseDict(table);
    normalizePriceTiers(parsed, fieldDefs);
    return json::toJson(parsed);
}

} // namespace

RepriceResult repriceProducts(CommandContext& context, const QList<qint64>& ids) {
    RepriceResult result;
    Session& session = context.session;
    Database& db = session.prodConn;
    if (ids.isEmpty()) {
        context.interaction.message(u"请先勾选要重新定价的产品。"_s);
        return result;
    }
    const PricingRules rules = loadPricingRules(db);
    // Reads the error before rolling back and returns a fresh result: applied is false and every
    // count is zero, whatever was counted so far.
    const auto fail = [&] {
        const QString why = db.lastError();
        db.rollback();
        context.interaction.message(u"重新定价失败："_s + why);
        return RepriceResult();
    };
    // One transaction spans all slices, so a failure in any slice undoes the changes of the
    // earlier ones too.
    if (!db.beginTransaction()) return fail();
    // The last batch change stays undoable until this one changes a price.
    bool undoStarted = false;
    for (qsizetype from = 0; from < ids.size(); from += productsPerSlice) {
        const QList<qint64> slice = ids.mid(from, productsPerSlice);
        const QHash<qint64, SourcePrice> sources = keptSourcePrices(db, slice);
        RecordSet rows = productColumns(db, {u"price"_s, u"cate"_s}, slice);
        if (!rows.isValid()) return fail();
        QList<ColumnValue> changes;
        QList<BatchUndoEntry> kept;
        for (; !rows.atEnd(); rows.next()) {
            const qint64 id = rows.number(u"id"_s);
            const auto source = sources.constFind(id);
            if (source == sources.cend()) {
                ++result.withoutSource;
                continue;
            }
            // The rate is checked before pricing, and each missing currency is listed once however
            // many products use it.
            if (!rules.rate(source->currency)) {
                ++result.withoutRate;
                if (!result.missingRates.contains(source->currency)) result.missingRates.append(source->currency);
                continue;
            }
            const QString now = rows.text(u"price"_s).trimmed();
            const std::optional<PricedTable> priced =
                pricedTable(now, *source, rules, session.cateCache.text(rows.text(u"cate"_s).trimmed()));
            // A table that pricedTable cannot price is counted with the products that have no
            // source price.
            if (!priced) {
                ++result.withoutSource;
                continue;
            }
            // Reordered tiers are counted even when the product's price turns out unchanged.
            result.reordered += priced->reordered;
            const QString table = normalizedTable(priced->table, session.fieldDefs);
            // The comparison is made on the normalised table, as saved tables are normalised, so a
            // table that normalises the same counts as unchanged and is not rewritten.
            if (table == now) {
                ++result.unchanged;
                continue;
            }
            // Each entry keeps the old price and upload status beside the new table for the undo.
            kept.append(BatchUndoEntry{id, rows.value(u"price"_s), rows.value(u"uploadstatus"_s), table});
            changes.append(ColumnValue{id, table});
        }
        if (!kept.isEmpty() && !undoStarted) {
            if (!startBatchUndo(db, u"price"_s, u"按定价规则重新定价"_s)) return fail();
            undoStarted = true;
        }
        // The undo entries are kept before the prices are written; a slice with no changes still
        // makes both calls.
        if (!keepBatchUndo(db, kept) || !setChangedProductColumn(db, u"price"_s, changes)) return fail();
        result.repriced += int(changes.size());
    }
    // The grid is refreshed and reloaded only after the commit succeeds.
    if (!db.commit()) return fail();
    result.applied = true;
    context.interaction.message(repriceText(result));
    context.grid.refreshBasedic();
    context.grid.loadData();
    return result;
}

std::optional<SourcePrice> priceCollectedRecord(Dict& record, const QString& currency, const PricingRules& rules,
                                                const Dict& fieldDefs, const QString& categoryPath,
                                                std::optional<double> freight) {
    const QString table = record.text(u"price"_s);
    // With no filled price the record is left untouched and nothing is kept.
    if (!isPriceFilled(json::parseDict(table))) return std::nullopt;
    // The source keeps the table as collected, before pricing, so later repricing starts from the
    // collected numbers.
    SourcePrice source{currency, table, freight};
    if (rules.onCollect) {
        // When pricing gives nothing, for example with no rate for the currency, the record keeps
        // its collected price, but the source is still returned.
        if (const std::optional<PricedTable> priced = pricedTable(table, source, rules, categoryPath))
            record.set(u"price"_s, normalizedTable(priced->table, fieldDefs));
    }
    return source;
}

// For 3 repriced and 1 unchanged this gives "已按定价规则重新定价3个产品。1个产品价格不变。", followed by the
// reordered-tier text.
QString repriceText(const RepriceResult& result) {
    QString text = u"已按定价规则重新定价"_s + QString::number(result.repriced) + u"个产品。"_s;
    if (result.unchanged > 0) text += QString::number(result.unchanged) + u"个产品价格不变。"_s;
    if (result.withoutSource > 0)
        text += QString::number(result.withoutSource) + u"个产品没有保存的采集价格，未改价。"_s;
    if (result.withoutRate > 0)
        text += QString::number(result.withoutRate) + u"个产品的货币没有汇率（"_s +
                result.missingRates.join(u"、"_s) + u"），未改价。"_s;
    return text + reorderedText(result.reordered);
}

} // namespace velmora
