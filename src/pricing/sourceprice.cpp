#include "pricing/sourceprice.h"

#include "pricing/pricingrules.h"
#include "storage/database.h"
#include "storage/files.h"

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

bool makeTable(Database& prod) {
    return prod.exec(u"create table if not exists sourceprice (prodid integer primary key, currency text, "
                     "price text)"_s);
}

// The source option a current option is priced from.
const List* sourceTiers(const Dict& source, const Dict& current, const QString& option) {
    if (source.contains(option) && source.value(option).isList()) return &source.value(option).toList();
    if (source.count() == 1 && current.count() == 1 && source.valueAt(0).isList()) return &source.valueAt(0).toList();
    return nullptr;
}

} // namespace

bool keepSourcePrice(Database& prod, qint64 id, const SourcePrice& source, QString* failure) {
    const bool kept =
        makeTable(prod) &&
        prod.exec(u"insert or replace into sourceprice (prodid, currency, price) values (?, ?, ?)"_s,
                  {id, source.currency, source.table});
    if (!kept && failure) *failure = databaseWriteFailure(prod);
    return kept;
}

QHash<qint64, SourcePrice> keptSourcePrices(Database& prod, const QList<qint64>& ids) {
    QHash<qint64, SourcePrice> kept;
    if (prod.tableColumns(u"sourceprice"_s).empty() || ids.isEmpty()) return kept;
    QString marks;
    QVariantList params;
    for (qint64 id : ids) {
        marks += marks.isEmpty() ? u"?"_s : u",?"_s;
        params.append(id);
    }
    RecordSet rows =
        prod.query(u"select prodid, currency, price from sourceprice where prodid in ("_s + marks + u')', params);
    for (; !rows.atEnd(); rows.next())
        kept.insert(rows.number(u"prodid"_s), SourcePrice{rows.text(u"currency"_s), rows.text(u"price"_s)});
    return kept;
}

std::optional<QString> pricedTable(const QString& current, const SourcePrice& source, const PricingRules& rules) {
    if (!rules.rate(source.currency)) return std::nullopt;
    const Dict sourceTable = json::parseDict(source.table);
    bool whole = false;
    const Value parsed = json::parse(current, &whole);
    Dict table = whole && parsed.isDict() && !parsed.toDict().isEmpty() ? parsed.toDict() : sourceTable;
    int priced = 0;
    for (qsizetype i = 0; i < table.count(); ++i) {
        const List* from = sourceTiers(sourceTable, table, table.keyAt(i));
        if (!from || !table.valueAt(i).isList()) continue;
        List& tiers = table.valueAt(i).asList();
        for (qsizetype n = 1; n <= tiers.count() && n <= from->count(); ++n) {
            const double sourcePrice = from->at(n).toDict().value(u"pri"_s).toNumber();
            const std::optional<double> price = rules.price(sourcePrice, source.currency);
            if (!price || !tiers.at(n).isDict()) continue;
            tiers.at(n).asDict().set(u"pri"_s, jsonNumber(priceText(*price).toDouble()));
            ++priced;
        }
    }
    if (priced == 0) return std::nullopt;
    return json::toJson(table);
}

} // namespace velmora
