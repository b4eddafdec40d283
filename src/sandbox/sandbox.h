#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::sandbox {

// One request as the sandbox received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (any case); empty when absent.
    QByteArray header(const QByteArray& name) const;
};

struct SandboxState;

// The deterministic translation the translation host gives of a text.
QString sandboxTranslation(const QString& text);
// One category of the back office's category page (name as the page writes it).
struct SandboxCategory {
    SandboxCategory() = default;
    SandboxCategory(int level_, QString id_, QString name_, QString attributes_ = QString())
        : level(level_), id(std::move(id_)), name(std::move(name_)), attributes(std::move(attributes_)) {}

    int level = 1;
    QString id;
    QString name;
    // A leaf's attribute tree as its attribute page gives it; empty for a
    // small generated one.
    QString attributes;
};

// How a product page of the Taobao or Tmall host has moved since it was
// collected: a price of its own (0: the page's usual one), the stock it
// shows (-1: none shown, as the pages usually are), and gone: the status a
// gone page answers (404 or 410; 200: a page without the product).
struct MarketItem {
    double price = 0;
    int stock = -1;
    int goneStatus = 0; // 0: not gone
};

// How the back office answers the next product posts (see scriptProductPosts).
enum class PostAnswer {
    Success,
    Failure, // an answer without the success text
    AskCode, // a verification code is wanted, with new form tokens
    // Taken as a success, the listing made at once, but answered only some
    // seconds later: a client killed meanwhile never learns the outcome.
    LateSuccess,
};

// A product post as the back office received it: the multipart fields in
// the order sent (repeated names repeat).
struct ProductPost {
    QString account;
    QString target;
    QList<QPair<QString, QString>> fields;

    // The first value of a field; empty when absent.
    QString value(const QString& name) const;
    // Every value of a repeated field, in order.
    QStringList values(const QString& name) const;
};

// A listing of the seller's back office: its id, its list (1 auditing,
// 2 editingRequired, 3 offline, 4 onSelling), whether it is locked under
// audit, and the fields of its last accepted post.
struct SandboxListing {
    QString pid;
    int kind = 1;
    bool locked = false;
    QList<QPair<QString, QString>> fields;
    QStringList photos; // its pictures' paths on the back office
};

// The outside services, each on a port of its own so that a client can tell
// them apart as it would their real hosts. Main serves the configuration
// service, the update check and download, the fixture pages and /_catalog.
enum class Host {
    Main,
    Login,       // the AliExpress login site
    Home,        // the AliExpress marketplace home
    BackOffice,  // the seller back office
    Upload,      // the file upload service
    PictureBank, // the picture host of the back office
    Translate,   // the translation service
    Taobao,
    Tmall,
    Alibaba,
    AliExpress,
    Ebay,
    EbayStores,
    Dhgate,
    Tradetang,
};
inline constexpr int hostCount = int(Host::Tradetang) + 1;

// The seller account the sandbox's back office knows; the demo folder gets it.
inline constexpr auto demoSellerAccount = QLatin1StringView("seller@shop.com");
inline constexpr auto demoSellerPassword = QLatin1StringView("shop2026");
// A staff account of the demo seller's store: it signs in on its own and sees
// the same products, lists and templates. The demo folder gets it as a
// second account.
inline constexpr auto demoStaffAccount = QLatin1StringView("staff@shop.com");
inline constexpr auto demoStaffPassword = QLatin1StringView("staff2026");

// Stands in for the outside services on the loopback address: the
// configuration service, the update check and download, and fixture pages
// with the behaviours a client must survive. It serves from threads of its
// own; the scripting methods may be called at any time.
class Sandbox {
public:
    // programFolder: the folder whose config/ the configuration service serves.
    explicit Sandbox(const QString& programFolder = QString());
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Listens on 127.0.0.1: the main host on the given port (0: any free
    // port), every other host on a free port. False when it cannot bind.
    bool start(int port = 0);
    void stop();
    int port(Host host = Host::Main) const;
    // "http://127.0.0.1:<port>"
    QString baseUrl(Host host = Host::Main) const;

    // Every setting of a program folder that names an outside service, set
    // to this sandbox's hosts (key -> value).
    QList<QPair<QString, QString>> settingsForProgram() const;
    // Points the program folder's settings at this sandbox and adds the demo
    // seller account (made the default account). False when a file cannot
    // be written.
    bool configureProgramFolder(const QString& programFolder) const;

    // Configuration service (/config?a=<account>…): the five documents of
    // config/, scrambled with the account and this suffix.
    void setScramblerSuffix(const QString& suffix);

    // Update check (/update?ver=<version>…): "0" when the offered version is
    // newer than the asked one, else "1"; a fixed answer overrides that.
    void setOfferedVersion(const QString& version);
    void setUpdateAnswer(const QString& answer);
    void clearUpdateAnswer();
    // The new build served at /soft/vlm.jpg (404 while none is set).
    void setBuild(const QByteArray& bytes);

    // The next `count` requests of this path (query aside) get an empty 200 answer.
    void scriptEmptyAnswers(const QString& path, int count);

    // Every request target received, in order ("/x?a=1").
    QStringList requestTargets() const;
    int requestCount(const QString& path) const;
    // Requests to the echo endpoint, with their bodies.
    QList<RecordedRequest> echoedRequests() const;
    void clearRecords();
    // Serves the bytes at path on a marketplace host under /saved/, for
    // saved real pages: servePage(Host::Tmall, "/saved/a.htm", …).
    void servePage(Host host, const QString& path, const QByteArray& bytes, const QString& contentType);
    // The product page /item.htm?id=<id> of the Taobao or Tmall host shows
    // the item so from now on (MarketItem{} gives it back as it was).
    void setMarketItem(Host host, int id, const MarketItem& item);

    // How /soft/vlm.jpg serves the build of setBuild. A request's query
    // parameter kind (good, nolength, oversized, truncated, tampered)
    // chooses for that request alone.
    enum class BuildKind {
        Good,      // the bytes with their Content-Length
        NoLength,  // chunked, no Content-Length
        Oversized, // compressed on the wire: more bytes arrive than announced
        Truncated, // the full length announced, the connection closed halfway
        Tampered,  // one byte changed, so the signature is of other bytes
    };
    void setBuildKind(BuildKind kind);
    // The detached signature served at /soft/vlm.jpg.sig (404 while none is set).
    void setBuildSignature(const QByteArray& signature);

    // The seller back office. It knows the demo seller and the accounts added
    // here (names in any case); a sign-in lasts until signOutEverybody.
    void addSellerAccount(const QString& account, const QString& password);
    void signOutEverybody();
    int signInCount() const;
    // Every request to the login site, the home, the back office, the file
    // upload and the picture host, in order, with its body (as sent for
    // /fileupload; other multipart bodies one "name=value" a line, files as
    // "<file NAME>").
    QList<RecordedRequest> backOfficeRequests() const;
    // The seller's freight templates (id, name) in the order of the list
    // page; the seller's product groups (id, name as the page writes it,
    // entities and all). Both start with samples.
    QList<QPair<QString, QString>> freightTemplates(const QString& account) const;
    void setProductGroups(const QString& account, const QList<QPair<QString, QString>>& groups);
    // The category page: a small tree (Apparel > Belts, Scarves; Toys) until set.
    void setCategoryTree(const QList<SandboxCategory>& tree);
    QList<SandboxCategory> categoryTree() const;
    // The language the account last chose on /set_language.htm; empty when none.
    QString backOfficeLanguage(const QString& account) const;
    // Files received by the upload service so far; dropping the bank's
    // pictures makes every bank address dead (404).
    int pictureUploadCount() const;
    void dropBankPictures();

    // Products. Every seller starts with sample listings (ids of the sample
    // products among them, one locked under audit). A form fetch hands out
    // new tokens that the post must carry back. Posts are answered from
    // this script first, then by success while the post is sound.
    void scriptProductPosts(const QList<PostAnswer>& answers);
    // Every posts-th product post (counted over all sellers, scripted answers
    // aside) is answered by the verification-code page; 0: never.
    void askCodeEvery(int posts);
    QList<ProductPost> productPosts() const;
    QList<SandboxListing> listings(const QString& account) const;
    void setListingState(const QString& account, const QString& pid, int kind, bool locked);
    void removeListing(const QString& account, const QString& pid);
    // The product lists answer with this many listings a page (3 at first).
    void setListPageSize(int size);
    // The bytes of a picture the back office serves at the path; empty when none.
    QByteArray backOfficePicture(const QString& path) const;
    // The category and attribute pages take the tree of a program folder's
    // shared data (table cate of data/data.jpg, with each leaf's attribute
    // tree). False when it cannot be read.
    bool adoptCategoryTree(const QString& programFolder);

private:
    std::unique_ptr<SandboxState> state_;
};

} // namespace velmora::sandbox
