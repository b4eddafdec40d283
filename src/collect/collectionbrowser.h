#pragma once

#include "backoffice/browser.h"

#include <QString>

#include <memory>

namespace velmora {

// The browser that collection reads marketplace pages with: one page per
// product, each in a profile of the collection's own, apart from the back
// office's sign-in, with the page's scripts running. Its cookies are the
// marketplace's ones of the program's jar and what the pages set since.
class CollectionBrowser {
public:
    virtual ~CollectionBrowser() = default;
    // A fresh page for the address (not yet loaded); its window, when shown,
    // asks the person to pass a wall the page shows.
    virtual std::unique_ptr<Browser> openPage(const QString& address) = 0;
};

} // namespace velmora
