#pragma once

#include "backoffice/login.h"
#include "common/json.h"

#include <QString>

namespace velmora {

class Session;
struct CommandContext;

inline constexpr auto findingListingsText = u"正在查找产品网址，请稍候…";
inline constexpr auto downloadingProductsText = u"正在下载产品数据，请稍候…";
inline constexpr auto auditingRefusalText = u"不能下载审核中的产品";
inline constexpr auto nothingFoundText = u"没有发现产品";
inline constexpr auto downloadDoneText = u"产品下载完成";
inline constexpr auto downloadTestAccountRefusal =
    u"当前账户是测试账户，不能下载，请先在账户管理中设置您的账户";
inline constexpr auto statusTestAccountRefusal =
    u"当前账户是测试账户，不能更新状态，请先在账户管理中设置您的账户";
inline constexpr auto statusDoneText = u"更新完成！";
inline constexpr auto statusStoppedText = u"已停止，产品审核状态没有更新。";

// The listings of the back office's product lists: product id -> list code
// ("1" auditing, "2" editingRequired, "3" offline, "4" onSelling), in the
// order found. Only a complete walk can tell that a product is not listed.
struct ListedProducts {
    enum class Outcome { Found, LoginFailed, Unreadable, Stopped };
    Outcome outcome = Outcome::Found;
    Dict listings;
};

// The list code as the back office names its list; empty for an unknown code.
QString productListType(int code);

// Walks the lists (one list code, or all four for empty text), every page
// until one without "Next</a>", searching for the name and group.
ListedProducts findListedProducts(CommandContext& cx, const QString& listCode, const QString& name,
                                  const QString& groupId, const LoginWaits& waits = {});

// The price text of a listing's edit page (tiers per option, with their
// ids) as a price table.
QString officePriceTable(const QString& text);

// A listing's edit page read back into a product record, its pictures
// stored in the account's picture folder. A page that cannot be read gives
// a record without a name.
Dict readBackOfficeProduct(Session& session, const QString& productId);

struct DownloadRequest {
    QString status;  // list code; empty: all lists
    QString name;    // searched in the titles; empty: any
    QString groupId; // empty: any group
};

struct DownloadResult {
    bool started = false; // false: refused, or nothing found
    int downloaded = 0;
    int notDownloaded = 0; // listings left when the person stopped the run
    bool stopped = false;
};

// What a download the person stopped tells.
QString downloadStoppedText(int downloaded, int left);

// The download window's "开始下载": finds the listings and writes each one
// into the account's row of the same pid, or a new row.
DownloadResult downloadProducts(CommandContext& cx, const DownloadRequest& request,
                                const LoginWaits& waits = {});

// "更新产品审核状态": the list code of every uploaded product, and "not
// uploaded" for those the back office lists no longer. Nothing changes when
// the login fails or a list page cannot be read.
bool refreshCheckStatus(CommandContext& cx, const LoginWaits& waits = {});

} // namespace velmora
