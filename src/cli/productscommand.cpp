// velmora-cli products | failures: one page of an account's products in the
// grid's words (or of its products that look like one another).

#include "cli/sessioncommand.h"
#include "common/text.h"
#include "storage/productsearch.h"
#include "productlist/celltext.h"
#include "productlist/paging.h"
#include "productlist/productlist.h"
#include "storage/queries.h"
#include "storage/records.h"

#include <algorithm>

namespace velmora::cli {

namespace {

using namespace Qt::StringLiterals;

// The listed columns: the record's field, shown as the grid's cell shows it.
const QStringList listedFields = {u"id"_s, u"name1"_s, u"cate"_s, u"uploadstatus"_s, u"checkstatus"_s, u"err"_s};
// Their names in the listing's title row and in the JSON.
const QStringList listedNames = {u"id"_s, u"title"_s, u"cate"_s, u"uploadstatus"_s, u"checkstatus"_s, u"err"_s};

// The upload state of a product whose upload failed.
const QString uploadFailed = u"3"_s;

// One line of the terminal: a cell's line breaks become blanks.
QString oneLine(const QString& text) {
    // The two-character CRLF pair is replaced first so it becomes one blank, not two; lone line
    // feeds, carriage returns and tabs follow, so a cell can never break the tab-separated
    // columns.
    QString line = text;
    line.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    return trimBlanks(line).trimmed();
}

// One class serves both commands; failuresOnly_ picks the name, the help text, the options and a
// filter fixed on failed uploads.
class ProductsCommand : public SessionCommand {
public:
    explicit ProductsCommand(bool failuresOnly) : failuresOnly_(failuresOnly) {}

    QString name() const override { return failuresOnly_ ? u"failures"_s : u"products"_s; }
    QString description() const override {
        if (failuresOnly_)
            return u"Lists the products whose upload failed, with the reason (as products --failed). The "
                   "account is --account, or ACCOUNT, or the default account."_s;
        return u"Lists one page (30 products, newest first) of the account's products as the grid shows them: "
               "title, category path, upload and audit state and the reason of a failed upload. The account is "
               "--account, or ACCOUNT, or the default account. With --search, exits 1 when no title holds the "
               "text."_s;
    }
    QString arguments() const override { return u"[ACCOUNT] [PAGE]"_s; }
    // --json is offered to both commands; --failed, --search and --twins are registered only for
    // products.
    QList<QCommandLineOption> options() const override {
        QList<QCommandLineOption> options{QCommandLineOption(u"json"_s, u"The page as JSON."_s)};
        if (!failuresOnly_) {
            options.append(QCommandLineOption(u"failed"_s, u"Only products whose upload failed."_s));
            options.append(QCommandLineOption(
                u"search"_s, u"Only products whose title holds TEXT, as the grid's title search finds them."_s,
                u"TEXT"_s));
            options.append(QCommandLineOption(
                u"twins"_s, u"Only products that share a source item, or a title and main picture, with another "
                            "product, group by group (a column numbers the groups); exits 1 when there are none."_s));
        }
        return options;
    }

protected:
    // Reads only the account's files, so it needs no outside service.
    bool needsService(const GlobalOptions&) const override { return false; }
    QString accountArgument(const QCommandLineParser& parser) const override {
        // The first positional argument names the account, used when --account is not given.
        return parser.positionalArguments().value(0);
    }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        Session& session = command.session;
        const QStringList args = parser.positionalArguments();
        // At most ACCOUNT and PAGE; a page needs the account before it.
        if (args.size() > 2) return usageError(cx, u"too many arguments"_s);
        qint64 page = 1;
        if (args.size() > 1) {
            bool ok = false;
            page = args.at(1).toLongLong(&ok);
            // A page must be a whole number of at least 1; "0", "-2" and "x" are refused.
            if (!ok || page < 1) return usageError(cx, u"not a page number: "_s + args.at(1));
        }
        const bool twins = parser.isSet(u"twins"_s);
        // The failures command never registers --search, so it is not consulted there.
        const bool searched = !failuresOnly_ && parser.isSet(u"search"_s);
        // Both combinations are refused before anything is read; --failed with --search is
        // allowed.
        if (twins && parser.isSet(u"failed"_s)) return usageError(cx, u"--twins and --failed cannot be combined"_s);
        if (twins && searched) return usageError(cx, u"--twins and --search cannot be combined"_s);
        // Always true for the failures command.
        const bool failedOnly = failuresOnly_ || parser.isSet(u"failed"_s);
        ProductFilter filter;
        if (failedOnly) filter.uploadStatus = uploadFailed;
        if (searched) {
            // The grid's search gets the failed upload state too when failedOnly, and the filter
            // is then read back from session.whereSql, replacing the one built above, so the page
            // uses the conditions of the grid's own title search.
            ProductList(session).search(parser.value(u"search"_s), QString(), QString(),
                                        failedOnly ? uploadFailed : QString(), QString());
            filter = session.whereSql;
        }
        // Maps each product id to its group number, filled only with --twins.
        QHash<qint64, int> groupOf;
        if (twins) {
            QList<QList<qint64>> groups;
            if (!ProductList(session).showTwins(&groups)) return Failed; // the reason is on the terminal
            // As with search, the page's filter is the one the grid left in session.whereSql after
            // showTwins.
            filter = session.whereSql;
            // Groups are numbered from 1 in the order showTwins gives them, so every id of the
            // second group maps to 2.
            for (qsizetype g = 0; g < groups.size(); ++g)
                for (qint64 id : groups.at(g)) groupOf.insert(id, int(g + 1));
        }
        // A failing statement is a damaged file, never an empty list.
        const ProductPage found = readProductPage(session.prodConn, filter, page, productsPerPage);
        const qint64 rows = found.products;
        RecordSet rs = found.rows;
        // Taken from the connection right after the page is read; the message names the account's
        // product.jpg file.
        const QString failure = session.prodConn.lastError();
        if (!failure.isEmpty()) {
            cx.err << "velmora-cli: cannot read " << session.path(u"data/"_s + session.curAccount + u"/product.jpg"_s)
                   << ": " << failure << '\n';
            return Failed;
        }
        // An empty account is one empty page.
        const qint64 pages = std::max<qint64>(1, (rows + productsPerPage - 1) / productsPerPage);
        const ProductList list(session);
        // The grid's caches are taken once for the page and shared by every cell.
        const GridCaches caches = list.caches();
        QStringList names = listedNames;
        if (twins) names.append(u"group"_s);
        QList<QStringList> lines;
        QList<GridRow> listed;
        // lines and listed are filled together, one entry per record, so a row index in one
        // matches the same product in the other.
        for (; !rs.atEnd(); rs.next()) {
            const Dict record = readRecord(rs);
            QStringList cells;
            for (const QString& field : listedFields)
                cells.append(oneLine(cellText(field, record, caches)));
            // An id missing from groupOf gets group 0.
            if (twins) cells.append(QString::number(groupOf.value(rs.number(u"id"_s))));
            lines.append(cells);
            listed.append(GridRow{rs.number(u"id"_s), record, {}, {}});
        }

        if (parser.isSet(u"json"_s)) {
            // The kept cost and the profit of each product, null without a kept source price.
            const QHash<qint64, ProductCost> costs = productCosts(session.prodConn, list.costedProducts(listed));
            List items;
            for (qsizetype row = 0; row < lines.size(); ++row) {
                const QStringList& cells = lines.at(row);
                Dict item;
                for (qsizetype i = 0; i < names.size(); ++i) {
                    // Only the id column and the group column become JSON numbers; every other
                    // cell stays the grid's text, so an upload state of "3" stays a string.
                    const bool number = i == 0 || names.at(i) == u"group"_s;
                    item.set(names.at(i), number ? Value(cells.at(i).toDouble()) : Value(cells.at(i)));
                }
                // A product absent from costs gets null for both cost and profit; otherwise the
                // cost and profit cells' texts are turned back into numbers.
                const auto cost = costs.constFind(listed.at(row).id);
                item.set(u"cost"_s, cost == costs.cend() ? Value::null() : jsonNumber(costCell(*cost).toDouble()));
                item.set(u"profit"_s, cost == costs.cend() ? Value::null() : jsonNumber(profitCell(*cost).toDouble()));
                items.append(Value(std::move(item)));
            }
            const Dict listing{{u"account"_s, session.curAccount},
                               {u"products"_s, double(rows)},
                               {u"page"_s, double(page)},
                               {u"pages"_s, double(pages)},
                               {u"items"_s, std::move(items)}};
            cx.out << json::toJson(Value(listing), json::TextMode::Raw) << '\n';
            // A search with no hits still prints its listing before ending as Failed.
            return searched && rows == 0 ? Failed : Done;
        }
        // The failed wording follows filter.uploadStatus, so with --search it depends on the
        // filter the search left.
        const char* kind = twins                          ? " products with a twin"
                           : filter.uploadStatus.isEmpty() ? " products"
                                                           : " products whose upload failed";
        cx.out << "account " << session.curAccount << ": " << rows << kind;
        // filter.title is the search text as the search's filter holds it.
        if (searched) cx.out << " whose title holds \"" << filter.title << '"';
        cx.out << ", page " << page << " of " << pages << '\n';
        cx.out << names.join(u'\t') << '\n';
        for (const QStringList& cells : std::as_const(lines))
            cx.out << cells.join(u'\t') << '\n';
        // A search that finds nothing did nothing for the script that asked.
        return searched && rows == 0 ? Failed : Done;
    }

private:
    // Fixed at construction by the two factories below.
    bool failuresOnly_;
};

} // namespace

// The products command, with all its filter options.
std::unique_ptr<Command> makeProductsCommand() {
    return std::make_unique<ProductsCommand>(false);
}

// The failures command: failed uploads only, with --json as its single option.
std::unique_ptr<Command> makeFailuresCommand() {
    return std::make_unique<ProductsCommand>(true);
}

} // namespace velmora::cli
