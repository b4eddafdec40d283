#pragma once

#include "common/json.h"

#include <QString>

#include <functional>

namespace velmora {

class CollectionBrowser;

// How a product page read in the browser ended.
enum class BrowserOutcome { Read, NoBrowser, Walled, TimedOut };

// Reads product pages through the collection browser: the page is loaded in
// a page of its own, its scripts run, and once the site's data object is
// filled (or, for a site without one, the document is complete) the page is
// given back as text: the document as the scripts left it, with the data
// object written before it as a served page carries it, so that the site's
// patterns read it as they read a served page. A page that shows a wall
// (a slider or a captcha) instead is shown to the person when walls may be
// shown, and read once they passed it.
class BrowserReader {
public:
    struct Options {
        int dataWaitMs = 30000;
        bool showWalls = false;
        // How often the page is looked at while it builds its data.
        int lookEveryMs = 100;
    };

    // browser: none in a build without one; every address then fails.
    BrowserReader(CollectionBrowser* browser, const Dict& siteRecord, Options options);

    // The page text; empty when none was had (see outcome()).
    QString read(const QString& address);
    BrowserOutcome outcome() const { return outcome_; }
    // Why the last address gave no page; empty when it gave one.
    QString failure() const;
    // Addresses that a wall kept from being read, so far.
    int walled() const { return walled_; }

    // The script that reads the page: its address, the document and the
    // data object as JSON text.
    static QString lookScript(const QString& dataExpression);

private:
    CollectionBrowser* browser_;
    QString dataExpression_;
    QString wallPattern_;
    Options options_;
    BrowserOutcome outcome_ = BrowserOutcome::Read;
    int walled_ = 0;
};

} // namespace velmora
