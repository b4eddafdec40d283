#pragma once

#include "backoffice/picturestore.h"

#include <QString>

namespace velmora {

// The bare name in the picture folder under which a local picture is kept:
// a name or a path inside the folder gives its name when that file exists;
// any other existing local file is copied in as the CRC-32 of its path plus
// its extension. Web addresses and missing files give empty text. The name
// is always decided here, never by the reference.
QString storeLocalPicture(const QString& reference, const QString& folder);

// Description for storing: every local img source becomes its stored name
// (storeLocalPicture); tags whose picture cannot be stored are removed. Web
// addresses are kept as they are.
QString storeHtmlPictures(const QString& html, const QString& folder);

} // namespace velmora
