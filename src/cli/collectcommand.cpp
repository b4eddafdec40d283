// velmora-cli collect: the collection run of the collect window, without it.

#include "cli/sessioncommand.h"
#include "collect/collectionbrowser.h"
#include "collect/collectmessages.h"
#include "collect/collectrun.h"
#include "common/text.h"

namespace velmora::cli {

namespace {

// Checks the collect options and builds a CollectRequest from them, fills the hooks that
// collectProducts calls back into, and turns the CollectResult into an exit code. A run that does
// not fully succeed also gets a summary on the error stream.
class CollectCommand : public SessionCommand {
public:
    QString name() const override { return QStringLiteral("collect"); }
    QString description() const override {
        return QStringLiteral("Collects the products of product pages and shop list pages of a site into the "
                              "account, printing each product as it is saved.");
    }
    QString arguments() const override { return QStringLiteral("URL..."); }
    QList<QCommandLineOption> options() const override {
        return {QCommandLineOption(QStringLiteral("site"),
                                   QStringLiteral("The site: taobao, tmall, alibaba, alibabacom (Alibaba.com), aliexpress, ebay, dhgate or tradetang."),
                                   QStringLiteral("SITE")),
                QCommandLineOption(QStringLiteral("again"),
                                   QStringLiteral("Collect products whose source item the account already has.")),
                QCommandLineOption(QStringLiteral("browser"),
                                   QStringLiteral("Read product pages in the embedded browser, after their scripts "
                                                  "built the product data (the site's own choice otherwise).")),
                QCommandLineOption(QStringLiteral("no-browser"),
                                   QStringLiteral("Read product pages as the marketplace serves them.")),
                QCommandLineOption(QStringLiteral("wait"),
                                   QStringLiteral("Seconds the browser waits for a page's product data (30)."),
                                   QStringLiteral("SECONDS"))};
    }

protected:
    // The text is non-empty only when --site is aliexpress; for every other site, and for a
    // missing --site, it is an empty string.
    QString question(const QCommandLineParser& parser) const override {
        if (parser.value(QStringLiteral("site")) != QLatin1StringView("aliexpress")) return QString();
        return QStringLiteral("collecting from aliexpress asks whether to download the description's pictures");
    }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        const QString site = parser.value(QStringLiteral("site"));
        // --site is checked before anything else, so the later siteDefs.value(site) lookup always
        // finds an existing key.
        if (site.isEmpty()) return usageError(cx, QStringLiteral("--site is required"));
        if (!command.session.siteDefs.contains(site))
            return usageError(cx, QStringLiteral("unknown site: ") + site);
        const QStringList urls = parser.positionalArguments();
        if (urls.isEmpty()) return usageError(cx, QStringLiteral("no URL given"));
        // The URLs travel as one text joined with CRLF, in the order given. With --again, products
        // whose source item the account already holds are collected again.
        CollectRequest request{site, urls.join(QStringLiteral("\r\n")), parser.isSet(QStringLiteral("again"))};
        // The conflict is checked before either flag is applied, so the two assignments below
        // never both run; with neither flag the request keeps its own default mode.
        if (parser.isSet(QStringLiteral("browser")) && parser.isSet(QStringLiteral("no-browser")))
            return usageError(cx, QStringLiteral("--browser and --no-browser together"));
        if (parser.isSet(QStringLiteral("browser"))) request.mode = CollectMode::Browser;
        if (parser.isSet(QStringLiteral("no-browser"))) request.mode = CollectMode::Page;
        if (parser.isSet(QStringLiteral("wait"))) {
            bool number = false;
            const double seconds = parser.value(QStringLiteral("wait")).toDouble(&number);
            if (!number || seconds <= 0) return usageError(cx, QStringLiteral("--wait needs a number of seconds above 0"));
            // Seconds become whole milliseconds, with any fraction cut off: --wait 2.5 gives 2500.
            request.dataWaitMs = int(seconds * 1000);
        }
        // The test account is refused only after every option has been checked, so a usage mistake
        // still exits with WrongUsage instead of Failed.
        if (command.session.curAccount == QLatin1StringView("test")) {
            cx.err << "velmora-cli: " << messages::testAccountRefusal << '\n';
            return Failed;
        }

        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        // The browser is used with --browser, or when neither flag was given and the site's
        // definition collects in a browser; --no-browser always reads pages as served.
        const bool inBrowser =
            request.mode == CollectMode::Browser ||
            (request.mode == CollectMode::SiteDefault &&
             siteCollectsInBrowser(command.session.siteDefs.value(site).toDict()));
        std::unique_ptr<CollectionBrowser> browser;
        // When the context has no collection browser factory, browser stays null, and the hooks
        // carry no browser even when inBrowser is true.
        if (inBrowser && cx.makeCollectionBrowser) browser = cx.makeCollectionBrowser(command.session.network);
        CollectHooks hooks;
        // Off-screen: a page that shows a wall fails its address.
        hooks.browser = browser.get();
        hooks.storePicture = storedPictureFetcher(command.session);
        hooks.finisher = finisher.get();
        // Runs once for each saved product. It prints "saved", the new id, the trimmed name1 and
        // the url, separated by tabs, and adds err when that is non-empty. Each line is flushed at
        // once, so products show up while the run is still going.
        hooks.productSaved = [&cx](qint64 id, const Dict& item) {
            cx.out << "saved " << id << '\t' << trimBlanks(item.text(QStringLiteral("name1"))) << '\t'
                   << item.text(QStringLiteral("url"));
            // Side requests that failed: the product is saved without what they had.
            const QString notes = item.text(QStringLiteral("err"));
            if (!notes.isEmpty()) cx.out << '\t' << notes;
            cx.out << '\n';
            cx.out.flush();
        };
        const CollectResult result = collectProducts(command, request, hooks);
        // Products skipped because the account holds them already are there:
        // only a failure or a run that found nothing is a failed collect.
        if (result.done && result.saved + result.skipped > 0 && result.failures.isEmpty()) return Done;
        // The summary is written only for a failed run, and to the error stream, so standard
        // output holds only the saved lines.
        cx.err << "velmora-cli: " << result.saved << " products saved";
        if (result.skipped > 0) cx.err << ", " << result.skipped << " already in the account (--again collects them again)";
        if (result.walled > 0) cx.err << ", " << result.walled << " stopped by a verification page";
        if (!result.failures.isEmpty()) cx.err << "; nothing was collected from:";
        cx.err << '\n';
        // Each address that yielded nothing is listed with its reason, indented two spaces and
        // separated by a tab.
        for (const CollectFailure& failure : result.failures)
            cx.err << "  " << failure.address << '\t' << failure.reason << '\n';
        return Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeCollectCommand() {
    return std::make_unique<CollectCommand>();
}

} // namespace velmora::cli
