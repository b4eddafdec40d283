#pragma once

#include "common/json.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace velmora {

struct CommandContext;

// Stores one picture of a marketplace page in the account's picture folder;
// the stored file name, or empty when the picture was refused.
using PictureFetcher = std::function<QString(const QString& address)>;

// Gives the text of a marketplace page, decoded; empty when it cannot be had.
using PageSource = std::function<QString(const QString& address)>;

// A marketplace reader. The run creates one from the site key and calls the
// two operations by name; everything site-specific comes from the site's
// record in the sites document.
class SitePlugin {
public:
    virtual ~SitePlugin() = default;
    // One collected item (with "url") per product page found in the lines of
    // the URL box, in the order found; empty when nothing was found or a line
    // was rejected (the plug-in then shows its own message).
    virtual QList<Dict> getUrls(const QString& urls) = 0;
    // Fills the item in place with the keys of the site's collect field list.
    virtual void getProduct(Dict& item) = 0;

    // Pages come from the source instead of the network: pages the caller
    // already holds, read without any connection.
    void setPageSource(PageSource source) { pageSource_ = std::move(source); }
    // Product pages (only they) come from the reader instead: the page as
    // the embedded browser shows it once its scripts ran.
    void setProductPageReader(PageSource reader) { productPageReader_ = std::move(reader); }

protected:
    // The page from the source when one is set, else from fromNetwork.
    template <typename NetworkRead>
    QString readPage(const QString& address, NetworkRead fromNetwork) const {
        return pageSource_ ? pageSource_(address) : fromNetwork();
    }

    // A product page: from the reader when one is set, else as readPage.
    template <typename NetworkRead>
    QString readProductPage(const QString& address, NetworkRead fromNetwork) const {
        return productPageReader_ ? productPageReader_(address) : readPage(address, fromNetwork);
    }

private:
    PageSource pageSource_;
    PageSource productPageReader_;
};

// Null for a site key without a plug-in.
std::unique_ptr<SitePlugin> createSitePlugin(const QString& siteKey, CommandContext& context,
                                             PictureFetcher storePicture);

} // namespace velmora
