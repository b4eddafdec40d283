/*
 * Reads the product data a marketplace page embeds as JSON in its script and answers readers'
 * questions about it: title, pictures, attributes, category ids and names, unit, lot size, package
 * measures, description address, and price tables with their currency. The constructor cuts the
 * JSON object out of the page at a caller-given marker, keeps its "data" part when there is one,
 * and copies numbered init-data blocks under the module names the readers ask for. Every reader
 * goes through find and first: a dotted path whose first name is searched breadth-first a few
 * levels deep and cached per name. Prices pass through priceOf and priceFromText, which take
 * numbers, formatted texts or amount objects alike.
 */
#include "collect/pagedata.h"

#include "common/regex.h"
#include "common/text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

// Components sit a few levels down at most; a bound keeps a hostile page cheap.
constexpr int searchDepth = 5;

// One static unset value lets lookups that find nothing return a reference that outlives the call.
const Value& unsetValue() {
    static const Value unset;
    return unset;
}

// The shallowest value stored under key anywhere in the tree.
const Value* findKey(const Value& root, const QString& key) {
    // Breadth-first: each pass holds the containers of one depth, so a key near the top wins over
    // a deeper one of the same name, and within a depth the first container in order that holds it
    // wins. The passes cover depths 0 to 4.
    std::vector<const Value*> level{&root};
    for (int depth = 0; depth < searchDepth && !level.empty(); ++depth) {
        std::vector<const Value*> next;
        for (const Value* value : level) {
            if (value->isDict()) {
                const Dict& dict = value->toDict();
                // The pointer points into the searched tree, not at a copy.
                if (dict.contains(key)) return &dict.value(key);
                for (qsizetype i = 0; i < dict.count(); ++i) {
                    const Value& child = dict.valueAt(i);
                    if (child.isDict() || child.isList()) next.push_back(&child);
                }
            } else if (value->isList()) {
                for (const Value& child : value->toList().items())
                    if (child.isDict() || child.isList()) next.push_back(&child);
            }
        }
        // When a level adds no containers the loop ends before searchDepth.
        level.swap(next);
    }
    return nullptr;
}

// Blank text, an empty list or dict, unset and null count as absent, so first moves on to its next
// path; a number counts as present even when it is 0.
bool isPresent(const Value& value) {
    if (value.isText()) return !trimBlanks(value.toText()).isEmpty();
    if (value.isList()) return !value.toList().isEmpty();
    if (value.isDict()) return !value.toDict().isEmpty();
    return !value.isUnset() && !value.isNull();
}

// A price given as a number, a formatted text or an amount object
// ({"value": 12.34, "formatedAmount": "US $12.34"}); 0 when there is none.
double priceOf(const Value& value, int depth = 0) {
    // Numbers come back as they are, 0 or negative included; only lists and dicts recurse. Past
    // depth 3 the search stops at 0.
    if (value.isNumber()) return value.toNumber();
    if (value.isText()) return PageData::priceFromText(value.textView());
    if (depth > 3) return 0;
    if (value.isList())
        return value.toList().isEmpty() ? 0 : priceOf(value.toList().items().front(), depth + 1);
    if (!value.isDict()) return 0;
    const Dict& amount = value.toDict();
    // Keys are tried in order and the first positive price wins: {"value": 0, "formatedAmount":
    // "US $12.34"} skips value and returns 12.34 from the text.
    for (const QString& key :
         {u"value"_s, u"minActivityAmount"_s, u"minAmount"_s, u"amount"_s, u"minPrice"_s, u"warmUpPrice"_s,
          u"salePrice"_s, u"salePriceString"_s, u"formatedAmount"_s, u"formattedAmount"_s,
          u"formatedActivityPrice"_s, u"formatedPrice"_s, u"originalPrice"_s}) {
        const double price = priceOf(amount.value(key), depth + 1);
        if (price > 0) return price;
    }
    return 0;
}

// A measure as plain text ("0.5", "12"); empty when it is not above 0.
QString measureText(const Value& value) {
    // NaN fails the "> 0" test; 'g' with 12 digits writes 0.5 as "0.5" and 12.0 as "12".
    const double number = priceOf(value);
    if (!(number > 0) || !std::isfinite(number)) return QString();
    return QString::number(number, 'g', 12);
}

QString textOf(const Value& value) {
    return trimBlanks(value.toText());
}

// The name a seller gave an option value, else the marketplace's one.
QString valueName(const Dict& value) {
    for (const QString& key :
         {u"propertyValueDefinitionName"_s, u"propertyValueDisplayName"_s, u"propertyValueName"_s}) {
        const QString name = textOf(value.value(key));
        if (!name.isEmpty()) return name;
    }
    return QString();
}

QString idText(const Value& value) {
    // A numeric id is cut to a whole number, so 193.0 is written "193" rather than "193.0".
    if (value.isNumber()) return QString::number(qint64(value.toNumber()));
    return textOf(value);
}

// Exactly three digits from position at: a group of thousands after a blank.
bool thousandsFollow(QStringView text, qsizetype at) {
    // For "1 234,50" with at pointing to "2", three digits follow and then a comma, so the blank
    // is a thousands gap; in "1 2345" the fourth digit makes it false.
    if (at + 3 > text.size()) return false;
    for (qsizetype i = at; i < at + 3; ++i)
        if (!text[i].isDigit()) return false;
    return at + 3 == text.size() || !text[at + 3].isDigit();
}

} // namespace

// The currency code of a price text: first a sign from the table, then a code written out; empty
// when neither occurs.
QString currencyOfPriceText(QStringView text) {
    static const std::pair<const char16_t*, const char16_t*> signs[] = {
        {u"US $", u"USD"}, {u"US$", u"USD"},  {u"C $", u"CAD"},  {u"C$", u"CAD"},   {u"CA $", u"CAD"},
        {u"AU $", u"AUD"}, {u"AU$", u"AUD"},  {u"A$", u"AUD"},   {u"NZ $", u"NZD"}, {u"HK $", u"HKD"},
        {u"S$", u"SGD"},   {u"R$", u"BRL"},   {u"MX$", u"MXN"},  {u"€", u"EUR"},    {u"£", u"GBP"},
        {u"руб", u"RUB"},  {u"₽", u"RUB"},    {u"zł", u"PLN"},   {u"₴", u"UAH"},    {u"грн", u"UAH"},
        {u"₩", u"KRW"},    {u"₺", u"TRY"},    {u"₹", u"INR"},    {u"₪", u"ILS"},    {u"CN¥", u"CNY"},
        {u"JP¥", u"JPY"}};
    // Signs are tried in table order, which matters where one contains another: "US$" holds "S$",
    // and listing it first keeps "US$ 5" from reading as SGD.
    for (const auto& [sign, code] : signs)
        if (text.contains(QStringView(sign))) return QString::fromUtf16(code);
    // A code written out: "EUR 3,500.00", "3.500,00 EUR".
    static const QRegularExpression code(
        u"(?<![A-Za-z])(USD|EUR|GBP|CAD|AUD|NZD|CHF|PLN|CZK|HUF|SEK|NOK|DKK|JPY|CNY|HKD|SGD|MXN|BRL|RUB|"
        u"UAH|KRW|TRY|INR|ILS)(?![A-Za-z])"_s);
    // The lookarounds keep codes inside longer words from matching; with no match the captured
    // group is an empty string.
    return code.match(text).captured(1);
}

// Whole numbers inside int range become int values, e.g. 999.0 becomes 999; 12.5, infinities and
// values from 2147483647 up stay doubles.
Value plainNumber(double number) {
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 2147483647.0)
        return Value(int(number));
    return Value(number);
}

// Any early return leaves data_ unset, and then every reader yields unset values, empty texts or
// empty lists.
PageData::PageData(const QString& page, const QString& start) {
    if (start.isEmpty() || page.isEmpty()) return;
    // Group 1 of the start pattern must end with the object's opening brace; that text is then
    // located again in the page.
    const QString marker = regexGroup(page, start, 1);
    if (!marker.endsWith(u'{')) return;
    const qsizetype at = page.indexOf(marker);
    if (at < 0) return;
    // Parsing starts at the brace itself: marker.size() - 1 steps back over the "{" at the
    // marker's end.
    Value root = json::parse(QStringView(page).mid(at + marker.size() - 1));
    if (!root.isDict()) return;
    // The components stand under "data" on most pages, at the top on some.
    if (root.toDict().value(u"data"_s).isDict())
        data_ = std::move(root.asDict().slot(u"data"_s));
    else
        data_ = std::move(root);
    nameNumberedBlocks();
}

// Init-data pages key their blocks as "stem_number"; a block "price_123" whose "fields" is a dict
// gets that dict copied under "priceModule", so readers asking for module paths find it too.
void PageData::nameNumberedBlocks() {
    // The block stems of init-data pages and the module names the readers know.
    static const std::pair<const char16_t*, const char16_t*> stems[] = {
        {u"titleBanner", u"titleModule"},     {u"price", u"priceModule"},
        {u"imageView", u"imageModule"},       {u"sku", u"skuModule"},
        {u"specsInfo", u"specsModule"},       {u"breadcrumb", u"breadcrumbComponent"},
        {u"description", u"descriptionModule"}, {u"quantity", u"quantityModule"},
        {u"packageInfo", u"packageComponent"}, {u"category", u"categoryModule"}};
    // Only letters, one underscore and digits match, so "price_12" gives stem "price" and
    // "price_x" or "priceBlock" give none.
    static const QRegularExpression numbered(u"^([A-Za-z]+)_\\d+$"_s);
    const auto name = [&](Dict& holder) {
        Dict named;
        for (qsizetype i = 0; i < holder.count(); ++i) {
            const QString stem = numbered.match(holder.keyAt(i)).captured(1);
            const Value& fields = holder.valueAt(i).toDict().value(u"fields"_s);
            if (stem.isEmpty() || !fields.isDict()) continue;
            for (const auto& [from, to] : stems) {
                const QString module = QString::fromUtf16(to);
                // A module name the holder already has is left alone, and among several numbered
                // blocks of one stem the first in order is kept.
                if (stem == QStringView(from) && !holder.contains(module) && !named.contains(module))
                    named.set(module, fields);
            }
        }
        // New names are set only after the scan, so the holder is not changed while its members
        // are walked by index.
        for (qsizetype i = 0; i < named.count(); ++i)
            holder.set(named.keyAt(i), named.valueAt(i));
    };
    // The blocks stand at the top of the data or one level down ("data.data").
    if (!data_.isDict()) return;
    // Both the top of the data and a nested "data" dict are named, one pass each.
    name(data_.asDict());
    if (data_.toDict().value(u"data"_s).isDict()) name(data_.asDict().slot(u"data"_s).asDict());
}

// The first name of the path is found anywhere within the search depth; each later name must be a
// member of a dict, otherwise the result is unset.
const Value& PageData::find(QStringView path) const {
    if (!data_.isDict()) return unsetValue();
    const QStringList names = path.toString().split(u'.');
    // Each block is looked for once: most readers ask for the same few.
    auto known = found_.constFind(names.constFirst());
    // found_ is changed from a const method and keeps a null entry for a name that was not found,
    // so a missing block is searched for once too.
    if (known == found_.constEnd())
        known = found_.insert(names.constFirst(), findKey(data_, names.constFirst()));
    const Value* value = known.value();
    // "PRICE.targetSkuPriceInfo.originalPrice" finds PRICE wherever it lies, then takes
    // targetSkuPriceInfo and originalPrice as direct members in turn.
    for (qsizetype i = 1; value && i < names.size(); ++i)
        value = value->isDict() ? &value->toDict().value(names[i]) : nullptr;
    return value ? *value : unsetValue();
}

// Paths are tried in the given order, so the page layouts earlier in the list win when several are
// present.
const Value& PageData::first(std::initializer_list<QStringView> paths) const {
    for (QStringView path : paths) {
        const Value& value = find(path);
        if (isPresent(value)) return value;
    }
    return unsetValue();
}

QString PageData::title() const {
    return textOf(first({u"productInfoComponent.subject", u"titleModule.subject", u"PRODUCT_TITLE.text",
                         u"GLOBAL_DATA.globalData.subject"}));
}

QStringList PageData::pictures() const {
    QStringList addresses;
    // A block of another name that holds the list is read too.
    const Value& list = first({u"imageComponent.imagePathList", u"imageModule.imagePathList",
                               u"HEADER_IMAGE_PC.imagePathList", u"imagePathList"});
    for (const Value& address : list.toList().items()) {
        const QString text = textOf(address);
        if (!text.isEmpty()) addresses.append(text);
    }
    return addresses;
}

// Specification rows come first, then the buyer's options, whose values replace a specification
// row of the same name.
Dict PageData::attributes() const {
    Dict attributes;
    const Value& props = first({u"productPropComponent.props", u"specsModule.props",
                                u"PRODUCT_PROP_PC.showedProps", u"PRODUCT_PROP_PC.props"});
    for (const Value& prop : props.toList().items()) {
        const Dict& pair = prop.toDict();
        QString name = textOf(pair.value(u"attrName"_s));
        if (name.isEmpty()) name = textOf(pair.value(u"name"_s));
        QString value = textOf(pair.value(u"attrValue"_s));
        if (value.isEmpty()) value = textOf(pair.value(u"value"_s));
        if (name.isEmpty()) continue;
        const QString known = attributes.text(name);
        // Repeated rows of one name are merged: "Red" then "Blue" gives "Red,Blue", a second "Red"
        // is not added again, and an empty value keeps what is known.
        if (!known.isEmpty())
            value = value.isEmpty() || known.split(u',').contains(value) ? known : known + u',' + value;
        attributes.set(name, value);
    }
    // The options the buyer picks from are attributes with several values.
    for (const Value& option : skuProperties().toList().items()) {
        const Dict& property = option.toDict();
        const QString name = textOf(property.value(u"skuPropertyName"_s));
        if (name.isEmpty()) continue;
        QStringList values;
        for (const Value& value : property.value(u"skuPropertyValues"_s).toList().items()) {
            const QString text = valueName(value.toDict());
            if (!text.isEmpty() && !values.contains(text)) values.append(text);
        }
        if (!values.isEmpty()) attributes.set(name, values.join(u','));
    }
    return attributes;
}

// The display name of one variant: its option value names joined with " / ".
QString PageData::optionName(const Dict& sku, const Dict& valueNames) const {
    QStringList names;
    const QString attr = textOf(sku.value(u"skuAttr"_s));
    if (!attr.isEmpty()) {
        // "14:193#Black;5:100014064" — a name after "#" is the seller's own.
        for (const QString& part : attr.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype hash = part.indexOf(u'#');
            // For "14:193#Black;5:100014064" the first part gives "Black" and the second the name
            // of value id 100014064 from valueNames; an id with no name gives an empty text that
            // is dropped below.
            names.append(hash >= 0 ? part.mid(hash + 1) : valueNames.text(part.section(u':', 1, 1)));
        }
    } else {
        // "193,200001", or "14:193;5:200001" on some pages.
        for (const QString& id :
             textOf(sku.value(u"skuPropIds"_s)).split(QRegularExpression(u"[,;]"_s), Qt::SkipEmptyParts))
            names.append(valueNames.text(id.section(u':', -1).trimmed()));
    }
    QStringList kept;
    for (const QString& name : std::as_const(names)) {
        const QString text = trimBlanks(name);
        if (!text.isEmpty()) kept.append(text);
    }
    // Option names become keys of the price table, which are written
    // without escapes: quotes are left out.
    return kept.join(u" / "_s).remove(u'"').remove(u'\'');
}

const Value& PageData::skuProperties() const {
    return first(
        {u"skuComponent.productSKUPropertyList", u"skuModule.productSKUPropertyList", u"SKU.skuProperties"});
}

// Three layouts are read in turn: a list of variant prices, the same list as JSON text, and
// separate path and price maps joined here.
Value PageData::skuPrices() const {
    Value skus = first({u"priceComponent.skuPriceList", u"skuComponent.skuPriceList",
                        u"skuModule.skuPriceList", u"priceModule.skuPriceList"});
    if (skus.isList()) return skus;
    // Some pages give the list as JSON text.
    const Value& text = first({u"priceComponent.skuJson", u"skuComponent.skuJson", u"skuModule.skuJson"});
    if (text.isText()) return json::parse(text.textView());
    // The newest pages keep the variants' paths apart from their prices,
    // which are keyed by the variant's id.
    const Value& paths = find(u"SKU.skuPaths");
    const Dict& prices = find(u"PRICE.skuPriceInfoMap").toDict();
    List list;
    const auto add = [&](const Value& entry) {
        const Dict& path = entry.toDict();
        QString id = idText(path.value(u"skuIdStr"_s));
        if (id.isEmpty()) id = idText(path.value(u"skuId"_s));
        // Each built entry has the shape of the older lists: skuAttr holds the option path and
        // skuVal the price entry for the variant's id, preferring skuIdStr over skuId.
        list.append(Dict{{u"skuAttr"_s, path.value(u"path"_s)}, {u"skuVal"_s, prices.value(id)}});
    };
    for (const Value& entry : paths.toList().items())
        add(entry);
    // skuPaths may be a list or a dict; a value is only one of them, so just one of the two loops
    // adds entries.
    for (qsizetype i = 0; i < paths.toDict().count(); ++i)
        add(paths.toDict().valueAt(i));
    return list;
}

// A table differing from the regular one, else empty: an activity table identical to the regular
// one says nothing new.
QString PageData::activityPriceTable() const {
    const QString activity = priceTable(PriceKind::Activity);
    return activity == priceTable(PriceKind::Regular) ? QString() : activity;
}

QString PageData::priceTable(PriceKind kind) const {
    const Value skus = skuPrices();
    Dict valueNames;
    // Both id forms map to the value name, so variants naming either form find it.
    for (const Value& option : skuProperties().toList().items()) {
        for (const Value& value : option.toDict().value(u"skuPropertyValues"_s).toList().items()) {
            const Dict& entry = value.toDict();
            const QString name = valueName(entry);
            for (const QString& key : {u"propertyValueId"_s, u"propertyValueIdLong"_s}) {
                const QString id = idText(entry.value(key));
                if (!id.isEmpty()) valueNames.set(id, name);
            }
        }
    }
    // The purchase limit becomes the top of the one quantity tier: 5.7 gives max 5, and a limit
    // below 1 or missing gives 999.
    const double limit =
        first({u"quantityComponent.purchaseLimitNumMax", u"quantityModule.purchaseLimitNumMax",
               u"productInfoComponent.purchaseLimitNumMax"})
            .toNumber();
    // The page names no shipping days: the field's own default applies.
    const auto tier = [&](double price) {
        return List{Dict{{u"min"_s, 1},
                         {u"max"_s, plainNumber(limit >= 1 ? std::floor(limit) : 999)},
                         {u"pri"_s, plainNumber(price)},
                         {u"days"_s, QString()}}};
    };

    Dict table;
    // The first variant of each name sets its row; variants without a positive price are left out
    // of the table.
    for (const Value& entry : skus.toList().items()) {
        const Dict& sku = entry.toDict();
        // The prices sit in a skuVal dict on most layouts, on the entry itself on others.
        const Dict& values = sku.value(u"skuVal"_s).isDict() ? sku.value(u"skuVal"_s).toDict() : sku;
        const double price = variantPrice(values, kind).first;
        if (!(price > 0)) continue;
        const QString name = optionName(sku, valueNames);
        if (!table.contains(name)) table.set(name, tier(price));
    }
    // With no priced variant the table gets one row under an empty name from the product's own
    // price.
    if (table.isEmpty()) {
        const double price = productPrice(kind).first;
        if (price > 0) table.set(QString(), tier(price));
    }
    return table.isEmpty() ? QString() : json::toJson(Value(table));
}

// The regular kind tries its keys and then falls through to the activity keys, so a variant priced
// only on sale still gets a regular price. The key that gave the price is returned too, so
// priceCurrency can read the currency from that same field.
std::pair<double, QString> PageData::variantPrice(const Dict& values, PriceKind kind) const {
    // Each kind in the marketplace's own currency first, the visitor's currency last.
    static const QString regular[] = {u"skuCalPrice"_s, u"skuAmount"_s, u"originalPrice"_s,
                                      u"skuMultiCurrencyCalPrice"_s, u"price"_s};
    static const QString activity[] = {u"actSkuCalPrice"_s, u"skuActivityAmount"_s, u"warmUpPrice"_s,
                                       u"salePrice"_s, u"salePriceString"_s, u"actSkuMultiCurrencyCalPrice"_s};
    if (kind == PriceKind::Regular) {
        for (const QString& key : regular) {
            const double price = priceOf(values.value(key));
            if (price > 0) return {price, key};
        }
    }
    for (const QString& key : activity) {
        const double price = priceOf(values.value(key));
        if (price > 0) return {price, key};
    }
    return {0, QString()};
}

// Same order as variantPrice but over page paths; the path found is returned for currencyOf.
std::pair<double, QString> PageData::productPrice(PriceKind kind) const {
    static const QStringView regular[] = {u"priceComponent.origPrice", u"priceModule.minAmount",
                                          u"priceModule.formatedPrice", u"PRICE.targetSkuPriceInfo.originalPrice",
                                          u"productInfoComponent.minPrice"};
    static const QStringView activity[] = {u"priceComponent.discountPrice", u"priceModule.minActivityAmount",
                                           u"priceModule.formatedActivityPrice", u"PRICE.targetSkuPriceInfo"};
    if (kind == PriceKind::Regular) {
        for (QStringView path : regular) {
            const double price = priceOf(find(path));
            if (price > 0) return {price, path.toString()};
        }
    }
    for (QStringView path : activity) {
        const double price = priceOf(find(path));
        if (price > 0) return {price, path.toString()};
    }
    return {0, QString()};
}

// The currency of the first variant that has a regular price decides; without one, the product
// price's does.
QString PageData::priceCurrency() const {
    const Value skus = skuPrices();
    for (const Value& entry : skus.toList().items()) {
        const Dict& sku = entry.toDict();
        const Dict& values = sku.value(u"skuVal"_s).isDict() ? sku.value(u"skuVal"_s).toDict() : sku;
        const auto [price, key] = variantPrice(values, PriceKind::Regular);
        if (price > 0) return currencyOf(values.value(key), key);
    }
    const auto [price, path] = productPrice(PriceKind::Regular);
    return price > 0 ? currencyOf(find(path), path) : QString();
}

// Tried in turn: a three-letter code in an amount object, the object's formatted text, a sign or
// code in a text, the page's currency for text showing some other sign, the page's currency for
// MultiCurrency keys, and otherwise USD.
QString PageData::currencyOf(const Value& value, QStringView key) const {
    const QString pageCurrency =
        textOf(first({u"currencyComponent.currencyCode", u"commonModule.currencyCode", u"priceModule.currencyCode"}))
            .toUpper();
    if (value.isDict()) {
        for (const QString& name : {u"currency"_s, u"currencyCode"_s}) {
            const QString code = textOf(value.toDict().value(name)).toUpper();
            if (code.size() == 3) return code;
        }
        for (const QString& name : {u"formatedAmount"_s, u"formattedAmount"_s}) {
            // The formatted text is read with the same key, so a bare number in it still goes by
            // the key.
            if (value.toDict().value(name).isText()) return currencyOf(value.toDict().value(name), key);
        }
    }
    if (value.isText()) {
        // The sign the price text shows; a bare number is in the page's currency.
        const QString shown = currencyOfPriceText(value.textView());
        if (!shown.isEmpty()) return shown;
        // A sign of no known currency: the page's. A bare number goes by its key.
        const bool bare = std::all_of(value.textView().begin(), value.textView().end(), [](QChar c) {
            return c.isDigit() || c == u'.' || c == u',' || c.isSpace();
        });
        if (!bare && !pageCurrency.isEmpty()) return pageCurrency;
    }
    // The visitor's-currency prices are in the page's currency; the rest
    // are the marketplace's own dollar prices.
    if (key.contains(u"MultiCurrency") && !pageCurrency.isEmpty()) return pageCurrency;
    return u"USD"_s;
}

// Ids without empty ones, "0" or repeats: the page's own category id first, then the category
// path, then the breadcrumb ids, each walked from its end backwards.
QStringList PageData::categoryIds() const {
    QStringList ids;
    const auto add = [&](const QString& id) {
        if (!id.isEmpty() && id != u"0"_s && !ids.contains(id)) ids.append(id);
    };
    add(idText(
        first({u"productInfoComponent.categoryId", u"commonModule.categoryId", u"actionModule.categoryId",
               u"skuModule.categoryId", u"GLOBAL_DATA.globalData.categoryId", u"categoryId"})));
    // "509/50906": the top first.
    const QStringList path =
        textOf(find(u"productInfoComponent.categoryPaths")).split(u'/', Qt::SkipEmptyParts);
    // "509/50906" gives 50906 before 509.
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        add(path[i].trimmed());
    const List crumbs =
        first({u"breadcrumbComponent.pathList", u"crossLinkModule.breadCrumbPathList"}).toList();
    for (qsizetype i = crumbs.count(); i >= 1; --i)
        add(idText(crumbs.at(i).toDict().value(u"cateId"_s)));
    return ids;
}

// With Home (no id), Electronics (509) and Phones (50906) this gives "Electronics >> Phones"; only
// when no crumb has an id are all names kept.
QString PageData::categoryNames() const {
    const List crumbs =
        first({u"breadcrumbComponent.pathList", u"crossLinkModule.breadCrumbPathList"}).toList();
    bool withIds = false;
    for (const Value& crumb : crumbs.items())
        withIds = withIds || crumb.toDict().value(u"cateId"_s).toNumber() > 0;
    QStringList names;
    for (const Value& crumb : crumbs.items()) {
        const Dict& entry = crumb.toDict();
        // Home and "all categories" carry no category id.
        if (withIds && !(entry.value(u"cateId"_s).toNumber() > 0)) continue;
        const QString name = textOf(entry.value(u"name"_s));
        if (!name.isEmpty()) names.append(name);
    }
    return names.join(u" >> "_s);
}

// "piece" and "pieces" give "piece/pieces"; equal names, or one missing, give the single one.
QString PageData::unit() const {
    const QString single =
        textOf(first({u"productInfoComponent.oddUnitName", u"quantityComponent.oddUnitName",
                      u"quantityModule.oddUnitName", u"priceModule.oddUnitName"}));
    const QString several =
        textOf(first({u"productInfoComponent.multiUnitName", u"quantityComponent.multiUnitName",
                      u"quantityModule.multiUnitName", u"priceModule.multiUnitName"}));
    // Units are listed as "piece/pieces".
    if (single.isEmpty() || several.isEmpty() || single == several)
        return single.isEmpty() ? several : single;
    return single + u'/' + several;
}

QString PageData::lotSize() const {
    const QString packageType = textOf(find(u"packageComponent.packageType"));
    // A package type, when given, decides alone; only without one do the lot flags count.
    const bool byLot =
        packageType.isEmpty()
            ? first({u"productInfoComponent.lot", u"priceModule.lot", u"quantityModule.lot"}).toBool()
            : packageType.compare(u"sell_by_lot"_s, Qt::CaseInsensitive) == 0;
    // Items not sold by lot have no lot size, whatever the lot numbers say.
    if (!byLot) return QString();
    const QString fromPackage = measureText(find(u"packageComponent.lotNum"));
    if (!fromPackage.isEmpty()) return fromPackage;
    return measureText(first(
        {u"productInfoComponent.numberPerLot", u"priceModule.numberPerLot", u"quantityModule.numberPerLot"}));
}

QString PageData::weight() const {
    return measureText(find(u"packageComponent.weight"));
}

// Always three entries, length, width and height, with an empty text for each missing or
// non-positive measure.
QStringList PageData::size() const {
    return {measureText(find(u"packageComponent.length")), measureText(find(u"packageComponent.width")),
            measureText(find(u"packageComponent.height"))};
}

QString PageData::descriptionUrl() const {
    return textOf(first({u"productDescComponent.descriptionUrl", u"descriptionModule.descriptionUrl",
                         u"DESC.pcDescUrl", u"DESC.descUrl", u"descriptionUrl"}));
}

// Reads the first number in a price text; 0 when it has no digits.
double PageData::priceFromText(QStringView text) {
    qsizetype start = 0;
    while (start < text.size() && !text[start].isDigit())
        ++start;
    QString digits;
    qsizetype dots = 0;
    qsizetype commas = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit()) {
            digits.append(QChar(u'0' + c.digitValue()));
        } else if (c == u'.' || c == u',') {
            digits.append(c);
            (c == u'.' ? dots : commas) += 1;
        } else if ((c == u' ' || c == QChar(0xa0) || c == QChar(0x202f)) && thousandsFollow(text, i + 1)) {
            continue; // "1 234,50"
        } else {
            break;
        }
    }
    // A trailing separator, as in "12." or "12,", is not part of the number.
    while (!digits.isEmpty() && !digits.back().isDigit())
        digits.chop(1);
    if (digits.isEmpty()) return 0;
    // The last separator is the decimal one when both kinds stand, or when
    // a lone comma has one or two digits after it ("162,32").
    const qsizetype lastDot = digits.lastIndexOf(u'.');
    const qsizetype lastComma = digits.lastIndexOf(u',');
    qsizetype decimal = -1;
    // "US $1,234.56" has both kinds, so the last, the dot, is decimal: 1234.56; "3.500,00" gives
    // 3500. "162,32" has a lone comma with two digits after it: 162.32. "1,234" has three after it
    // and no dot: 1234. "1.234" has one dot: 1.234. "1.234.567" has two dots and no decimal:
    // 1234567.
    if (dots && commas)
        decimal = std::max(lastDot, lastComma);
    else if (commas == 1 && digits.size() - lastComma - 1 <= 2)
        decimal = lastComma;
    else if (dots == 1)
        decimal = lastDot;
    QString plain;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (digits[i].isDigit())
            plain.append(digits[i]);
        else if (i == decimal)
            plain.append(u'.');
    }
    const double price = plain.toDouble();
    return std::isfinite(price) ? price : 0;
}

} // namespace velmora
