#pragma once

#include "collect/siteplugin.h"

namespace velmora {

// The reader of the DHgate and Tradetang wholesale marketplaces. Both show a
// labelled product details table (title, summary, weight, package size, unit
// and lot) and prices in quantity tiers; they differ in where the table
// stands, how list pages link their products, how the description arrives
// and how the price tiers are grouped.
class DhgateCollector : public SitePlugin {
public:
    DhgateCollector(const QString& siteKey, CommandContext& context, PictureFetcher storePicture);

    QList<Dict> getUrls(const QString& urls) override;
    void getProduct(Dict& item) override;

private:
    QString pattern(const QString& key) const;
    QString fetch(const QString& address) const;
    void readListPages(const QString& firstPage, QList<Dict>& items);
    QString readPictures(const QString& page, const QString& pageUrl) const;
    QString readDescription(const QString& page, const QString& pageUrl) const;
    Dict readLabelledRows(const QString& page, const QString& key, bool dropApostrophes) const;
    QString readAttributes(const QString& page, Dict& item) const;
    void readTradetangDetails(const QString& page, Dict& item) const;
    QString readPrices(const QString& page) const;

    QString siteKey_;
    bool tradetang_;
    CommandContext& context_;
    PictureFetcher storePicture_;
    Dict siteRecord_;
    QStringList fields_;
    QString webAddress_;
};

} // namespace velmora
