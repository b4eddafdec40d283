// velmora-cli: looks at a program folder's data without a window.
//
//   velmora-cli accounts
//   velmora-cli products [account] [page]

#include "common/text.h"
#include "startup/session.h"
#include "startup/supportsettings.h"
#include "storage/files.h"
#include "storage/queries.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace velmora;

namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

int usage() {
    err() << "usage: velmora-cli accounts\n"
             "       velmora-cli products [account] [page]\n"
             "The program folder is VELMORA_HOME, or the folder of velmora-cli.\n";
    return 2;
}

int listAccounts(Session& session) {
    if (!openDatabase(session.sysConn, session.path(QStringLiteral("data/sys.jpg")), session.dbPassword())) {
        err() << "cannot open data/sys.jpg\n";
        return 1;
    }
    RecordSet rs = activeAccounts(session.sysConn);
    out() << "acc\tdefault\n";
    for (; !rs.atEnd(); rs.next())
        out() << trimBlanks(rs.text(QStringLiteral("acc"))) << '\t'
              << (rs.number(QStringLiteral("isdefault")) ? "yes" : "no") << '\n';
    return 0;
}

int listProducts(Session& session, const QString& account, qint64 page) {
    if (!isUsableAccountName(account)) {
        err() << "not an account name: " << account << '\n';
        return 1;
    }
    const QString path = session.path(QStringLiteral("data/") + account + QStringLiteral("/product.jpg"));
    if (!openDatabase(session.prodConn, path, session.dbPassword())) {
        err() << "cannot open the products of " << account << ": " << path << ": "
              << session.prodConn.lastError() << '\n';
        return 1;
    }
    // A failing statement is a damaged file, never an empty list.
    const qint64 rows = countProducts(session.prodConn, ProductFilter());
    QString failure = session.prodConn.lastError();
    RecordSet rs = productPage(session.prodConn, ProductFilter(), page);
    if (failure.isEmpty() && !rs.isValid()) failure = session.prodConn.lastError();
    if (!failure.isEmpty()) {
        err() << "cannot read " << path << ": " << failure << '\n';
        return 1;
    }
    const qint64 pages = (rows + 29) / 30;
    out() << "account " << account << ": " << rows << " products, page " << page << " of " << pages << '\n';
    out() << "id\ttitle\tcate\tuploadstatus\tcheckstatus\n";
    for (; !rs.atEnd(); rs.next()) {
        out() << rs.text(QStringLiteral("id")) << '\t' << trimBlanks(rs.text(QStringLiteral("name1"))) << '\t'
              << trimBlanks(rs.text(QStringLiteral("cate"))) << '\t'
              << rs.text(QStringLiteral("uploadstatus")) << '\t' << rs.text(QStringLiteral("checkstatus"))
              << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) return usage();
    Session session;
    loadSupportSettings(session);
    const QString command = args.at(1);
    if (command == QLatin1StringView("accounts") && args.size() == 2) return listAccounts(session);
    if (command == QLatin1StringView("products") && args.size() <= 4) {
        const QString account = args.size() > 2 ? args.at(2) : QStringLiteral("test");
        const qint64 page = args.size() > 3 ? args.at(3).toLongLong() : 1;
        return listProducts(session, account, qMax<qint64>(page, 1));
    }
    return usage();
}
