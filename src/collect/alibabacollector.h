#pragma once

#include "collect/siteplugin.h"

#include <optional>

namespace velmora {

class PageData;

// The reader of AliExpress-style marketplaces: the `aliexpress` and `alibaba`
// site keys read the same kinds of product and store pages, each with the
// patterns of its own site record. They differ only in how a page's price
// blocks are given option names (see readPrice). Pages are read in their own
// charset and need no translation.
class AlibabaCollector : public SitePlugin {
public:
    AlibabaCollector(const QString& siteKey, CommandContext& context, PictureFetcher storePicture);

    QList<Dict> getUrls(const QString& urls) override;
    void getProduct(Dict& item) override;

    // The site record's pattern under key; empty (with a warning) when the
    // pattern does not compile, so that its step is skipped.
    QString pattern(const QString& key) const;

    // The product page address of a product id: "gs" for a product linked
    // from a store, "fm" otherwise.
    QString productAddress(const QString& linkKind, const QString& productId) const;

    // The price table of a product page as JSON; nothing when a price block
    // has no option name and the site cannot do without one.
    std::optional<QString> readPrice(const QString& page) const;

    // The custom freight value read from the freight service's XML answer;
    // empty when the answer is not that XML.
    static QString readFreight(const QString& xml);

    // The description in the answer of a description address: the markup of
    // its body, pictures by their full address; empty when the answer is no
    // markup.
    static QString descriptionHtml(const QString& answer, const QString& url);

    static constexpr auto storeListPage = QLatin1StringView("all-wholesale-products.html");

private:
    // The pattern of Alibaba.com's product-detail addresses, which the
    // alibaba site reads with the Alibaba.com reader.
    QString alibabaComProductPage() const;
    void readStorePages(const QString& line, QList<Dict>& items);
    // Product id → group name, from every product group of a store page.
    Dict readGroups(const QString& page) const;
    QString absolute(const QString& address, const QString& pageUrl) const;
    QString patternText(const QString& page, const QString& key) const;
    QString readPictures(const QString& page, const QString& pageUrl, const PageData& data) const;
    QString readDescription(const QString& page, const QString& pageUrl, const PageData& data) const;
    QString readKeywords(const QString& page);
    QString readAttributes(const QString& page) const;
    void readStoreGroup(Dict& item, const QString& page, const QString& pageUrl) const;
    void readUnit(Dict& item, const QString& page, const PageData& data) const;
    QString readCategory(const QString& page, const PageData& data) const;
    void readSize(Dict& item, const QString& page, const PageData& data) const;
    QString fetch(const QString& url) const;
    // One request, no second try.
    QString fetchOnce(const QString& url) const;

    QString siteKey_;
    bool aliexpress_;
    CommandContext& context_;
    PictureFetcher storePicture_;
    Dict siteRecord_;
    QStringList fields_;
    // The first keyword of the product being read: the store search looks for it.
    QString firstKeyword_;
};

} // namespace velmora
