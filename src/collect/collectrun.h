#pragma once

#include "collect/normalize.h"
#include "collect/siteplugin.h"
#include "common/json.h"
#include "pricing/pricingrules.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace velmora {

class CollectionBrowser;
class Session;

// One collected item as saved: its product's id (0 when nothing was saved)
// and which of the fields a listing cannot go without it has.
struct FinishedProduct {
    qint64 id = 0;
    // Why an item read from its page was not saved ("无法保存：磁盘空间不足");
    // empty when it was saved or its page gave no product.
    QString failure;
    // Pictures kept when the page gave more than the product's picture
    // list holds; 0 when every picture was kept.
    int picturesKept = 0;
    bool hasPrice = false;
    bool hasCategory = false;
    bool hasDescription = false;
    // The page gave no category a leaf stands for: the title found the leaf.
    bool categoryFromTitle = false;
};

// The step that turns collected items into saved products: category mapping
// for the whole run first, then one product per item.
class ProductFinisher {
public:
    virtual ~ProductFinisher() = default;
    // Once per run, with every collected item, before any is finished.
    virtual void prepare(CommandContext& context, const QList<Dict>& items) = 0;
    // Saves the item as a new product. The item's "err" holds what the run
    // noted of it (side requests that failed); it goes to the product's
    // "err" column.
    virtual FinishedProduct finish(CommandContext& context, const Dict& item) = 0;
};

// The run's category texts are mapped to leaves once (one leaf matcher per
// run); an item whose page gives no category, or one that maps to no leaf,
// takes the leaf its title matches with the same matcher. Then each item is
// normalised into a product record and saved as a new product; a product
// whose category came from its title says so in its "err" column. The
// collected price is kept as the product's source price (in the item's
// "currency") and priced with the account's pricing rules.
class NormalizingFinisher : public ProductFinisher {
public:
    void prepare(CommandContext& context, const QList<Dict>& items) override;
    FinishedProduct finish(CommandContext& context, const Dict& item) override;

private:
    // Page category texts and, for items matched by title, their titles ->
    // leaf id.
    CollectedCates cates_;
    // The account's pricing rules, read once per run.
    PricingRules pricing_;
};

// The currency of an item's prices: the one its collector read or knows for
// its marketplace ("currency"), else US dollars.
QString itemCurrency(const Dict& item);

// The finisher every caller of the run uses: the run's category texts are
// mapped to leaves once (one leaf matcher per run), then each item is
// normalised into a product record and saved as a new product.
std::unique_ptr<ProductFinisher> makeProductFinisher();

// Stores a picture in the account's picture store under the CRC-32 name of
// its address; empty when nothing arrived or the answer is no picture.
PictureFetcher storedPictureFetcher(Session& session);

// How product pages are read: as the marketplace serves them, or in the
// embedded browser once their scripts built the product data.
enum class CollectMode { SiteDefault, Page, Browser };

// Whether the site's record chooses the browser ("collectMode": "browser").
bool siteCollectsInBrowser(const Dict& siteRecord);

struct CollectRequest {
    QString siteKey;
    QString urls; // lines separated by CR LF
    // Products whose source item the account already holds are skipped
    // unless collected again on purpose.
    bool collectAgain = false;
    CollectMode mode = CollectMode::SiteDefault;
    // How long the browser waits for a page's product data.
    int dataWaitMs = 30000;
};

// What the run needs beyond the command's context.
struct CollectHooks {
    PictureFetcher storePicture;
    ProductFinisher* finisher = nullptr;
    // Called with false before the addresses are read and with true when
    // nothing was found (the collect window hides and shows again).
    std::function<void(bool shown)> showWindow;
    std::function<void(qint64 id, const Dict& item)> productSaved;
    // The browser product pages are read in; none: the browser mode fails
    // every product page.
    CollectionBrowser* browser = nullptr;
    // Whether a page that shows a wall is shown to the person to pass it.
    bool showWalls = false;
};

// An address of the run that gave no product, and why.
struct CollectFailure {
    QString address;
    QString reason;
};

// What one address of the run came to: a line of the box, or a product
// page a list page led to.
struct AddressOutcome {
    enum class Kind {
        Saved,    // its product saved
        Held,     // its source item already held by the account (or saved earlier in the run)
        Walled,   // a wall kept its page from being read
        Failed,   // nothing, for the reason given
        Expanded, // a list or store page that led to `pages` product pages
    };
    QString address;
    int line = 0; // the line of the box it came from (0: not known)
    Kind kind = Kind::Failed;
    QString reason; // Failed and Walled: why; Saved: the side requests that failed
    qsizetype pages = 0;
};

struct CollectResult {
    int found = 0; // product pages found
    int saved = 0;
    // Of the saved products: how many lack a price, a category or a
    // description, and how many took their category from their title.
    int withoutPrice = 0;
    int withoutCategory = 0;
    int withoutDescription = 0;
    int categoryFromTitle = 0;
    int skipped = 0;   // already in the account (see CollectRequest::collectAgain)
    int walled = 0;    // product pages a wall kept from being read
    // Products whose page gave more pictures than a picture list holds, and
    // how many pictures each kept.
    int picturesTrimmed = 0;
    int picturesKept = 0;
    bool done = false; // the run reached its end ("产品采集完成")
    bool stopped = false; // the person stopped the run
    int notCollected = 0; // product pages left unread or unsaved when stopped
    QString message;   // the last message shown
    // The given addresses where nothing was found and the product pages that
    // gave no saved product (walled ones too), in the order met.
    QList<CollectFailure> failures;
    // Every address, given or found, with what it came to, in the order met.
    QList<AddressOutcome> outcomes;
};

// What the end of a run tells: how many products were saved and what they lack.
QString collectSummary(const CollectResult& result);

// The collection run: addresses to product pages, pages to items, items to
// saved products; then the grid shows them. One bad page or item never ends
// the run.
CollectResult collectProducts(CommandContext& context, const CollectRequest& request, CollectHooks& hooks);

// The addresses that gave no product, with why, for the seller: each
// address on a line, its reason indented on the next.
QString failedAddressesText(const QList<CollectFailure>& failures);

// "已跳过N个账户中已有的产品。"
QString skippedDuplicatesText(int skipped);

} // namespace velmora
