#pragma once

#include "common/json.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace velmora {

struct CommandContext;
class Network;

// What one line of the URL box came to. Blank lines are not counted as
// addresses; the number is the line's place in the box all the same.
struct AddressLine {
    int number = 0; // from 1
    QString address;
    // The line's product pages: items [firstItem, firstItem + pages) of getUrls.
    qsizetype firstItem = 0;
    qsizetype pages = 0;
    // Why the line gave no product page; empty when it gave some.
    QString failure;
};

// What reading one product page came to beyond the item.
struct PageReport {
    // Why the page gave nothing: the failure of its own request, or the wall
    // it showed in place of the product. Empty when neither happened.
    QString failure;
    bool walled = false;
    // The side requests of the page (description, freight …) that failed,
    // each named with what it was and why.
    QStringList sideFailures;
};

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

    // The network whose failures name why a page or a side request gave
    // nothing; without one no request failure is reported.
    void watchNetwork(Network* network) { network_ = network; }
    // The lines of the last getUrls, blank ones left out.
    const QList<AddressLine>& addressLines() const { return addressLines_; }
    // What the last product page read came to.
    const PageReport& pageReport() const { return report_; }

protected:
    // The page from the source when one is set, else from fromNetwork.
    template <typename NetworkRead>
    QString readPage(const QString& address, NetworkRead fromNetwork) const {
        return pageSource_ ? pageSource_(address) : fromNetwork();
    }

    // A product page: from the reader when one is set, else as readPage. A
    // served page that is a wall we know gives no page (see pageReport()).
    template <typename NetworkRead>
    QString readProductPage(const QString& address, NetworkRead fromNetwork) const {
        report_ = PageReport();
        if (productPageReader_) return productPageReader_(address);
        const qint64 before = failuresNoted();
        return servedPage(readPage(address, fromNetwork), before);
    }

    // A side request of the product page being read (its description,
    // freight …): a failed one is reported under `what` ("描述读取失败").
    template <typename Read> QString readSide(const QString& what, Read read) const {
        const qint64 before = failuresNoted();
        QString text = read();
        noteSideFailure(what, before);
        return text;
    }

    // Where getUrls reports its lines (see readUrlLines).
    QList<AddressLine>* lineReport() { return &addressLines_; }

private:
    qint64 failuresNoted() const;
    // The reason of the last request failure noted since `before`; empty when none.
    QString failureSince(qint64 before) const;
    QString servedPage(const QString& page, qint64 before) const;
    void noteSideFailure(const QString& what, qint64 before) const;

    PageSource pageSource_;
    PageSource productPageReader_;
    Network* network_ = nullptr;
    QList<AddressLine> addressLines_;
    mutable PageReport report_;
};

// Null for a site key without a plug-in.
std::unique_ptr<SitePlugin> createSitePlugin(const QString& siteKey, CommandContext& context,
                                             PictureFetcher storePicture);

} // namespace velmora
