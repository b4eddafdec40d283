#include "collect/pagewalls.h"

#include <QRegularExpression>

namespace velmora {

bool isWallPage(const QString& page) {
    // Element ids only the walls carry, the wall's own address as a page
    // names it unescaped, and the titles of login and block pages.
    static const QRegularExpression wall(
        QStringLiteral(R"(id=["']?(?:nc_1_n1z|nocaptcha)\b|baxia-punish|/_____tmd_____/punish\?|punish\?x5secdata|)"
                       R"(sec\.taobao\.com/query|)"
                       R"(<title>\s*[^<]{0,20}(?:登录|登陆|安全验证|验证码|请验证|访问受限)[^<]{0,20}</title>|)"
                       R"(<title>\s*Access Denied\s*</title>)"),
        QRegularExpression::CaseInsensitiveOption);
    return !page.isEmpty() && wall.match(page).hasMatch();
}

} // namespace velmora
