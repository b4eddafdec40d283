/*
 * Normalises, checks and posts tiered price tables. Each option's tiers are cut to a limit, their
 * prices and days follow the field rules, and their ranges are pushed forward so each tier starts
 * after the one before. checkPriceTiers tests the same range rules without changing anything.
 * priceToPost parses and normalises a table, then renames its tier members for the back office.
 */
#include "startup/pricetable.h"

#include "common/number.h"
#include "startup/fieldrules.h"

#include <cmath>
#include <limits>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Numbers go back as whole numbers when they are whole, as they came.
Value numberValue(double number) {
    // Example: 3.0 comes back as int 3, while 2.5 and 3e10 stay doubles.
    if (number == std::floor(number) && std::abs(number) <= std::numeric_limits<int>::max())
        return Value(int(number));
    return Value(number);
}

double number(const Dict& tier, const QString& key) {
    return tier.value(key).toNumber();
}

// The value follows its field's rules and stays a JSON number; a value the
// rules leave empty (none given, no default) stays empty text.
void normalizeField(Dict& tier, const QString& key, const Dict& definition) {
    QString text = tier.text(key);
    normalizeValue(text, definition);
    if (text.isEmpty())
        tier.set(key, text);
    else
        tier.set(key, numberValue(readNumber(text)));
}

} // namespace

bool isPriceFilled(const Dict& table) {
    if (table.isEmpty()) return false;
    for (qsizetype i = 0; i < table.count(); ++i) {
        if (table.valueAt(i).toList().isEmpty()) return false;
    }
    return true;
}

Dict& normalizePriceTiers(Dict& table, const Dict& fieldDefs) {
    const int mostTiers = fieldDefs.value(u"price"_s).toDict().value(u"f"_s).toInt();
    const Dict& priDefinition = fieldDefs.value(u"pri"_s).toDict();
    const Dict& daysDefinition = fieldDefs.value(u"days"_s).toDict();
    const QString min = u"min"_s;
    const QString max = u"max"_s;

    for (qsizetype i = 0; i < table.count(); ++i) {
        // asList gives a reference, so the tiers are changed inside the table itself.
        List& tiers = table.valueAt(i).asList();
        // A zero limit means no limit, as for every rule of a field definition.
        while (mostTiers > 0 && tiers.count() > mostTiers)
            tiers.removeAt(tiers.count());

        for (qsizetype n = 1; n <= tiers.count(); ++n) {
            Dict& tier = tiers.at(n).asDict();
            normalizeField(tier, u"days"_s, daysDefinition);
            normalizeField(tier, u"pri"_s, priDefinition);
            // Example of the next rules: tiers {min 3, max 2} and {min 2, max 10} become {min 1,
            // max 2} and {min 3, max 10}. The first start falls to 1, max 2 stays because 1 < 2,
            // and the next min moves to 2 + 1.
            if (n == 1 && number(tier, min) > 1) tier.set(min, numberValue(1));
            // An empty or backward range is widened; for example, min 5 and max 5 give max 6.
            if (number(tier, min) >= number(tier, max)) tier.set(max, numberValue(number(tier, min) + 1));
            if (n < tiers.count()) {
                Dict& next = tiers.at(n + 1).asDict();
                // The next tier's new min is checked again when the loop reaches that tier, so a
                // push carries down the whole list.
                if (number(tier, max) >= number(next, min)) next.set(min, numberValue(number(tier, max) + 1));
            }
        }
    }
    return table;
}

bool checkPriceTiers(const Dict& table) {
    const QString min = u"min"_s;
    const QString max = u"max"_s;
    for (qsizetype i = 0; i < table.count(); ++i) {
        const List& tiers = table.valueAt(i).toList();
        for (qsizetype n = 1; n <= tiers.count(); ++n) {
            const Dict& tier = tiers.at(n).toDict();
            if (n == 1 && number(tier, min) > 1) return false;
            if (number(tier, min) >= number(tier, max)) return false;
            // These are the three rules normalizePriceTiers enforces, so a normalised table always
            // passes.
            if (n < tiers.count() && number(tier, max) >= number(tiers.at(n + 1).toDict(), min)) return false;
        }
    }
    return true;
}

bool priceToPost(const QString& priceText, Dict& postFields, const Dict& fieldDefs) {
    Dict table = json::parseDict(priceText);
    if (!isPriceFilled(table)) return false;
    normalizePriceTiers(table, fieldDefs);

    Dict posted;
    for (qsizetype i = 0; i < table.count(); ++i) {
        List tiers;
        for (const Value& item : table.valueAt(i).toList().items()) {
            const Dict& tier = item.toDict();
            tiers.append(Dict{
                {u"amountMin"_s, tier.text(u"min"_s)},
                {u"amountMax"_s, tier.text(u"max"_s)},
                {u"price"_s, tier.text(u"pri"_s)},
                {u"sendDay"_s, tier.text(u"days"_s)},
                {u"id"_s, tier.text(u"id"_s)},
            });
        }
        posted.set(table.keyAt(i), std::move(tiers));
    }
    // keyAt indexes from 0, so firstKey names the first option; isPriceFilled above ensures there
    // is one.
    posted.set(u"firstKey"_s, table.keyAt(0));

    // The whole table goes as JSON text into one post field, named by "b" of the "price"
    // definition.
    postFields.set(fieldDefs.value(u"price"_s).toDict().text(u"b"_s), json::toJson(posted));
    return true;
}

} // namespace velmora
