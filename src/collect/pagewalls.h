#pragma once

#include <QString>

namespace velmora {

// Whether a served page is a wall we know in place of the page asked for:
// the slider and punish pages of AliExpress and Taobao, the login and
// verification pages of Taobao and Tmall, an Akamai-style "Access Denied".
// Product pages that merely link to such pages are not walls.
bool isWallPage(const QString& page);

} // namespace velmora
