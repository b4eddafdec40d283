// velmora-cli products: one page of an account's products.

#include "cli/sessioncommand.h"
#include "common/text.h"
#include "productlist/paging.h"
#include "storage/queries.h"

namespace velmora::cli {

namespace {

class ProductsCommand : public SessionCommand {
public:
    QString name() const override { return QStringLiteral("products"); }
    QString description() const override {
        return QStringLiteral("Lists one page (30 products, newest first) of the account's products. The "
                              "account is --account, or ACCOUNT, or the default account.");
    }
    QString arguments() const override { return QStringLiteral("[ACCOUNT] [PAGE]"); }

protected:
    bool needsConfiguration() const override { return false; }
    QString accountArgument(const QCommandLineParser& parser) const override {
        return parser.positionalArguments().value(0);
    }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        Session& session = command.session;
        const QStringList args = parser.positionalArguments();
        if (args.size() > 2) return usageError(cx, QStringLiteral("too many arguments"));
        qint64 page = 1;
        if (args.size() > 1) {
            bool ok = false;
            page = args.at(1).toLongLong(&ok);
            if (!ok || page < 1) return usageError(cx, QStringLiteral("not a page number: ") + args.at(1));
        }
        // A failing statement is a damaged file, never an empty list.
        const qint64 rows = countProducts(session.prodConn, ProductFilter());
        QString failure = session.prodConn.lastError();
        RecordSet rs = productPage(session.prodConn, ProductFilter(), page, productsPerPage);
        if (failure.isEmpty() && !rs.isValid()) failure = session.prodConn.lastError();
        if (!failure.isEmpty()) {
            cx.err << "velmora-cli: cannot read "
                   << session.path(QStringLiteral("data/") + session.curAccount + QStringLiteral("/product.jpg"))
                   << ": " << failure << '\n';
            return Failed;
        }
        const qint64 pages = (rows + productsPerPage - 1) / productsPerPage;
        cx.out << "account " << session.curAccount << ": " << rows << " products, page " << page << " of "
               << pages << '\n';
        cx.out << "id\ttitle\tcate\tuploadstatus\tcheckstatus\n";
        for (; !rs.atEnd(); rs.next()) {
            cx.out << rs.text(QStringLiteral("id")) << '\t' << trimBlanks(rs.text(QStringLiteral("name1"))) << '\t'
                   << trimBlanks(rs.text(QStringLiteral("cate"))) << '\t' << rs.text(QStringLiteral("uploadstatus"))
                   << '\t' << rs.text(QStringLiteral("checkstatus")) << '\n';
        }
        return Done;
    }
};

} // namespace

std::unique_ptr<Command> makeProductsCommand() {
    return std::make_unique<ProductsCommand>();
}

} // namespace velmora::cli
