// AliExpress product pages as the marketplace writes them since 2022: the
// product is one script object of named components ("window.runParams =
// { data: { productInfoComponent: …, priceComponent: …, … } }") and the
// description lives at its own address. Served at /<lang>/item/<id>.html in
// English, Spanish, French and Russian; the product id picks the variant:
//   odd ids price every option (skuPriceList), even ids give one price;
//   ids divisible by 3 have no packageComponent;
//   ids divisible by 5 are sold by lots of 10;
//   ids divisible by 7 name a category below the tree's leaf "Mobile Phones";
//   ids divisible by 11 point at a description address that answers 404;
//   ids divisible by 13 carry a new buyer's price of 0.47 (an activity
//   price) beside their regular prices, and weigh 0.467 kg.
// /init/item/<id>.html serves the same product as the "init-data" pages of
// 2022 write it: window._init_data_ with numbered blocks (titleBanner_2440,
// price_2256, …) each holding its "fields", and the new buyer's price.
// Each language writes the object its own way, as real pages do: en spread
// over lines, es with numbers as texts and its keys in another order, fr
// without "window." and prices only as "€ 4,50" texts, ru with the
// components at the top instead of under "data".

#include "common/json.h"
#include "sandbox/sitepagekit.h"

#include <cstring>

namespace velmora::sandbox {

namespace {

// Content type for every HTML answer on this host.
const char* html = "text/html;charset=UTF-8";

// Holds the words of one language's pages. The title's %1 is filled with the product id through
// QString::arg. functions gives two values that share functionName, and unit holds the single and
// plural unit names in that order.
struct Language {
    const char* code;
    const char* title; // %1 the product id
    const char* brandName;
    const char* compatibleName;
    const char* materialName;
    const char* material;
    const char* functionName;
    const char* functions[2];
    const char* modelNumberName;
    const char* colorName;
    const char* colors[2];
    const char* fitsName;
    const char* description;
    const char* unit[2];
};

// Order matters here: initData always takes the first entry, so the init-data pages are always
// English.
const Language languages[] = {
    {"en",
     "Silicone Phone Case for iPhone 13 Style %1",
     "Brand Name",
     "Compatible Brand",
     "Material",
     "Silicone",
     "Function",
     {"Anti-knock", "With Stand"},
     "Model Number",
     "Color",
     {"Black", "Blue"},
     "Fits",
     "Soft case that protects your phone",
     {"piece", "pieces"}},
    {"es",
     "Funda de silicona para iPhone 13 estilo %1",
     "Nombre de la marca",
     "Marca compatible",
     "Material",
     "Silicona",
     "Función",
     {"Antigolpes", "Con soporte"},
     "Número de modelo",
     "Color",
     {"Negro", "Azul"},
     "Compatible con",
     "Funda suave que protege tu teléfono",
     {"pieza", "piezas"}},
    {"fr",
     "Coque en silicone pour iPhone 13 style %1",
     "Nom de marque",
     "Marque compatible",
     "Matière",
     "Silicone",
     "Fonction",
     {"Anti-choc", "Avec support"},
     "Numéro de modèle",
     "Couleur",
     {"Noir", "Bleu"},
     "Compatible avec",
     "Coque souple qui protège votre téléphone",
     {"pièce", "pièces"}},
    {"ru",
     "Силиконовый чехол для iPhone 13, модель %1",
     "Название бренда",
     "Совместимый бренд",
     "Материал",
     "Силикон",
     "Функция",
     {"Противоударный", "С подставкой"},
     "Номер модели",
     "Цвет",
     {"Черный", "Синий"},
     "Совместимость",
     "Мягкий чехол защищает ваш телефон",
     {"штука", "штуки"}},
};

// Finds a language by a linear search on its code. An unknown code gives nullptr, which the routes
// turn into a 404 and the exported helpers into an empty string.
const Language* languageOf(const std::string& code) {
    for (const Language& language : languages)
        if (code == language.code) return &language;
    return nullptr;
}

bool is(const Language& language, const char* code) {
    return std::strcmp(language.code, code) == 0;
}

// The table is decoded as UTF-8 because its accented and Cyrillic words do not fit Latin-1.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

const char* const models[] = {"iPhone 12", "iPhone 13"};

// The regular price of option (color, model) and of the product as a whole.
double salePrice(int color, int model) {
    return 4.5 + color + model * 0.5;
}

// The new buyer's price: 97 % off, whatever the option.
constexpr double newBuyerPrice = 0.47;

// True for 13, 26, 39 and so on. Such products also get the 0.467 kg weight in productData.
bool hasNewBuyerPrice(int id) {
    return id % 13 == 0;
}

// A price as the language's pages write it.
QString formatted(const Language& language, double price) {
    const QString number = QString::number(price, 'f', 2);
    if (is(language, "fr")) return QStringLiteral("€ ") + QString(number).replace(u'.', u',');
    if (is(language, "ru")) return QString(number).replace(u'.', u',') + QStringLiteral(" руб.");
    return QStringLiteral("US $") + number;
}

// An amount component: fr pages give only the formatted text, es the value as text.
Dict amount(const Language& language, double price) {
    Dict result{
        {QStringLiteral("currency"), is(language, "fr") ? QStringLiteral("EUR") : QStringLiteral("USD")},
        {QStringLiteral("formatedAmount"), formatted(language, price)}};
    if (is(language, "es"))
        result.set(QStringLiteral("value"), QString::number(price, 'f', 2));
    else if (!is(language, "fr"))
        result.set(QStringLiteral("value"), price);
    return result;
}

Value number(const Language& language, double value) {
    if (is(language, "es")) return QString::number(value);
    return value;
}

// Builds the components object that both page kinds start from. The id's remainders pick the
// variants, and the language changes only words, number forms and price texts.
Dict productData(const std::string& base, const Language& language, int id) {
    const QString host = QString::fromStdString(base);
    const QString sid = QString::number(id);
    // Only the scheme is cut off; each address below adds "//" itself where it wants a
    // protocol-relative form.
    const QString hostOnly = host.mid(host.indexOf(u'/') + 2);
    const bool pricedOptions = id % 2 == 1;
    const bool withPackage = id % 3 != 0;
    const bool byLot = id % 5 == 0;
    const bool belowLeaf = id % 7 == 0;

    // The product id becomes 1005003000000 + id. Ids divisible by 7 get category 100099999 on a
    // path through 5090301; all others get the leaf 300003001.
    Dict info{{QStringLiteral("id"), 1005003000000.0 + id},
              {QStringLiteral("subject"), text(language.title).arg(sid)},
              {QStringLiteral("categoryId"), belowLeaf ? 100099999 : 300003001},
              {QStringLiteral("categoryPaths"), belowLeaf ? QStringLiteral("509/5090301/100099999")
                                                          : QStringLiteral("509/100001205/300003001")},
              {QStringLiteral("minPrice"), number(language, salePrice(0, 0))},
              {QStringLiteral("maxPrice"), number(language, salePrice(1, 1))},
              {QStringLiteral("lot"), byLot},
              {QStringLiteral("numberPerLot"), byLot ? 10 : 1},
              {QStringLiteral("oddUnitName"), text(language.unit[0])},
              {QStringLiteral("multiUnitName"), text(language.unit[1])}};

    // The colour value ids are 193 and 194, and each has its own picture, e.g.
    // "//host/kf/c7-color1.jpg".
    List colorValues;
    for (int c = 0; c < 2; ++c)
        colorValues.append(
            Dict{{QStringLiteral("propertyValueId"), 193 + c},
                 {QStringLiteral("propertyValueName"), text(language.colors[c])},
                 {QStringLiteral("skuPropertyImagePath"),
                  QString(QStringLiteral("//") + hostOnly + QStringLiteral("/kf/c") + sid +
                          QStringLiteral("-color") + QString::number(c) + QStringLiteral(".jpg"))}});
    List modelValues;
    for (int m = 0; m < 2; ++m)
        modelValues.append(Dict{{QStringLiteral("propertyValueId"), 200001 + m},
                                {QStringLiteral("propertyValueName"), QString::fromLatin1(models[m])}});
    // The property ids 14 and 200000369, with the value ids above, are what the SKU entries refer
    // back to.
    const Dict sku{{QStringLiteral("productSKUPropertyList"),
                    List{Dict{{QStringLiteral("skuPropertyId"), 14},
                              {QStringLiteral("skuPropertyName"), text(language.colorName)},
                              {QStringLiteral("skuPropertyValues"), colorValues}},
                         Dict{{QStringLiteral("skuPropertyId"), 200000369},
                              {QStringLiteral("skuPropertyName"), text(language.fitsName)},
                              {QStringLiteral("skuPropertyValues"), modelValues}}}}};

    // discountPrice is always present. For ids without the new buyer's price it is an empty
    // object, not a missing key.
    Dict price{{QStringLiteral("origPrice"),
                Dict{{QStringLiteral("minAmount"), amount(language, salePrice(0, 0))}}},
               {QStringLiteral("discountPrice"),
                hasNewBuyerPrice(id)
                    ? Dict{{QStringLiteral("minActivityAmount"), amount(language, newBuyerPrice)},
                           {QStringLiteral("discountTips"), QStringLiteral("-97%")}}
                    : Dict()}};
    // Only odd ids get the four per-option entries. The SKU id is 12000000000 + id*10 + c*2 + m,
    // so id 3 gives …030 to …033.
    if (pricedOptions) {
        List skus;
        for (int c = 0; c < 2; ++c) {
            for (int m = 0; m < 2; ++m) {
                const QString ids = QString::number(193 + c) + u',' + QString::number(200001 + m);
                Dict values{{QStringLiteral("availQuantity"), 100},
                            {QStringLiteral("skuAmount"), amount(language, salePrice(c, m))}};
                if (hasNewBuyerPrice(id))
                    values.set(QStringLiteral("skuActivityAmount"), amount(language, newBuyerPrice));
                Dict entry{{QStringLiteral("skuId"), 12000000000.0 + id * 10 + c * 2 + m},
                           {QStringLiteral("skuVal"), values}};
                // Ids whose rest by 4 is 1 name the options in skuAttr, the others in skuPropIds.
                if (id % 4 == 1)
                    entry.set(QStringLiteral("skuAttr"),
                              QString(QStringLiteral("14:") + QString::number(193 + c) +
                                      QStringLiteral(";200000369:") + QString::number(200001 + m)));
                else
                    entry.set(QStringLiteral("skuPropIds"), ids);
                skus.append(entry);
            }
        }
        price.set(QStringLiteral("skuPriceList"), skus);
    }

    // The Function name appears twice, once for each value, so a reader keyed by name alone keeps
    // only one of them.
    List props{Dict{{QStringLiteral("attrName"), text(language.brandName)},
                    {QStringLiteral("attrValue"), QStringLiteral("Velmora")}},
               Dict{{QStringLiteral("attrName"), text(language.compatibleName)},
                    {QStringLiteral("attrValue"), QStringLiteral("Apple iPhones")}},
               Dict{{QStringLiteral("attrName"), text(language.materialName)},
                    {QStringLiteral("attrValue"), text(language.material)}},
               Dict{{QStringLiteral("attrName"), text(language.functionName)},
                    {QStringLiteral("attrValue"), text(language.functions[0])}},
               Dict{{QStringLiteral("attrName"), text(language.functionName)},
                    {QStringLiteral("attrValue"), text(language.functions[1])}},
               Dict{{QStringLiteral("attrName"), text(language.modelNumberName)},
                    {QStringLiteral("attrValue"), QString(QStringLiteral("VC") + sid)}}};

    // Only the second picture keeps the base's scheme; the first and third are protocol-relative.
    List pictures;
    for (int k = 1; k <= 3; ++k)
        pictures.append(QString((k == 2 ? host : QStringLiteral("//") + hostOnly) + QStringLiteral("/kf/c") +
                                sid + u'-' + QString::number(k) + QStringLiteral(".jpg")));

    // Ids divisible by 11 get a "/desc/missing/<lang>/…" address, which the description route's
    // pattern does not match.
    const QString descriptionPath =
        id % 11 == 0 ? QStringLiteral("/desc/missing/") : QStringLiteral("/desc/");
    Dict data;
    data.set(QStringLiteral("productInfoComponent"), info);
    data.set(QStringLiteral("priceComponent"), price);
    data.set(QStringLiteral("skuComponent"), sku);
    data.set(QStringLiteral("productPropComponent"), Dict{{QStringLiteral("props"), props}});
    data.set(QStringLiteral("imageComponent"), Dict{{QStringLiteral("imagePathList"), pictures}});
    if (withPackage)
        data.set(QStringLiteral("packageComponent"),
                 Dict{{QStringLiteral("weight"),
                       number(language, hasNewBuyerPrice(id) ? 0.467 : (25 + id % 4 * 5) / 100.0)},
                      {QStringLiteral("length"), number(language, 18)},
                      {QStringLiteral("width"), number(language, 10)},
                      {QStringLiteral("height"), number(language, 2 + id % 3)},
                      {QStringLiteral("lotNum"), byLot ? 10 : 1},
                      {QStringLiteral("packageType"),
                       byLot ? QStringLiteral("sell_by_lot") : QStringLiteral("sell_by_piece")}});
    // For id 7 in English this gives "//host/desc/en/7.htm?productId=7&key=abc". The description
    // route matches only the path, so the query does not change the answer.
    data.set(
        QStringLiteral("productDescComponent"),
        Dict{{QStringLiteral("descriptionUrl"),
              QString(QStringLiteral("//") + hostOnly + descriptionPath + QLatin1StringView(language.code) +
                      u'/' + sid + QStringLiteral(".htm?productId=") + sid + QStringLiteral("&key=abc"))}});
    data.set(QStringLiteral("currencyComponent"),
             Dict{{QStringLiteral("currencyCode"), QStringLiteral("USD")},
                  {QStringLiteral("baseCurrencyCode"), QStringLiteral("USD")},
                  {QStringLiteral("currencyRate"), 1}});
    // The breadcrumb stops at the two categories above the leaf. initData appends the leaf for its
    // pages.
    data.set(QStringLiteral("breadcrumbComponent"),
             Dict{{QStringLiteral("pathList"),
                   List{Dict{{QStringLiteral("name"), QStringLiteral("Home")},
                             {QStringLiteral("url"), QString(QStringLiteral("//") + hostOnly)}},
                        Dict{{QStringLiteral("cateId"), 509},
                             {QStringLiteral("name"), QStringLiteral("Phones & Telecommunications")}},
                        Dict{{QStringLiteral("cateId"), 100001205},
                             {QStringLiteral("name"), QStringLiteral("Mobile Phone Accessories")}}}}});
    data.set(QStringLiteral("sellerComponent"),
             Dict{{QStringLiteral("storeURL"),
                   QString(QStringLiteral("//") + hostOnly + QStringLiteral("/store/1234"))}});
    return data;
}

// The product as the init-data pages of 2022 give it: blocks named with a
// number, each with its fields; every variant also at the new buyer's price.
Dict initData(const std::string& base, int id) {
    const Dict components = productData(base, languages[0], id);
    const auto fields = [&](const char* component) -> const Dict& {
        return components.value(QLatin1StringView(component)).toDict();
    };
    const auto block = [](Dict values) { return Dict{{QStringLiteral("fields"), std::move(values)}}; };
    Dict sku = fields("skuComponent");
    List prices;
    for (const Value& entry : fields("priceComponent").value(QStringLiteral("skuPriceList")).toList().items()) {
        Dict variant = entry.toDict();
        Dict values = variant.value(QStringLiteral("skuVal")).toDict();
        // skuCalPrice is read from the English numeric value, so option (1,0) gives "5.50".
        // actSkuCalPrice is always "0.47".
        values.set(QStringLiteral("skuCalPrice"),
                   QString::number(values.value(QStringLiteral("skuAmount")).toDict().value(QStringLiteral("value")).toNumber(), 'f', 2));
        values.set(QStringLiteral("actSkuCalPrice"), QString::number(newBuyerPrice, 'f', 2));
        values.set(QStringLiteral("skuActivityAmount"), amount(languages[0], newBuyerPrice));
        variant.set(QStringLiteral("skuVal"), values);
        prices.append(variant);
    }
    sku.set(QStringLiteral("skuPriceList"), prices);
    // Only the low end carries the currency, so the text reads "US $4.50 - 6.00".
    const QString range = formatted(languages[0], salePrice(0, 0)) + QStringLiteral(" - ") +
                          QString::number(salePrice(1, 1), 'f', 2);
    Dict blocks;
    blocks.set(QStringLiteral("root"), Dict{{QStringLiteral("fields"), Dict{{QStringLiteral("pageType"), QStringLiteral("detail")}}}});
    // The breadcrumb of these pages ends with the product's own category.
    Dict crumbs = fields("breadcrumbComponent");
    List path = crumbs.value(QStringLiteral("pathList")).toList();
    // The appended leaf is the same 300003001 for every id, including those whose info names
    // category 100099999.
    path.append(Dict{{QStringLiteral("cateId"), 300003001}, {QStringLiteral("name"), QStringLiteral("Phone Case & Covers")}});
    crumbs.set(QStringLiteral("pathList"), path);
    blocks.set(QStringLiteral("breadcrumb_2241"), block(crumbs));
    blocks.set(QStringLiteral("imageView_2247"), block(fields("imageComponent")));
    blocks.set(QStringLiteral("titleBanner_2440"),
               block(Dict{{QStringLiteral("subject"), fields("productInfoComponent").value(QStringLiteral("subject"))},
                          {QStringLiteral("tradeCount"), 120}}));
    // The discount of 97 and the new-shoppers message appear for every id, not only those
    // divisible by 13.
    blocks.set(QStringLiteral("price_2256"),
               block(Dict{{QStringLiteral("formatedPrice"), range},
                          {QStringLiteral("formatedActivityPrice"), formatted(languages[0], newBuyerPrice)},
                          {QStringLiteral("minAmount"), amount(languages[0], salePrice(0, 0))},
                          {QStringLiteral("minActivityAmount"), amount(languages[0], newBuyerPrice)},
                          {QStringLiteral("discount"), 97},
                          {QStringLiteral("activityMessage"), QStringLiteral("New shoppers only")}}));
    blocks.set(QStringLiteral("sku_2257"), block(sku));
    // The unit names here are fixed English words; they do not come from the product's lot
    // settings.
    blocks.set(QStringLiteral("quantity_2260"), block(Dict{{QStringLiteral("purchaseLimitNumMax"), 50},
                                                        {QStringLiteral("oddUnitName"), QStringLiteral("piece")},
                                                        {QStringLiteral("multiUnitName"), QStringLiteral("pieces")}}));
    blocks.set(QStringLiteral("specsInfo_2263"), block(fields("productPropComponent")));
    blocks.set(QStringLiteral("description_2264"), block(fields("productDescComponent")));
    return blocks;
}

// The same components in reverse order.
Dict reversed(const Dict& data) {
    Dict result;
    for (qsizetype i = data.count() - 1; i >= 0; --i)
        result.set(data.keyAt(i), data.valueAt(i));
    return result;
}

// The page with the data in its script, or with `builder` as its script
// when one is given (a page that builds its data in the browser).
QString productPage(const std::string& base, const Language& language, int id, const QString& builder = {}) {
    const Dict data = productData(base, language, id);
    QString script;
    if (!builder.isEmpty()) {
        script = builder;
    } else if (is(language, "en")) {
        // Spread over lines; no string of the data holds `,"`.
        QString json = json::toJson(Value(data), json::TextMode::Raw);
        // For example, "{\"a\":1,\"b\":2}" becomes "{\"a\":1,\n        \"b\":2}". This changes
        // only the layout, because the break falls after a comma that is outside any string.
        json.replace(QStringLiteral(",\""), QStringLiteral(",\n        \""));
        // The surrounding object uses a bare key and single quotes, so as a whole it is script and
        // not JSON. Only the data part can be parsed as JSON.
        script = QStringLiteral("window.runParams = {\n    data: ") + json +
                 QStringLiteral(",\n    csrfToken: 'x7k2p',\n    abtestMap: {}\n};\n");
    } else if (is(language, "es")) {
        // es reverses the components' key order and uses the default text mode, on one line with
        // no spaces.
        script = QStringLiteral("window.runParams = {data:") + json::toJson(Value(reversed(data))) +
                 QStringLiteral(",csrfToken:'x7k2p'};");
    } else if (is(language, "fr")) {
        // fr assigns to a bare runParams and quotes the data key.
        script = QStringLiteral("runParams = {\"data\": ") + json::toJson(Value(data), json::TextMode::Raw) +
                 QStringLiteral("};");
    } else {
        // ru and any other language assign the components directly, with no data wrapper.
        script = QStringLiteral("window.runParams = ") + json::toJson(Value(data), json::TextMode::Raw) +
                 QStringLiteral(";");
    }
    const QString title =
        data.value(QStringLiteral("productInfoComponent")).toDict().text(QStringLiteral("subject"));
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"") + QLatin1StringView(language.code) +
           QStringLiteral("\"><head>\n<meta charset=\"utf-8\">\n<title>") + title +
           QStringLiteral(" - AliExpress</title>\n<meta name=\"keywords\" content=\"") + title +
           QStringLiteral(", phone case, velmora\">\n</head><body>\n<div id=\"root\"></div>\n<script>\n") +
           script + QStringLiteral("\n</script>\n</body></html>\n");
}

// The second picture's "../../" resolves from "/desc/en/7.htm" to "/kf/cdesc-7-2.jpg", the same
// folder as the first picture's root-relative address.
QString descriptionPage(const Language& language, int id) {
    const QString sid = QString::number(id);
    return QStringLiteral("<html><head><style>p{margin:0}</style></head><body>\n"
                          "<div class=\"detailmodule_html\"><p>") +
           text(language.description) + u' ' + sid + QStringLiteral("</p>\n<p><img src=\"/kf/cdesc-") + sid +
           QStringLiteral("-1.jpg\"><img src=\"../../kf/cdesc-") + sid +
           QStringLiteral("-2.jpg\" alt=\"\"></p></div>\n<script>window.track = 1;</script>\n</body></html>");
}

} // namespace

// Returns an empty string for an unknown language. The id is not range-checked here, unlike on the
// routes.
QString aliexpressComponentPage(const std::string& base, const std::string& language, int id,
                                const QString& builder) {
    const Language* found = languageOf(language);
    return found ? productPage(base, *found, id, builder) : QString();
}

// Serialises the same components a page would embed, in the default text mode, or returns an empty
// string for an unknown language.
QString aliexpressComponentData(const std::string& base, const std::string& language, int id) {
    const Language* found = languageOf(language);
    return found ? json::toJson(Value(productData(base, *found, id))) : QString();
}

void addAliexpressComponentPages(SandboxState& state) {
    httplib::Server& server = state.host(Host::AliExpress);
    server.Get(R"(/(en|es|fr|ru)/item/(\d+)\.html)", [&state](const httplib::Request& request,
                                                              httplib::Response& response) {
        const Language* language = languageOf(request.matches[1]);
        const int id = std::stoi(request.matches[2]);
        // An unknown language or an id outside 1..maxProduct gets a 404 with no body.
        if (!language || id < 1 || id > kit::maxProduct) {
            response.status = 404;
            return;
        }
        response.set_content(kit::utf8(productPage(state.baseUrl(Host::AliExpress), *language, id)), html);
    });
    server.Get(R"(/init/item/(\d+)\.html)", [&state](const httplib::Request& request, httplib::Response& response) {
        const int id = std::stoi(request.matches[1]);
        if (id < 1 || id > kit::maxProduct) {
            response.status = 404;
            return;
        }
        const Dict blocks = initData(state.baseUrl(Host::AliExpress), id);
        // The title is read back out of the titleBanner block, so it always matches the subject in
        // the data.
        const QString title =
            blocks.value(QStringLiteral("titleBanner_2440")).toDict().value(QStringLiteral("fields")).toDict().text(
                QStringLiteral("subject"));
        // The blocks go under data.data beside a hierarchy whose root names the root block.
        const QString page =
            QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head>\n<meta charset=\"utf-8\">\n<title>") + title +
            QStringLiteral(" - AliExpress</title>\n<meta name=\"keywords\" content=\"") + title +
            QStringLiteral(", phone case, velmora\">\n</head><body>\n<div id=\"root\"></div>\n<script>\n"
                           "window._init_data_ = { data: {\"data\":") +
            json::toJson(Value(blocks), json::TextMode::Raw) +
            QStringLiteral(",\"hierarchy\":{\"root\":\"root\"}} }\n</script>\n</body></html>\n");
        response.set_content(kit::utf8(page), html);
    });
    // Any numeric id gets a description; only the language is checked.
    server.Get(R"(/desc/(en|es|fr|ru)/(\d+)\.htm)", [](const httplib::Request& request,
                                                       httplib::Response& response) {
        const Language* language = languageOf(request.matches[1]);
        if (!language) {
            response.status = 404;
            return;
        }
        response.set_content(kit::utf8(descriptionPage(*language, std::stoi(request.matches[2]))), html);
    });
    // Four languages times ids 1, 2, 3 and 5 give 16 entries. Between them, these ids cover
    // per-option prices in both naming forms, the single price, the missing package and selling by
    // lot.
    for (const char* code : {"en", "es", "fr", "ru"})
        for (int id : {1, 2, 3, 5})
            state.catalog.push_back({"aliexpress", "products", Host::AliExpress,
                                     std::string("/") + code + "/item/" + std::to_string(id) + ".html"});
    // Id 13 adds the new buyer's price, and the two init pages cover an odd and an even id.
    for (const char* path : {"/en/item/13.html", "/init/item/1.html", "/init/item/2.html"})
        state.catalog.push_back({"aliexpress", "products", Host::AliExpress, path});
}

} // namespace velmora::sandbox
