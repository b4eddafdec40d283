// velmora-cli pricing and reprice: the account's rules shown and set, and
// products repriced from their kept source prices, with honest exit codes.
#include "pricing/pricingrules.h"
#include "pricing/sourceprice.h"
#include "startup/connections.h"
#include "startup/session.h"
#include "support/clirun.h"
#include "support/stagecopy.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestPricingCli : public QObject {
    Q_OBJECT

private:
    // Held by pointer so init can make a new temporary folder before each test; each test
    // therefore starts from a fresh copy of the program folder and sees none of the rules another
    // test set.
    std::unique_ptr<QTemporaryDir> home_;

    test::CliRun cli(const QStringList& arguments) {
        return test::runCliWith(QStringList{u"--home"_s, home_->path()} + arguments);
    }
    // Runs a step on the default account's product file.
    template <typename Step> void withProducts(Step step) {
        Session session(home_->path());
        QVERIFY(openConnections(session));
        step(session.prodConn);
    }

private Q_SLOTS:
    void init() {
        // Replacing the pointer deletes the previous test's folder before the new one is filled.
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(test::copyProgramFolder(home_->path()));
    }

    void showsTheDefaults() {
        const test::CliRun run = cli({u"pricing"_s, u"show"_s});
        QCOMPARE(run.code, 0);
        // The output starts with the collect flag, then the currency table of rate and date; a
        // fresh copy ends with a single rule from 0 with multiplier 1 and every other column 0 or
        // none.
        QVERIFY2(run.out.startsWith(u"oncollect\tyes\n\ncurrency\trate\tdate\nCNY\t0.14\t"_s), qPrintable(run.out));
        QVERIFY2(run.out.contains(u"\nEUR\t1.08\t"_s), qPrintable(run.out));
        QVERIFY2(run.out.endsWith(u"\nfrom\tmultiplier\taddition\tending\tminimum\tshipping\tfees\tminprofit\n0\t1\t0\tnone\t0\t0\t0\t0\n"_s),
                 qPrintable(run.out));
    }

    void setsRatesRulesAndCollecting() {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // Rates come in currency and value pairs; the lower-case chf is shown as CHF, and each
        // rate set here is dated today.
        test::CliRun run = cli({u"pricing"_s, u"set"_s, u"rate"_s, u"CNY"_s, u"0.15"_s, u"chf"_s, u"1.12"_s});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.contains(u"\nCNY\t0.15\t"_s + today + u'\n'), qPrintable(run.out));
        QVERIFY2(run.out.contains(u"\nCHF\t1.12\t"_s + today + u'\n'), qPrintable(run.out));

        // A rule reads FROM:MULTIPLIER:ADDITION:ENDING:MINIMUM with optional
        // SHIPPING:FEES:MINPROFIT; 80% as multiplier becomes 1 + 0.8 = 1.8, and the rules are
        // listed by FROM, 0 before 10, not in the order given.
        run = cli({u"pricing"_s, u"set"_s, u"rules"_s, u"10:1.5:0:whole:0"_s, u"0:80%:1:.95:2:0.5:8:1"_s});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.endsWith(u"from\tmultiplier\taddition\tending\tminimum\tshipping\tfees\tminprofit\n"
                                  u"0\t1.8\t1\t.95\t2\t0.5\t8\t1\n10\t1.5\t0\twhole\t0\t0\t0\t0\n"_s),
                 qPrintable(run.out));
        // A category's own rules, shown after the account's; none removes them.
        run = cli({u"pricing"_s, u"set"_s, u"category"_s, u"Jewelry"_s, u"0:2:0:.90:0"_s});
        // The category's rules are printed after a category line, below the account's own rules
        // table.
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.endsWith(u"\ncategory\tJewelry\n\nfrom\tmultiplier\taddition\tending\tminimum\tshipping\t"
                                  u"fees\tminprofit\n0\t2\t0\t.90\t0\t0\t0\t0\n"_s),
                 qPrintable(run.out));
        // A second category, so that after Jewelry is removed the output still has a category to
        // show.
        run = cli({u"pricing"_s, u"set"_s, u"category"_s, u"Watches"_s, u"0:3:0:none:0"_s});
        // A category given with no rules removes that category's rules.
        run = cli({u"pricing"_s, u"set"_s, u"category"_s, u"Jewelry"_s});
        QCOMPARE(run.code, 0);
        QVERIFY2(!run.out.contains(u"Jewelry"_s) && run.out.contains(u"\ncategory\tWatches\n"_s), qPrintable(run.out));
        run = cli({u"pricing"_s, u"set"_s, u"oncollect"_s, u"no"_s});
        QCOMPARE(run.code, 0);

        // Kept in the account's product file.
        withProducts([](Database& prod) {
            // Read back from the product database: of the two categories one is left, and the
            // ending .95 is kept as PriceEnding{95}.
            const PricingRules rules = loadPricingRules(prod);
            QVERIFY(!rules.onCollect);
            QCOMPARE(rules.rate(u"CNY"_s), std::optional<double>(0.15));
            QCOMPARE(rules.rules.size(), 2);
            QCOMPARE(rules.rules[1].ending, PriceEnding::Whole);
            QCOMPARE(rules.rules[0], (PriceRule{0, 1.8, 1, PriceEnding{95}, 2, 0.5, 8, 1}));
            QCOMPARE(rules.categories.size(), 1);
        });
    }

    void wrongUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        // Each row gives the arguments and a phrase expected on stderr; parsing problems are in
        // English, value checks such as a zero rate or multiplier are in Chinese.
        QTest::newRow("nothing") << QStringList{u"pricing"_s} << u"give show or set WHAT VALUES"_s;
        QTest::newRow("rate without value") << QStringList{u"pricing"_s, u"set"_s, u"rate"_s, u"CNY"_s}
                                            << u"give each CURRENCY with its RATE"_s;
        QTest::newRow("odd rates") << QStringList{u"pricing"_s, u"set"_s, u"rate"_s, u"CNY"_s, u"1"_s, u"EUR"_s}
                                   << u"give each CURRENCY with its RATE"_s;
        // 0 parses as a number but is rejected as a rate, while x below fails parsing and gets the
        // English message.
        QTest::newRow("rate of 0") << QStringList{u"pricing"_s, u"set"_s, u"rate"_s, u"CNY"_s, u"0"_s}
                                   << u"汇率必须大于0：CNY"_s;
        QTest::newRow("rate not a number") << QStringList{u"pricing"_s, u"set"_s, u"rate"_s, u"CNY"_s, u"x"_s}
                                           << u"not a rate: x"_s;
        // .9 is not an accepted ending, unlike .99 and .95 used elsewhere, so the whole rule is
        // rejected and repeated in the message.
        QTest::newRow("bad ending") << QStringList{u"pricing"_s, u"set"_s, u"rules"_s, u"0:1.8:1:.9:0"_s}
                                    << u"not a rule FROM:MULTIPLIER:ADDITION:ENDING:MINIMUM[:SHIPPING:FEES:MINPROFIT]: 0:1.8:1:.9:0"_s;
        // The three optional parts come all together or not at all, so a rule has five or eight
        // parts; six is rejected.
        QTest::newRow("six parts") << QStringList{u"pricing"_s, u"set"_s, u"rules"_s, u"0:1.8:1:.99:0:1"_s}
                                   << u"not a rule FROM:MULTIPLIER:ADDITION:ENDING:MINIMUM[:SHIPPING:FEES:MINPROFIT]: 0:1.8:1:.99:0:1"_s;
        // Fees must stay below 100%; the eighth-part rule is otherwise valid.
        QTest::newRow("fees of 100%") << QStringList{u"pricing"_s, u"set"_s, u"rules"_s, u"0:1.8:1:.99:0:0:100:0"_s}
                                      << u"手续费比例须在0到100%之间（不含100%）"_s;
        QTest::newRow("category without prefix") << QStringList{u"pricing"_s, u"set"_s, u"category"_s, u" "_s}
                                                 << u"give the category PREFIX"_s;
        QTest::newRow("multiplier of 0") << QStringList{u"pricing"_s, u"set"_s, u"rules"_s, u"0:0:1:.99:0"_s}
                                         << u"倍数必须大于0"_s;
        // maybe is neither yes nor no, so the set command itself is reported as unknown.
        QTest::newRow("oncollect maybe") << QStringList{u"pricing"_s, u"set"_s, u"oncollect"_s, u"maybe"_s}
                                         << u"set takes rate, rules, category or oncollect yes|no"_s;
        QTest::newRow("reprice without products") << QStringList{u"reprice"_s} << u"give --all or product ids, not both"_s;
        QTest::newRow("reprice both") << QStringList{u"reprice"_s, u"--all"_s, u"1"_s}
                                      << u"give --all or product ids, not both"_s;
        QTest::newRow("reprice no id") << QStringList{u"reprice"_s, u"x1"_s} << u"not a product id: x1"_s;
    }
    void wrongUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        const test::CliRun run = cli(arguments);
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(problem), qPrintable(run.err));
        // Besides exit code 2, no usage error may write rules: the pricingrules table still has no
        // columns in the product database.
        withProducts([](Database& prod) { QVERIFY(prod.tableColumns(u"pricingrules"_s).empty()); });
    }

    // The sample products were never collected: none is repriced, each is
    // counted, and the run fails.
    void nothingToReprice() {
        // None of the five sample products has a kept source price, so each is counted as such and
        // the run exits 1.
        const test::CliRun run = cli({u"reprice"_s, u"--all"_s});
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, u"已按定价规则重新定价0个产品。5个产品没有保存的采集价格，未改价。\n"
                          u"0 products repriced, 0 unchanged, 5 without a kept source price, 0 without an exchange rate\n"_s);
    }

    void repricesFromTheKeptSource() {
        qint64 first = 0;
        qint64 second = 0;
        withProducts([&](Database& prod) {
            // The two lowest ids; only the first is given a kept source price, the second stays
            // without one.
            RecordSet rows = prod.query(u"select id from prod order by id"_s);
            first = rows.number(u"id"_s);
            rows.next();
            second = rows.number(u"id"_s);
            // The kept source price is a JSON tier table keyed by option name, here the empty
            // name, with one tier for 1 to 9 pieces at 23.5 CNY.
            const QString yuan = u"{\"\":[{\"min\":1,\"max\":9,\"pri\":23.5,\"days\":3}]}"_s;
            QVERIFY(keepSourcePrice(prod, first, SourcePrice{u"CNY"_s, yuan}));
        });
        // One rule from 0: multiplier 1.8, addition 1, ending .99, no minimum.
        QCOMPARE(cli({u"pricing"_s, u"set"_s, u"rules"_s, u"0:1.8:1:.99:0"_s}).code, 0);
        // Repricing both ids reprices only the first; the second is counted as having no kept
        // source price.
        const test::CliRun run = cli({u"reprice"_s, QString::number(first), QString::number(second)});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, u"已按定价规则重新定价1个产品。1个产品没有保存的采集价格，未改价。\n"
                          u"1 products repriced, 0 unchanged, 1 without a kept source price, 0 without an exchange rate\n"_s);
        withProducts([&](Database& prod) {
            const QString price = prod.query(u"select price from prod where id=?"_s, {first}).text(u"price"_s);
            // 23.5 × 0.14 = 3.29, × 1.8 = 5.922, + 1 = 6.922, and the .99 ending gives 6.99.
            QVERIFY2(price.contains(u"\"pri\":6.99"_s), qPrintable(price));
        });
        // Again: the same prices, nothing repriced.
        const test::CliRun again = cli({u"reprice"_s, QString::number(first)});
        // The second run finds the same price, counts the product as unchanged, and exits 1
        // because nothing was repriced.
        QCOMPARE(again.code, 1);
        QVERIFY2(again.out.startsWith(u"已按定价规则重新定价0个产品。1个产品价格不变。\n"_s), qPrintable(again.out));

        // products --json: the kept cost (23.5 × 0.14) and the profit (6.99 − 3.29);
        // null for a product without a kept source price.
        const test::CliRun listed = cli({u"products"_s, u"--json"_s});
        QCOMPARE(listed.code, 0);
        // The whole stdout of products --json is one JSON object whose items list holds each
        // product.
        const Dict listing = json::parseDict(listed.out.trimmed());
        int seen = 0;
        for (const Value& item : listing.value(u"items"_s).toList().items()) {
            const Dict& product = item.toDict();
            const qint64 id = qint64(product.value(u"id"_s).toNumber());
            if (id == first) {
                QCOMPARE(json::toJson(product.value(u"cost"_s)), u"3.29"_s);
                // 6.99 − 3.29 = 3.70, which the JSON writer prints as 3.7.
                QCOMPARE(json::toJson(product.value(u"profit"_s)), u"3.7"_s);
                ++seen;
            } else if (id == second) {
                QVERIFY(product.value(u"cost"_s).isNull());
                QVERIFY(product.value(u"profit"_s).isNull());
                ++seen;
            }
        }
        // Both products must appear in the listing, so the checks above cannot pass by finding
        // neither.
        QCOMPARE(seen, 2);
    }

    void unknownProduct() {
        const test::CliRun run = cli({u"reprice"_s, u"999999"_s});
        QCOMPARE(run.code, 1);
        // An unknown id ends the run with 1 and names the id on stderr.
        QVERIFY2(run.err.contains(u"999999"_s), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestPricingCli)
#include "tst_pricingcli.moc"
