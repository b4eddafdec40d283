// Re-pricing: every tier priced from the kept source price and currency,
// never from the price a product has now; products without a kept source
// price left alone and counted; the change undone like a batch change.
#include "batch/batchundo.h"
#include "pricing/pricingrules.h"
#include "pricing/reprice.h"
#include "pricing/sourceprice.h"
#include "productlist/gridfixture.h"
#include "startup/command.h"
#include "storage/queries.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

namespace {

// Two options of three tiers in yuan, as collected.
const QString sourceTable =
    u"{\"Red\":[{\"min\":1,\"max\":9,\"pri\":23.5,\"days\":3},{\"min\":10,\"max\":49,\"pri\":20,\"days\":3},"
    u"{\"min\":50,\"max\":99,\"pri\":18,\"days\":5}],"
    u"\"Blue\":[{\"min\":1,\"max\":9,\"pri\":30,\"days\":3},{\"min\":10,\"max\":49,\"pri\":28.5,\"days\":3},"
    u"{\"min\":50,\"max\":99,\"pri\":100,\"days\":5}]}"_s;

// Replaces only the CNY rate of the defaults. It has two rules: from 0, ×1.8 + 1 with .99; from
// 10, ×1.5 whole. Red's 20 × 0.14 = 2.8 gives 6.04, then 6.99, and 18 gives 2.52, then 5.536, then
// 5.99.
PricingRules rules(double cnyRate) {
    PricingRules rules = PricingRules::defaults(QDate(2026, 12, 14));
    rules.setRate(u"CNY"_s, cnyRate, QDate(2026, 12, 14));
    rules.rules = {PriceRule{0, 1.8, 1, PriceEnding::Cents99, 0}, PriceRule{10, 1.5, 0, PriceEnding::Whole, 0}};
    return rules;
}

// "option:pri,pri,…|…" of a price table, for comparing its prices at a glance.
QString prices(const QString& table) {
    // Renders each option as "name:pri,pri,…" and joins them with '|', in the parsed dict's order.
    const Dict parsed = json::parseDict(table);
    QStringList options;
    for (qsizetype i = 0; i < parsed.count(); ++i) {
        QStringList tiers;
        for (const Value& tier : parsed.valueAt(i).toList().items())
            tiers.append(tier.toDict().text(u"pri"_s));
        options.append(parsed.keyAt(i) + u':' + tiers.join(u','));
    }
    return options.join(u'|');
}

} // namespace

class TestReprice : public QObject {
    Q_OBJECT

private:
    // Recreated for each test in init, so every test starts with the fixture's own products.
    std::unique_ptr<GridFixture> fx;
    NoGrid grid;
    RecordingProgress progress;

    // Builds a new command context on each call around the current fixture's session and UI.
    RepriceResult reprice(const QList<qint64>& ids) {
        CommandContext cx{fx->session, fx->ui, progress, grid};
        return repriceProducts(cx, ids);
    }
    QString column(qint64 id, const QString& name) { return productById(fx->session.prodConn, id).text(name); }
    // Adds one product whose price column is the table and keeps the same table as its source
    // price. It returns 0 when the source price cannot be kept, which the callers' "> 0" check
    // catches.
    qint64 collected(const QString& table, const QString& currency) {
        const qint64 id = fx->addProducts(u"collected"_s, 1, Dict{{u"price"_s, table}}).constFirst();
        if (!keepSourcePrice(fx->session.prodConn, id, SourcePrice{currency, table})) return 0;
        return id;
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<GridFixture>();
        QVERIFY(fx->ready);
    }
    void cleanup() { fx.reset(); }

    // 23.5 × 0.14 = 3.29 → ×1.8 + 1 → 6.99. Blue's 50–99 pieces cost 100
    // yuan at the source, more than 10–49 at 28.5: they are priced from
    // 28.5 (8.99), never above the smaller quantity. Quantities and days stay.
    void everyTierPriced() {
        // The first argument is the table whose options and tiers are kept, and the source
        // supplies the prices.
        const std::optional<PricedTable> priced =
            pricedTable(sourceTable, SourcePrice{u"CNY"_s, sourceTable}, rules(0.14));
        QVERIFY(priced);
        QCOMPARE(prices(priced->table), u"Red:6.99,6.99,5.99|Blue:8.99,8.99,8.99"_s);
        const Dict table = json::parseDict(priced->table);
        QCOMPARE(json::toJson(table.value(u"Red"_s).toList().at(3).toDict().value(u"max"_s)), u"99"_s);
        QCOMPARE(table.value(u"Blue"_s).toList().at(2).toDict().text(u"days"_s), u"3"_s);
    }

    void tiersMatchedToTheSource_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("priced"); // empty: nothing priced
        const QString one = u"{\"\":[{\"min\":1,\"max\":9,\"pri\":23.5,\"days\":3}]}"_s;
        // A single current option takes the single source option's prices even under another name.
        QTest::newRow("renamed only option")
            << u"{\"Black\":[{\"min\":1,\"max\":5,\"pri\":99,\"days\":3}]}"_s << one << u"Black:6.99"_s;
        // The 10–20 tier has no source tier to match, so it keeps its price of 2.
        QTest::newRow("tier beyond the source keeps its price")
            << u"{\"\":[{\"min\":1,\"max\":9,\"pri\":1,\"days\":3},{\"min\":10,\"max\":20,\"pri\":2,\"days\":3}]}"_s
            << one << u":6.99,2"_s;
        QTest::newRow("option the source lacks keeps its price")
            << u"{\"Red\":[{\"min\":1,\"max\":9,\"pri\":1,\"days\":3}],\"Gold\":[{\"min\":1,\"max\":9,\"pri\":7,\"days\":3}]}"_s
            << sourceTable << u"Red:6.99|Gold:7"_s;
        // An unreadable current table gives way to the source table's options and tiers.
        QTest::newRow("unreadable price takes the source's") << u"{\"\":[{"_s << one << u":6.99"_s;
        // The key is single-quoted so that it can hold a double quote. The row expects the key
        // `55" TV` to be matched.
        const QString inches = u"{'55\" TV':[{\"min\":1,\"max\":9,\"pri\":23.5,\"days\":3}]}"_s;
        QTest::newRow("an option named in inches") << inches << inches << u"55\" TV:6.99"_s;
        // With no current option in the source, no table is priced at all.
        QTest::newRow("no option matches") << u"{\"Gold\":[{\"min\":1,\"max\":9,\"pri\":7,\"days\":3}]}"_s
                                           << sourceTable << QString();
    }
    void tiersMatchedToTheSource() {
        QFETCH(QString, current);
        QFETCH(QString, source);
        QFETCH(QString, priced);
        const std::optional<PricedTable> table = pricedTable(current, SourcePrice{u"CNY"_s, source}, rules(0.14));
        // A missing result is shown as an empty string, to compare with the "nothing priced" rows.
        QCOMPARE(table ? prices(table->table) : QString(), priced);
    }

    // A larger quantity never costs more a piece than a smaller one after
    // the rules and endings, and the tiers so kept are counted.
    void tiersKeptInOrder_data() {
        QTest::addColumn<QString>("source"); // dollars of tiers 1–9, 10–49, 50–999
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("priced");
        // reordered counts the tiers lowered to the smaller quantity's price.
        QTest::addColumn<int>("reordered");
        // Costs from 2.2 dollars × 2, below × 3: 2.5 → 5, 2.2 → 4.4, 1.96 → 5.88.
        QTest::newRow("rule ranges would invert") << u"2.5,2.2,1.96"_s << u"none"_s << u":5,4.4,4.4"_s << 1;
        // 5, 4.4 and 5.88 end as 5.99, 4.99 and 5.99. The last is lowered to 4.99.
        QTest::newRow(".99 flattens, never inverts") << u"2.5,2.2,1.96"_s << u".99"_s << u":5.99,4.99,4.99"_s << 1;
        // Costs at or above 2.2 take ×2: 2.4 gives 4.8, and 3 gives 6, which is lowered to 4.8.
        QTest::newRow("source tiers invert") << u"2.5,2.4,3"_s << u"none"_s << u":5,4.8,4.8"_s << 1;
        // 3, 2.5 and 2.2 × 2 give 6, 5 and 4.4, already falling, so nothing is lowered.
        QTest::newRow("in order") << u"3,2.5,2.2"_s << u"none"_s << u":6,5,4.4"_s << 0;
    }
    void tiersKeptInOrder() {
        QFETCH(QString, source);
        QFETCH(QString, ending);
        QFETCH(QString, priced);
        QFETCH(int, reordered);
        const QStringList pri = source.split(u',');
        const QString table = u"{\"\":[{\"min\":1,\"max\":9,\"pri\":"_s + pri[0] +
                              u",\"days\":3},{\"min\":10,\"max\":49,\"pri\":"_s + pri[1] +
                              u",\"days\":3},{\"min\":50,\"max\":999,\"pri\":"_s + pri[2] + u",\"days\":3}]}"_s;
        PricingRules dollars = PricingRules::defaults(QDate(2026, 12, 14));
        // The defaults' USD rate of 1 leaves dollar costs as they are, so the rule borders apply
        // to the table's numbers directly.
        dollars.rules = {PriceRule{0, 3, 0, *endingFromName(ending), 0}, PriceRule{2.2, 2, 0, *endingFromName(ending), 0}};
        const std::optional<PricedTable> result = pricedTable(table, SourcePrice{u"USD"_s, table}, dollars);
        QVERIFY(result);
        QCOMPARE(prices(result->table), priced);
        QCOMPARE(result->reordered, reordered);
    }

    // After a rate change the prices start again from the kept source, not
    // from the prices the products have now; the change can be undone.
    void repricedFromTheKeptSourceAfterARateChange() {
        Database& prod = fx->session.prodConn;
        QVERIFY(savePricingRules(prod, rules(0.14)));
        const qint64 red = collected(sourceTable, u"CNY"_s);
        QVERIFY(red > 0);
        RepriceResult result = reprice({red});
        QCOMPARE(result.repriced, 1);
        QCOMPARE(prices(column(red, u"price"_s)), u"Red:6.99,6.99,5.99|Blue:8.99,8.99,8.99"_s);
        // A repriced product's upload status becomes 1. A product left alone keeps its own (see
        // leftAloneAndCounted).
        QCOMPARE(column(red, u"uploadstatus"_s), u"1"_s);
        const QString first = column(red, u"price"_s);

        QVERIFY(savePricingRules(prod, rules(0.2)));
        // Clears the first run's messages so only the second run's summary is compared.
        fx->ui.shown.clear();
        result = reprice({red});
        QVERIFY(result.applied);
        QCOMPARE(result.repriced, 1);
        // 23.5 × 0.2 = 4.7 → 9.46 → 9.99; Blue's 50–99 from 28.5 × 0.2 = 5.7 → 11.99.
        QCOMPARE(prices(column(red, u"price"_s)), u"Red:9.99,8.99,7.99|Blue:11.99,11.99,11.99"_s);
        QCOMPARE(fx->ui.shown, QStringList{u"已按定价规则重新定价1个产品。"
                                           u"1个数量区间的单价会高于数量更少的区间，已调低为不高于前一区间。"_s});
        // Kept source untouched by pricing.
        QCOMPARE(keptSourcePrices(prod, {red}).value(red).table, sourceTable);

        // Undo asks for confirmation, so an Ok answer is queued first.
        fx->ui.answers.enqueue(Interaction::Answer::Ok);
        CommandContext cx{fx->session, fx->ui, progress, grid};
        QVERIFY(undoLastBatch(cx).applied);
        // Undo brings back the price of the first repricing, not the source table.
        QCOMPARE(column(red, u"price"_s), first);
    }

    // A product without a kept source price (typed in, imported, collected
    // before) keeps its price and is counted, as is one whose currency has
    // no rate.
    void leftAloneAndCounted() {
        QVERIFY(savePricingRules(fx->session.prodConn, rules(0.14)));
        const QString typed = u"{\"\":[{\"min\":1,\"max\":9,\"pri\":12,\"days\":3}]}"_s;
        const qint64 own = fx->addProducts(u"typed"_s, 1, Dict{{u"price"_s, typed}}).constFirst();
        const qint64 red = collected(sourceTable, u"CNY"_s);
        // XAU has no rate, so this product has a kept source but cannot be priced.
        const qint64 odd = collected(sourceTable, u"XAU"_s);
        const QString ownStatus = column(own, u"uploadstatus"_s);
        const RepriceResult result = reprice({own, red, odd});
        QVERIFY(result.applied);
        QCOMPARE(result.repriced, 1);
        QCOMPARE(result.withoutSource, 1);
        QCOMPARE(result.withoutRate, 1);
        // One summary line covers all three counts and the lowered tier of the one repriced
        // product.
        QCOMPARE(fx->ui.shown, QStringList{u"已按定价规则重新定价1个产品。1个产品没有保存的采集价格，未改价。"
                                           u"1个产品的货币没有汇率（XAU），未改价。"
                                           u"1个数量区间的单价会高于数量更少的区间，已调低为不高于前一区间。"_s});
        QCOMPARE(column(own, u"price"_s), typed);
        // The product without a rate keeps the price it was added with, which is the source table
        // itself.
        QCOMPARE(column(odd, u"price"_s), sourceTable);
        QCOMPARE(column(own, u"uploadstatus"_s), ownStatus);
    }

    void nothingTicked() {
        // With no ids nothing is applied, and the user is asked to tick products first.
        const RepriceResult result = reprice({});
        QVERIFY(!result.applied);
        QCOMPARE(fx->ui.shown, QStringList{u"请先勾选要重新定价的产品。"_s});
    }

    // A collected record: its price kept as the source; priced only when
    // the rules say so at collection.
    void collectedRecord_data() {
        QTest::addColumn<bool>("onCollect");
        QTest::addColumn<QString>("priced");
        QTest::newRow("priced when collected") << true << u"Red:6.99,6.99,5.99|Blue:8.99,8.99,8.99"_s;
        QTest::newRow("kept as collected") << false << u"Red:23.5,20,18|Blue:30,28.5,100"_s;
    }
    void collectedRecord() {
        QFETCH(bool, onCollect);
        QFETCH(QString, priced);
        PricingRules chosen = rules(0.14);
        chosen.onCollect = onCollect;
        Dict record{{u"price"_s, sourceTable}};
        // When onCollect is true the record's price is replaced by the priced table. The returned
        // source always holds the table as collected, with the given currency.
        const std::optional<SourcePrice> source =
            priceCollectedRecord(record, u"CNY"_s, chosen, fx->session.fieldDefs);
        QVERIFY(source);
        QCOMPARE(source->currency, u"CNY"_s);
        QCOMPARE(source->table, sourceTable);
        QCOMPARE(prices(record.text(u"price"_s)), priced);

        Dict none{{u"price"_s, QString()}};
        // A record with an empty price gives no source price and is left unchanged.
        QVERIFY(!priceCollectedRecord(none, u"CNY"_s, chosen, fx->session.fieldDefs));
        QCOMPARE(none.text(u"price"_s), QString());
    }
};

QTEST_GUILESS_MAIN(TestReprice)
#include "tst_reprice.moc"
