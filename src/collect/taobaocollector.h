#pragma once

#include "collect/siteplugin.h"

#include <QSet>

namespace velmora {

// The reader of the Taobao and Tmall marketplaces: both have the same kind of
// pages, so one class serves both site keys, with the patterns of its own
// site record. Pages are GBK, but the mobile item pages (detail.m.tmall.com),
// which are UTF-8 and carry the product as script data; every product ends
// with its translation.
class TaobaoCollector : public SitePlugin {
public:
    TaobaoCollector(const QString& siteKey, CommandContext& context, PictureFetcher storePicture);

    QList<Dict> getUrls(const QString& urls) override;
    void getProduct(Dict& item) override;

    // getProduct without the translation: the item as the page shows it.
    void readProduct(Dict& item);

    // The site record's pattern under key; empty (with a warning) when the
    // pattern does not compile, so that its step is skipped.
    QString pattern(const QString& key) const;

    static constexpr auto pictureSuffix = QLatin1StringView("_310x310.jpg");

private:
    QString fetch(const QString& address, const QString& charset) const;
    void readListPages(const QString& firstPage, QList<Dict>& items);
    QString absolute(const QString& address, const QString& pageUrl) const;
    QString readPictures(const QString& page, const QString& pageUrl) const;
    QString readDescription(const QString& page, const QString& pageUrl) const;
    QString descriptionAt(const QString& address, const QString& pageUrl, const QString& charset) const;
    void readMobileProduct(Dict& item, const QString& page, const QString& url) const;
    QString readAttributes(const QString& page) const;
    QString readCategory(const QString& page) const;
    QString readPrice(const QString& page) const;
    Dict readSkuPrices(const QString& page) const;

    QString siteKey_;
    CommandContext& context_;
    PictureFetcher storePicture_;
    Dict siteRecord_;
    QStringList fields_;
};

} // namespace velmora
