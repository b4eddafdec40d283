#pragma once

#include <QString>

namespace velmora {

class Session;
struct CommandContext;
struct LoginWaits;

inline constexpr auto workTemplateName = QLatin1StringView("tempshiptemp");
inline constexpr auto ownFreightText = u"原始运费设置"; // shiptemp value "-1"

// The back office's product-posting page, whose lists are the selling units,
// the seller's product groups and freight templates.
QString postingPageUrl(const Session& session);

// Rebuild the "unit" list of the shared valtxt, and the "group1" and
// "shiptemp" lists of the account's valtxt, from the posting page. A page
// that cannot be read (empty, or not the posting page) gives false and
// leaves the lists as they were.
bool refreshUnits(Session& session);
bool refreshGroupsAndTemplates(Session& session);

// The id of the working template "tempshiptemp" in the template list; empty
// when it is not there.
QString findWorkTemplate(Session& session);
// Writes a custom freight value (carrier -> type, discount) into the working
// template, creating it when templateId is empty; gives the template's id
// (empty when it cannot be found afterwards).
QString writeWorkTemplate(Session& session, const QString& freight, const QString& templateId);
// The custom freight value of the back office's freight XML of a product;
// empty when the XML cannot be read.
QString freightFromXml(const QString& xml);

inline constexpr auto testAccountRefusal =
    u"当前账户是测试账户，不能更新数据，请先在账户管理中设置您的账户";
inline constexpr auto downloadingText = u"正在下载数据，请稍候…";
inline constexpr auto updateDoneText = u"更新成功！";
inline constexpr auto updateFailedText = u"更新失败，请重新更新！";

// The command "更新运费模板和产品组": units, then groups and templates.
// True when both were refreshed.
bool updateFreightAndGroups(CommandContext& cx, const LoginWaits& waits);

} // namespace velmora
