#pragma once

#include "collect/siteplugin.h"

namespace velmora {

class PageData;

// The reader of Alibaba.com, the business marketplace: product-detail pages
// ("/product-detail/…_ID.html") read from their page data (window.detailData),
// and the product lists of its suppliers' stores. Prices are in US dollars,
// by order quantity.
class AlibabaComCollector : public SitePlugin {
public:
    AlibabaComCollector(CommandContext& context, PictureFetcher storePicture);

    QList<Dict> getUrls(const QString& urls) override;
    void getProduct(Dict& item) override;

private:
    QString pattern(const QString& key) const;
    QString fetch(const QString& address) const;
    void readStoreList(const QString& firstPage, QList<Dict>& items);
    QString readPictures(const PageData& data, const QString& pageUrl) const;
    QString readPrice(const PageData& data) const;
    Dict readAttributes(const PageData& data) const;

    CommandContext& context_;
    PictureFetcher storePicture_;
    Dict siteRecord_;
    QStringList fields_;
};

} // namespace velmora
