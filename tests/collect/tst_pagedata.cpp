// The script data of AliExpress-style product pages: finding the object
// however the page writes it, the components of both layouts, and prices
// written the way the marketplace's languages write them.

#include "collect/pagedata.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// The start pattern of the bundled site records.
const QString start = u"((?:window\\.)?(?:runParams|_init_data_)\\s*=\\s*\\{)"_s;

// One component layout reused by the rows that find the object. categoryPaths runs from the top
// category to the leaf. lot is false even though numberPerLot is 1.
const QString components =
    uR"({"productInfoComponent":{"subject":"Phone Case","categoryId":"300003001","categoryPaths":"509/100001205/300003001",)"
    uR"("lot":false,"numberPerLot":1,"oddUnitName":"piece","multiUnitName":"pieces"},)"
    uR"("imageComponent":{"imagePathList":["//ae01.example/kf/a.jpg","https://ae01.example/kf/b.jpg"]},)"
    uR"("productDescComponent":{"descriptionUrl":"//desc.example/d.htm?id=1"}})"_s;

} // namespace

// Each test builds a PageData from a page text and the start pattern, then reads it only through
// its getters. An empty or broken page must give empty values rather than a failure.
class TestPageData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The object is found with or without "window.", with its components
    // under "data" or at the top, spread over lines, after other scripts.
    void findsTheData_data() {
        QTest::addColumn<QString>("page");
        // Other script code comes before the object. The data key is unquoted, the object spans
        // lines, and a single-quoted value follows the components.
        QTest::newRow("window.runParams with data")
            << u"<script>var a = {b: 1};\nwindow.runParams = {\n  data: "_s + components +
                   u",\n  csrfToken: 'k2'\n};</script>"_s;
        QTest::newRow("runParams without window, quoted data key")
            << u"<script>runParams={\"data\":"_s + components + u"};</script>"_s;
        QTest::newRow("components at the top")
            << u"<script>window.runParams = "_s + components + u";</script>"_s;
        // The components sit under "root" inside data, one level below where the other rows put
        // them.
        QTest::newRow("components one level deeper")
            << u"<script>window._init_data_ = { data: {\"root\": "_s + components + u"} }</script>"_s;
    }

    void findsTheData() {
        QFETCH(QString, page);
        const PageData data(page, start);
        QVERIFY(!data.isEmpty());
        QCOMPARE(data.title(), u"Phone Case"_s);
        QCOMPARE(data.pictures(),
                 (QStringList{u"//ae01.example/kf/a.jpg"_s, u"https://ae01.example/kf/b.jpg"_s}));
        // The leaf comes first: "509/100001205/300003001" is read from its end.
        QCOMPARE(data.categoryIds(), (QStringList{u"300003001"_s, u"100001205"_s, u"509"_s}));
        // oddUnitName and multiUnitName are joined with "/".
        QCOMPARE(data.unit(), u"piece/pieces"_s);
        // lot is false, so there is no lot size even though numberPerLot is 1.
        QCOMPARE(data.lotSize(), QString());
        QCOMPARE(data.descriptionUrl(), u"//desc.example/d.htm?id=1"_s);
        // No package: no weight or size is made up.
        QCOMPARE(data.weight(), QString());
        QCOMPARE(data.size(), (QStringList{QString(), QString(), QString()}));
    }

    // Blocks of other names are searched for the picture list and the
    // description address.
    void listsInOtherBlocks() {
        // mediaBlock and descBlock are not component names, so the picture list and the
        // description address are found by their own keys, imagePathList and descriptionUrl.
        const PageData data(
            u"<script>window.runParams = {data: {\"mediaBlock\": {\"imagePathList\": "
            u"[\"//ae01.example/kf/c.jpg\"]}, \"descBlock\": {\"descriptionUrl\": \"//d.example/x.htm\"}}};"
            u"</script>"_s,
            start);
        QCOMPARE(data.pictures(), QStringList{u"//ae01.example/kf/c.jpg"_s});
        QCOMPARE(data.descriptionUrl(), u"//d.example/x.htm"_s);
    }

    void pageWithoutData_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("no script object") << u"<html><body><h1>Case</h1></body></html>"_s;
        // The object is present but holds no data.
        QTest::newRow("an empty object") << u"<script>window.runParams = {};</script>"_s;
        // The object never closes, so there is no complete object to read.
        QTest::newRow("cut off") << u"<script>window.runParams = {data: {\"productInfoComponent\": {\"subj"_s;
    }

    // Empty results for every kind of page that lacks data: no title, no price table, no
    // attributes, no category ids.
    void pageWithoutData() {
        QFETCH(QString, page);
        const PageData data(page, start);
        QCOMPARE(data.title(), QString());
        QCOMPARE(data.priceTable(), QString());
        QVERIFY(data.attributes().isEmpty());
        QVERIFY(data.categoryIds().isEmpty());
    }

    // Regular prices per priced option, named by the seller's names of the
    // option values; one price for the whole product otherwise. An activity
    // price (a discount, a new buyer's price) only where nothing else prices
    // the variant.
    void priceTable_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("table");
        // Shared options: Color has ids 193 and 175, and Green has a definition name holding an
        // apostrophe and quotes. Size's id "100" is a string, and the quantity limit "50" is text.
        const QString options =
            uR"("skuComponent":{"productSKUPropertyList":[)"
            uR"({"skuPropertyName":"Color","skuPropertyValues":[{"propertyValueId":193,"propertyValueName":"Black"},)"
            uR"( {"propertyValueId":175,"propertyValueName":"Green","propertyValueDefinitionName":"Kid\u0027s \u0022Green\u0022"}]},)"
            uR"({"skuPropertyName":"Size","skuPropertyValues":[{"propertyValueId":"100","propertyValueName":"S"}]}]},)"
            uR"("quantityComponent":{"purchaseLimitNumMax":"50"})"_s;
        // skuPropIds "193,100" names the variant "Black / S": values are joined with " / " in the
        // order of the property list. The regular 9 wins over the activity 4.5, and the maximum 50
        // comes from quantityComponent.
        QTest::newRow("options by their ids, the regular price beside an activity price")
            << u"{"_s + options +
                   uR"(,"priceComponent":{"skuPriceList":[)"
                   uR"({"skuPropIds":"193,100","skuVal":{"skuAmount":{"value":9.0},"skuActivityAmount":{"value":4.5}}},)"
                   uR"({"skuPropIds":"175,100","skuVal":{"skuAmount":{"value":10.0}}}]}})"_s
            << uR"({"Black / S":[{"min":1,"max":50,"pri":9,"days":""}],"Kids Green / S":[{"min":1,"max":50,"pri":10,"days":""}]})"_s;
        // The name after "#" in "14:193#Midnight" replaces Black. The first variant takes
        // actSkuCalPrice 141.74, not 128.72. The second variant's skuCalPrice "0" does not count,
        // so "€ 162,32" is read as 162.32.
        QTest::newRow("options named in skuAttr, base currency first, an activity price alone")
            << u"{"_s + options +
                   uR"(,"skuModule":{"skuPriceList":[)"
                   uR"({"skuAttr":"14:193#Midnight;5:100","skuVal":{"actSkuCalPrice":"141.74","skuActivityAmount":{"value":128.72}}},)"
                   uR"({"skuAttr":"14:175;5:100","skuVal":{"skuCalPrice":"0","skuAmount":{"formatedAmount":"€ 162,32"}}}]}})"_s
            << uR"({"Midnight / S":[{"min":1,"max":50,"pri":141.74,"days":""}],"Kids Green / S":[{"min":1,"max":50,"pri":162.32,"days":""}]})"_s;
        // The list comes as a JSON string and is parsed again. Empty skuPropIds give the "" key,
        // and with no quantity block the maximum is 999.
        QTest::newRow("list given as JSON text")
            << uR"({"priceComponent":{"skuJson":"[{\u0022skuPropIds\u0022:\u0022\u0022,\u0022skuVal\u0022:{\u0022skuAmount\u0022:{\u0022value\u0022:3}}}]"}})"_s
            << uR"({"":[{"min":1,"max":999,"pri":3,"days":""}]})"_s;
        // The original 20 wins over the formatted discount "US $12.34".
        QTest::newRow("one price with a discount: the regular one")
            << uR"({"priceComponent":{"origPrice":{"minAmount":{"value":20}},"discountPrice":{"minActivityAmount":{"formatedAmount":"US $12.34"}}}})"_s
            << uR"({"":[{"min":1,"max":999,"pri":20,"days":""}]})"_s;
        // The original price block is empty, so the discount text is parsed: "US $12.34" gives
        // 12.34.
        QTest::newRow("one price, a discount alone")
            << uR"({"priceComponent":{"origPrice":{},"discountPrice":{"minActivityAmount":{"formatedAmount":"US $12.34"}}}})"_s
            << uR"({"":[{"min":1,"max":999,"pri":12.34,"days":""}]})"_s;
        // A value written as a string, "20.5", is read as a number.
        QTest::newRow("no discount: the original price")
            << uR"({"priceComponent":{"origPrice":{"minAmount":{"value":"20.5"}},"discountPrice":{}}})"_s
            << uR"({"":[{"min":1,"max":999,"pri":20.5,"days":""}]})"_s;
        // minAmount 162.32 is used, not the range text, and the maximum 20 comes from
        // quantityModule.
        QTest::newRow("older layout")
            << uR"({"priceModule":{"formatedPrice":"€ 162,32 - 214,53","minAmount":{"value":162.32},"numberPerLot":1},"quantityModule":{"purchaseLimitNumMax":20}})"_s
            << uR"({"":[{"min":1,"max":20,"pri":162.32,"days":""}]})"_s;
        // skuPaths ties each skuIdStr to a path such as "14:193", which names the variant; the
        // price map is keyed by the same ids. originalPrice 40 wins over salePriceString "$29.12".
        QTest::newRow("newest layout: variant paths and a price map")
            << uR"({"SKU":{"skuProperties":[{"skuPropertyName":"Color","skuPropertyValues":[)"
               uR"({"propertyValueId":193,"propertyValueName":"Black"},{"propertyValueId":175,"propertyValueName":"Green"}]}],)"
               uR"("skuPaths":[{"skuIdStr":"12000041648775371","path":"14:193"},{"skuIdStr":"12000041648775372","path":"14:175"}]},)"
               uR"("PRICE":{"skuPriceInfoMap":{"12000041648775371":{"salePriceString":"$29.12","originalPrice":{"value":40}},)"
               uR"("12000041648775372":{"originalPrice":{"value":40}}}}})"_s
            << uR"({"Black":[{"min":1,"max":999,"pri":40,"days":""}],"Green":[{"min":1,"max":999,"pri":40,"days":""}]})"_s;
        QTest::newRow("newest layout: one price")
            << uR"({"PRICE":{"targetSkuPriceInfo":{"salePriceString":"Rs.3,224.17","originalPrice":{"value":5000}}}})"_s
            << uR"({"":[{"min":1,"max":999,"pri":5000,"days":""}]})"_s;
        // With the sale price alone, "Rs.3,224.17" gives 3224.17: the dot after "Rs" is not taken
        // as a decimal point.
        QTest::newRow("newest layout: a sale price alone")
            << uR"({"PRICE":{"targetSkuPriceInfo":{"salePriceString":"Rs.3,224.17"}}})"_s
            << uR"({"":[{"min":1,"max":999,"pri":3224.17,"days":""}]})"_s;
        // A table whose only prices are 0 comes out as an empty string, not a table.
        QTest::newRow("prices of 0 only")
            << uR"({"priceComponent":{"origPrice":{"minAmount":{"value":0}}}})"_s << QString();
    }

    void priceTable() {
        QFETCH(QString, json);
        QFETCH(QString, table);
        // Wraps the row's JSON as runParams data, so every price row goes through the same object
        // search as a real page.
        const PageData data(u"<script>window.runParams = {data: "_s + json + u"};</script>"_s, start);
        QCOMPARE(data.priceTable(), table);
    }

    // The activity prices, kept beside the regular ones: only where the page
    // gives some that differ from them.
    void activityPriceTable_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("table");
        // Only Black, whose 0.47 differs from its regular 180, appears. Green has no activity
        // price and is left out.
        QTest::newRow("a new buyer's price on one variant")
            << uR"({"priceComponent":{"skuPriceList":[)"
               uR"({"skuAttr":"14:193#Black","skuVal":{"skuAmount":{"value":180},"skuActivityAmount":{"value":0.47}}},)"
               uR"({"skuAttr":"14:175#Green","skuVal":{"skuAmount":{"value":298}}}]}})"_s
            << uR"({"Black":[{"min":1,"max":999,"pri":0.47,"days":""}]})"_s;
        QTest::newRow("one price with a discount")
            << uR"({"priceComponent":{"origPrice":{"minAmount":{"value":20}},"discountPrice":{"minActivityAmount":{"value":12.34}}}})"_s
            << uR"({"":[{"min":1,"max":999,"pri":12.34,"days":""}]})"_s;
        QTest::newRow("no activity") << uR"({"priceComponent":{"origPrice":{"minAmount":{"value":20}}}})"_s
                                     << QString();
        // A discount with no original price is already the regular price, as in the row "one
        // price, a discount alone", so no activity table is given.
        QTest::newRow("an activity price alone is the regular one")
            << uR"({"priceComponent":{"discountPrice":{"minActivityAmount":{"value":12.34}}}})"_s << QString();
    }

    void activityPriceTable() {
        QFETCH(QString, json);
        QFETCH(QString, table);
        const PageData data(u"<script>window.runParams = {data: "_s + json + u"};</script>"_s, start);
        QCOMPARE(data.activityPriceTable(), table);
    }

    // The init-data pages of 2022 number their blocks; each is read by its
    // name's stem, from its "fields".
    void numberedBlocks() {
        // Blocks carry numeric suffixes and keep their values under "fields". The price comes from
        // minAmount, not from formatedPrice. The breadcrumb's "Inicio" has no cateId and appears
        // in neither names nor ids.
        const QString page =
            uR"(<script>window._init_data_ = { data: {"data":{"root":{"fields":{}},)"
            uR"("titleBanner_2440":{"fields":{"subject":"Funda de silicona"}},)"
            uR"("price_2256":{"fields":{"formatedPrice":"MX$180.00 - 298.00","formatedActivityPrice":"MX$9.40",)"
            uR"("minAmount":{"value":180,"currency":"MXN"},"minActivityAmount":{"value":9.4,"currency":"MXN"}}},)"
            uR"("imageView_2247":{"fields":{"imagePathList":["//ae01.example/kf/a.jpg","//ae01.example/kf/b.jpg"]}},)"
            uR"("specsInfo_2263":{"fields":{"props":[{"attrName":"Marca","attrValue":"Velmora"}]}},)"
            uR"("breadcrumb_2241":{"fields":{"pathList":[{"name":"Inicio"},{"cateId":509,"name":"Teléfonos"},{"cateId":5090301,"name":"Fundas"}]}},)"
            uR"("description_2264":{"fields":{"descriptionUrl":"//desc.example/d.htm?id=9"}},)"
            uR"("quantity_2260":{"fields":{"purchaseLimitNumMax":20}}},"hierarchy":{}} }</script>)"_s;
        const PageData data(page, start);
        QCOMPARE(data.title(), u"Funda de silicona"_s);
        QCOMPARE(data.pictures(), (QStringList{u"//ae01.example/kf/a.jpg"_s, u"//ae01.example/kf/b.jpg"_s}));
        // Raw mode is used for the comparison; the attributes rows expect "Función" and "ó"
        // written out, not escaped.
        QCOMPARE(json::toJson(Value(data.attributes()), json::TextMode::Raw), uR"({"Marca":"Velmora"})"_s);
        QCOMPARE(data.priceTable(), uR"({"":[{"min":1,"max":20,"pri":180,"days":""}]})"_s);
        // The currency comes from minAmount's "currency" field.
        QCOMPARE(data.priceCurrency(), u"MXN"_s);
        QCOMPARE(data.activityPriceTable(), uR"({"":[{"min":1,"max":20,"pri":9.4,"days":""}]})"_s);
        // Breadcrumb names are joined with " >> ".
        QCOMPARE(data.categoryNames(), u"Teléfonos >> Fundas"_s);
        // As with categoryPaths, the ids run leaf first.
        QCOMPARE(data.categoryIds(), (QStringList{u"5090301"_s, u"509"_s}));
        QCOMPARE(data.descriptionUrl(), u"//desc.example/d.htm?id=9"_s);
    }

    // Attributes keep every value of a name given twice, and the options
    // are attributes with their values; nothing is dropped.
    void attributes_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("attributes");
        // Función's repeated "Antigolpes" is kept once beside "Con soporte", joined by a comma.
        // The entry with an empty attrName is not kept. Color's values come from the options,
        // where the display name "Azul cielo" wins over "Azul".
        QTest::newRow("component layout")
            << uR"({"productPropComponent":{"props":[{"attrName":"Marca","attrValue":"Velmora"},)"
               uR"({"attrName":"Función","attrValue":"Antigolpes"},{"attrName":"Función","attrValue":"Con soporte"},)"
               uR"({"attrName":"Función","attrValue":"Antigolpes"},{"attrName":"","attrValue":"lost"}]},)"
               uR"("skuComponent":{"productSKUPropertyList":[{"skuPropertyName":"Color","skuPropertyValues":[)"
               uR"({"propertyValueName":"Negro"},{"propertyValueName":"Azul","propertyValueDisplayName":"Azul cielo"}]}]}})"_s
            << uR"({"Marca":"Velmora","Función":"Antigolpes,Con soporte","Color":"Negro,Azul cielo"})"_s;
        // Only attrName and attrValue are read; attrNameId plays no part.
        QTest::newRow("older layout")
            << uR"({"specsModule":{"props":[{"attrName":"Brand Name","attrNameId":2,"attrValue":"Apple"}]}})"_s
            << uR"({"Brand Name":"Apple"})"_s;
        // Props are found under another block name and under "showedProps" too.
        QTest::newRow("renamed block")
            << uR"({"PRODUCT_PROP_PC":{"showedProps":[{"attrName":"Material","attrValue":"TPU"}]}})"_s
            << uR"({"Material":"TPU"})"_s;
    }

    void attributes() {
        QFETCH(QString, json);
        QFETCH(QString, attributes);
        const PageData data(u"<script>window.runParams = {data: "_s + json + u"};</script>"_s, start);
        QCOMPARE(json::toJson(Value(data.attributes()), json::TextMode::Raw), attributes);
    }

    void package_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QStringList>("size");
        QTest::addColumn<QString>("lot");
        // Numbers come out as written. sell_by_piece gives no lot size even with lotNum 1.
        QTest::newRow("numbers, by piece")
            << uR"({"packageComponent":{"weight":0.25,"length":18,"width":10,"height":3,"lotNum":1,"packageType":"sell_by_piece"}})"_s
            << u"0.25"_s << QStringList{u"18"_s, u"10"_s, u"3"_s} << QString();
        // Text numbers are read as numbers, so "1.500" becomes "1.5". sell_by_lot gives lotNum
        // "10" as the lot size.
        QTest::newRow("texts, by lot")
            << uR"({"packageComponent":{"weight":"1.500","length":"20","width":"15.5","height":"4","lotNum":"10","packageType":"sell_by_lot"}})"_s
            << u"1.5"_s << QStringList{u"20"_s, u"15.5"_s, u"4"_s} << u"10"_s;
        // With no package block, weight and size are empty, but the lot size still comes from lot
        // true with numberPerLot 5.
        QTest::newRow("lot from the product info")
            << uR"({"productInfoComponent":{"lot":true,"numberPerLot":5}})"_s << QString()
            << QStringList{QString(), QString(), QString()} << u"5"_s;
    }

    void package() {
        QFETCH(QString, json);
        QFETCH(QString, weight);
        QFETCH(QStringList, size);
        QFETCH(QString, lot);
        const PageData data(u"<script>window.runParams = {data: "_s + json + u"};</script>"_s, start);
        QCOMPARE(data.weight(), weight);
        QCOMPARE(data.size(), size);
        QCOMPARE(data.lotSize(), lot);
    }

    void priceFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("price");
        QTest::newRow("dollars") << u"US $12.34"_s << 12.34;
        // Only the first number of a range counts.
        QTest::newRow("euros with a range") << u"€ 162,32 - 214,53"_s << 162.32;
        // The last separator is the decimal one: a dot followed by a comma makes the comma
        // decimal. In "1,234.56" the order is the other way round.
        QTest::newRow("thousands with dots") << u"1.234,50 руб."_s << 1234.5;
        QTest::newRow("thousands with commas") << u"US $1,234.56"_s << 1234.56;
        // A blank groups thousands too.
        QTest::newRow("thousands with a blank") << u"1 234,50 ₽"_s << 1234.5;
        // A lone comma before exactly three digits is a thousands separator, so the result is
        // 1234, while "45,9" below has the comma as a decimal point.
        QTest::newRow("a comma before three digits") << u"1,234"_s << 1234.0;
        QTest::newRow("one decimal") << u"R$ 45,9"_s << 45.9;
        QTest::newRow("whole number") << u"12"_s << 12.0;
        QTest::newRow("no number") << u"free"_s << 0.0;
        // Text with no number, or a run of 400 digits, gives 0 rather than a value.
        QTest::newRow("too many digits") << QString(400, u'9') << 0.0;
    }

    void priceFromText() {
        QFETCH(QString, text);
        QFETCH(double, price);
        // QCOMPARE on doubles compares fuzzily, so 1234.56 parsed from text can equal the literal.
        QCOMPARE(PageData::priceFromText(text), price);
    }

    // The currency a price text shows, by its sign or its code written out.
    void currencyOfPriceText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("currency");
        // A prefix before "$" picks the dollar: "US", "C" or "AU".
        QTest::newRow("US dollars") << u"US $12.34"_s << u"USD"_s;
        QTest::newRow("Canadian dollars") << u"C $61.99"_s << u"CAD"_s;
        QTest::newRow("Australian dollars") << u"AU $89.95"_s << u"AUD"_s;
        QTest::newRow("pounds") << u"£12.49"_s << u"GBP"_s;
        QTest::newRow("euro sign") << u"€ 97,39 - 128,72"_s << u"EUR"_s;
        QTest::newRow("code before") << u"EUR 3,500.00"_s << u"EUR"_s;
        QTest::newRow("code after") << u"3.500,00 EUR"_s << u"EUR"_s;
        QTest::newRow("roubles") << u"1 234,50 руб."_s << u"RUB"_s;
        // A bare "$" names no currency and gives an empty result.
        QTest::newRow("bare dollar sign") << u"$12.00"_s << QString();
        QTest::newRow("bare number") << u"12.00"_s << QString();
        // "EUR" counts only as a whole word, so "EUROPE" gives no currency.
        QTest::newRow("a word holding a code") << u"EUROPE 12"_s << QString();
    }

    void currencyOfPriceText() {
        QFETCH(QString, text);
        QFETCH(QString, currency);
        // Qualified because inside this slot the unqualified name would find the member function
        // of the same name.
        QCOMPARE(velmora::currencyOfPriceText(text), currency);
    }
};

// Builds a test application without a GUI and runs the slots in the order they are declared.
QTEST_GUILESS_MAIN(TestPageData)
#include "tst_pagedata.moc"
