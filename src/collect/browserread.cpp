/*
 * Loads a product page in a browser page of its own and looks at it again and again with a script
 * until the site's data object is filled, the document is complete for a site without one, a wall
 * ends the read, or the data wait runs out. read keeps how it ended in outcome_, which failure
 * turns into a message, and counts walled addresses across calls. The callbacks handed to the
 * browser page share a state on the heap, so an answer arriving late touches nothing freed.
 */
#include "collect/browserread.h"

#include "collect/collectionbrowser.h"
#include "collect/collectmessages.h"
#include "common/regex.h"
#include "common/text.h"

#include <QElapsedTimer>

#include <memory>

namespace velmora {

namespace {

// Runs the event loop until done() holds or ms have passed.
void waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    // Short steps keep the event loop running, so the page's answers and its window's closing can
    // arrive while waiting.
    while (!done() && clock.elapsed() < ms)
        waitSeconds(0.01);
}

// What one look at the page found.
struct Look {
    QString url;
    QString html;
    QString data; // the data object as JSON; empty while it is not filled
    bool complete = false;
};

Look parseLook(const QString& answer) {
    // An empty answer, from a failed script or none at all, parses as {} and gives an empty Look.
    const Dict look = json::parseDict(answer.isEmpty() ? QStringLiteral("{}") : answer);
    return Look{look.text(QStringLiteral("url")), look.text(QStringLiteral("html")), look.text(QStringLiteral("data")),
                look.text(QStringLiteral("ready")) == QLatin1StringView("complete")};
}

} // namespace

BrowserReader::BrowserReader(CollectionBrowser* browser, const Dict& siteRecord, Options options)
    : browser_(browser), dataExpression_(siteRecord.text(QStringLiteral("browserData"))),
      wallPattern_(siteRecord.text(QStringLiteral("wall"))), options_(options) {
    // A pattern that does not compile is dropped once here, with one warning, instead of being
    // tried on every page.
    if (!wallPattern_.isEmpty() && !regexValid(wallPattern_)) {
        qWarning("Collecting: the site's wall pattern does not compile; walls are not recognised");
        wallPattern_.clear();
    }
}

QString BrowserReader::lookScript(const QString& dataExpression) {
    // The data object counts once it (or its "data") holds a key: pages
    // serve it empty and fill it when their data request is answered.
    const QString expression = dataExpression.isEmpty() ? QStringLiteral("undefined") : dataExpression;
    // The data expression is put into the script as JavaScript source, so it must be an
    // expression; any error while evaluating it yields an empty answer.
    return QStringLiteral(
               "(function(){try{"
               "var d=(function(){try{return %1;}catch(e){return undefined;}})();"
               "var b=d&&typeof d==='object'?(d.data&&typeof d.data==='object'?d.data:d):null;"
               "var filled=!!b&&Object.keys(b).length>0;"
               "return JSON.stringify({url:location.href,ready:document.readyState,"
               "data:filled?JSON.stringify(d):'',"
               "html:document.documentElement?document.documentElement.outerHTML:''});"
               "}catch(e){return '';}})()")
        .arg(expression);
}

QString BrowserReader::read(const QString& address) {
    // Reset for each address, so failure() always speaks of the last read.
    outcome_ = BrowserOutcome::Read;
    std::unique_ptr<Browser> page = browser_ ? browser_->openPage(address) : nullptr;
    if (!page) {
        outcome_ = BrowserOutcome::NoBrowser;
        return QString();
    }
    // Shared with the callbacks, which may come after the page is gone.
    struct State {
        QString answer;
        bool answered = false;
        bool closed = false;
    };
    // The lambdas hold the state by shared_ptr, so it outlives read if the page answers or closes
    // later.
    auto state = std::make_shared<State>();
    page->windowClosed = [state] { state->closed = true; };
    page->navigate(address);

    const QString script = lookScript(dataExpression_);
    QElapsedTimer sinceWall; // the data wait counts from the last wall seen
    sinceWall.start();
    bool windowShown = false;
    QString text;
    for (;;) {
        // Each round asks anew; an answer not in within 2 s counts as an empty look and the loop
        // goes on.
        state->answered = false;
        page->evaluateScript(script, [state](const QString& value) {
            state->answer = value;
            state->answered = true;
        });
        waitFor([&] { return state->answered; }, 2000);
        const Look look = state->answered ? parseLook(state->answer) : Look();
        if (!look.data.isEmpty()) {
            // Before the document: its own scripts may name the object too.
            text = QStringLiteral("<script>\n") + dataExpression_ + QStringLiteral(" = ") + look.data +
                   QStringLiteral(";\n</script>\n") + look.html;
            break;
        }
        // The pattern sees the address and the HTML joined by a newline, so it may match on
        // either.
        const bool wall = !wallPattern_.isEmpty() && !look.html.isEmpty() &&
                          regexTest(look.url + u'\n' + look.html, wallPattern_);
        // Only a site without a data object is done at a complete document.
        if (dataExpression_.isEmpty() && look.complete && !wall && !look.html.isEmpty()) {
            text = look.html;
            break;
        }
        if (wall) {
            // While a wall shows, the data wait does not run: the person gets dataWaitMs from the
            // last look that still saw the wall.
            sinceWall.restart();
            // Without showing walls, the first wall ends the read; with them, the read ends once
            // the shown window is closed while the wall is still there.
            if (!options_.showWalls || (windowShown && state->closed)) {
                outcome_ = BrowserOutcome::Walled;
                ++walled_;
                break;
            }
            if (!windowShown) {
                state->closed = false;
                page->showWindow();
                windowShown = true;
            }
        } else if (sinceWall.elapsed() >= options_.dataWaitMs) {
            outcome_ = BrowserOutcome::TimedOut;
            break;
        }
        // The pause between looks ends early when the window is closed, so a closing is acted on
        // at once.
        waitFor([&] { return state->closed; }, options_.lookEveryMs);
    }
    if (windowShown) page->hideWindow();
    page->windowClosed = nullptr;
    page->stop();
    return text;
}

QString BrowserReader::failure() const {
    switch (outcome_) {
    case BrowserOutcome::Read:
        return QString();
    case BrowserOutcome::NoBrowser:
        return messages::noCollectionBrowser;
    case BrowserOutcome::Walled:
        return options_.showWalls ? messages::wallNotPassed : messages::wallInCommandLine;
    case BrowserOutcome::TimedOut:
        // The wait is shown in seconds: 30000 ms gives 30.
        return messages::dataWaitOver.arg(options_.dataWaitMs / 1000.0);
    }
    return QString();
}

} // namespace velmora
