#pragma once

#include <QString>

namespace velmora {

// The marketplace item a product was collected from, whatever form its
// address takes: "taobao:520013358842" for an item of Taobao or Tmall (one
// item numbering), "aliexpress:…", "1688:…", "alibaba:…", "dhgate:…",
// "ebay:…". An address of no known form gives itself without scheme,
// "www.", fragment and trailing "/", in lower case; an empty one gives
// empty text.
QString sourceItemKey(const QString& address);

} // namespace velmora
