#pragma once

#include "collect/siteplugin.h"

namespace velmora {

// The reader of eBay: listing pages, ordinary result pages of the main site
// and result pages of the stores site, each kind of result page with its own
// patterns. Pages are UTF-8 and English, so nothing is translated.
class EbayCollector : public SitePlugin {
public:
    EbayCollector(CommandContext& context, PictureFetcher storePicture);

    QList<Dict> getUrls(const QString& urls) override;
    void getProduct(Dict& item) override;

    // Pictures whose address holds this marker are eBay's "no picture" images.
    static constexpr auto placeholderMarker = QLatin1StringView("imgNoImg");

    // Seconds a description frame's address may take to answer.
    int descriptionSeconds = 30;

private:
    QString pattern(const QString& key) const;
    QString fetch(const QString& address) const;
    bool isStorePage(const QString& address) const;
    void readResultPages(const QString& firstPage, QList<Dict>& items);
    QString readTitle(const QString& page) const;
    QString readDescription(const QString& page, const QString& pageUrl) const;
    QString readPictures(const QString& page) const;
    QString readAttributes(const QString& page) const;
    QString readPrice(const QString& page) const;
    QString readCurrency(const QString& page) const;

    CommandContext& context_;
    PictureFetcher storePicture_;
    Dict siteRecord_;
    QStringList fields_;
    QString mainSite_;
    QString storesSite_;
};

} // namespace velmora
