#pragma once

#include "common/json.h"

#include <QString>

#include <optional>

namespace velmora {

struct CommandContext;
struct LoginWaits;

// The waits of the refresh; tests make them short.
struct CateRefreshWaits {
    double beforeAttributePage = 0.1;
    double afterRow = 0.01;
    double languageSwitch = 2;
};

inline constexpr auto fetchingCatesText = u"正在获取最新类目，请稍候…";
inline constexpr auto downloadingCatesText =
    u"正在下载类目及属性，可能需要10-20分钟时间，请稍候…";
inline constexpr auto testAccountCateRefusal =
    u"当前账户是测试账户，不能更新类目，请先在账户管理中设置您的账户";
inline constexpr auto confirmCateUpdate = u"确定要更新类目及属性吗？";

// The back office's category tree from its category page: id -> {text, j,
// fathervalue, pathtext, isyz}, in page order. Nothing when the page cannot
// be read or names no category.
std::optional<Dict> fetchCateTree(CommandContext& cx);

// Rewrites table cate from session.newCate (read first when empty): rows no
// longer in the tree go, every entry is written, a leaf with its attribute
// tree. False, with nothing changed, when no tree can be read.
bool updateCateAndAttr(CommandContext& cx, const CateRefreshWaits& waits = {});

// The command "更新类目及属性": the question, the login, the refresh and its message.
bool updateCategories(CommandContext& cx, const LoginWaits& loginWaits, const CateRefreshWaits& waits = {});

} // namespace velmora
