#pragma once

#include "common/json.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

namespace velmora {

// A tier number: whole numbers without a fraction, so that a tier reads
// {"min":1,"max":9,"pri":12.5,"days":3}.
Value plainNumber(double number);

// The ISO code of the currency a price text shows by its sign or its code
// ("US $12", "C $61.99", "AU $5", "£3", "€ 4", "EUR 3,500", "12 руб."); empty
// when it shows neither (a bare "$" is no sign of which dollar it is).
QString currencyOfPriceText(QStringView text);

// The product data that AliExpress-style product pages carry as one script
// object ("window.runParams = { data: { … } }"), read with the JSON reader.
// Pages since 2022 name its blocks components (productInfoComponent,
// priceComponent, skuComponent, …), older ones modules (titleModule,
// priceModule, skuModule, …), the "init-data" pages of 2022 number them
// (titleBanner_2440, price_2256, … each with its "fields"), which are read
// as the modules of the same stem; every reader here knows them all and
// gives an empty result when the page has none.
class PageData {
public:
    // start: a pattern whose group 1 ends with the "{" that opens the object.
    PageData(const QString& page, const QString& start);
    PageData(const PageData&) = delete;
    PageData& operator=(const PageData&) = delete;

    bool isEmpty() const { return !data_.isDict(); }

    // The value under a dotted path whose first name may stand at any depth
    // of the data ("productInfoComponent.subject"); unset when absent.
    const Value& find(QStringView path) const;

    QString title() const;
    QStringList pictures() const;
    // Attribute name -> value text; a name given several times keeps all its
    // values joined by ",", and every option of the product is one attribute
    // with its values.
    Dict attributes() const;
    // Which of a page's prices a table holds: the regular prices (an
    // activity price only where a variant has no other), or the prices of
    // an activity (a discount, a new buyer's price) alone.
    enum class PriceKind { Regular, Activity };

    // The price table JSON: one option per priced variant where the page
    // prices them, else one option with an empty name; empty when the page
    // names no price above 0.
    QString priceTable(PriceKind kind = PriceKind::Regular) const;
    // The activity price table when the page gives one that differs from
    // the regular table; empty otherwise.
    QString activityPriceTable() const;
    // The currency of the prices priceTable() takes: the one an amount
    // names, the one its price text shows, the page's own currency for the
    // visitor's-currency prices, else US dollars (the marketplace's own
    // prices). Empty when the page names no price.
    QString priceCurrency() const;
    // The page's own category ids, the product's leaf first, then its parents.
    QStringList categoryIds() const;
    // The category names of the page's breadcrumb, top first, joined by " >> ".
    QString categoryNames() const;
    QString unit() const;
    // The pieces per lot when the product is sold by lots, else empty.
    QString lotSize() const;
    // Package weight in kg and length, width and height in cm, as texts;
    // empty where the page names none.
    QString weight() const;
    QStringList size() const;
    QString descriptionUrl() const;

    // The price in a text such as "US $12.34", "€ 162,32 - 214,53" or
    // "1.234,50 руб."; 0 when it holds no number.
    static double priceFromText(QStringView text);

private:
    const Value& first(std::initializer_list<QStringView> paths) const;
    // The options the buyer picks from, each with its values.
    const Value& skuProperties() const;
    // One entry per priced variant: its option value ids and its prices.
    Value skuPrices() const;
    QString optionName(const Dict& sku, const Dict& valueNames) const;
    // The price priceTable() reads of one variant, and the key it was under.
    std::pair<double, QString> variantPrice(const Dict& values, PriceKind kind) const;
    // The price of a product whose variants carry none, and its path.
    std::pair<double, QString> productPrice(PriceKind kind) const;
    QString currencyOf(const Value& value, QStringView key) const;
    // Copies the numbered blocks' fields under the module names of their stems.
    void nameNumberedBlocks();

    Value data_;
    // Block name -> where it stands in data_ (null when nowhere).
    mutable QHash<QString, const Value*> found_;
};

} // namespace velmora
