// velmora-cli upload | download | refresh-status: the products' way into the
// back office and back, logging in through the off-screen browser first.

#include "backoffice/download.h"
#include "backoffice/upload.h"
#include "cli/sessioncommand.h"
#include "storage/queries.h"

namespace velmora::cli {

namespace {

// Fills the session's selection from the ids or from --all, then runs uppro with the check on; the
// upload reads that selection.
class UploadCommand : public SessionCommand {
public:
    QString name() const override { return QStringLiteral("upload"); }
    QString description() const override {
        return QStringLiteral(
            "Uploads products of the account (by id, or --all) to the back office, new ones as "
            "new listings and uploaded ones as edits. Asks first: answer with --yes. Products "
            "that fail the check (see check) are named and, with --yes, left out. A "
            "verification code is read from the terminal.");
    }
    QString arguments() const override { return QStringLiteral("[--all | ID...]"); }
    QList<QCommandLineOption> options() const override {
        return {QCommandLineOption(QStringLiteral("all"), QStringLiteral("Every product of the account.")),
                QCommandLineOption(QStringLiteral("interval"),
                                   QStringLiteral("Seconds to wait before each product's post (default 0)."),
                                   QStringLiteral("SECONDS"))};
    }

protected:
    // Needs the browser whatever the options, because the upload logs in to the back office first.
    bool needsBrowser(const GlobalOptions&) const override { return true; }
    QString question(const QCommandLineParser&) const override {
        return QStringLiteral("upload asks to confirm the upload");
    }
    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        Session& session = command.session;
        const QStringList ids = parser.positionalArguments();
        const bool all = parser.isSet(QStringLiteral("all"));
        // all == !ids.isEmpty() holds both when --all comes with ids and when neither is given, so
        // exactly one of the two is required: "upload --all" and "upload 12 13" pass, while
        // "upload" and "upload --all 12" are wrong usage.
        if (all == !ids.isEmpty()) return usageError(cx, QStringLiteral("give either --all or product ids"));
        if (parser.isSet(QStringLiteral("interval"))) {
            bool ok = false;
            const int seconds = parser.value(QStringLiteral("interval")).toInt(&ok);
            // Rejects text that is not a whole number and negative numbers; 0 is accepted and
            // means no wait before each post.
            if (!ok || seconds < 0)
                return usageError(cx, QStringLiteral("--interval wants a whole number of seconds"));
            // Kept on the session, where the upload reads the wait.
            session.uploadInterval = seconds;
        }
        // Cleared first so that ids ticked earlier in the session do not join this upload.
        session.selIdDic.clear();
        if (all) {
            // With --all every product of the account is selected; an empty ProductFilter limits
            // nothing.
            for (qint64 id : productIds(session.prodConn, ProductFilter()))
                session.selIdDic.set(QString::number(id), QStringLiteral("1"));
        }
        for (const QString& id : ids) {
            bool ok = false;
            const qint64 n = id.toLongLong(&ok);
            // Ids are checked one by one, and the first bad one ends the command before anything
            // is uploaded. Under --all the list is empty, so this loop does not run.
            if (!ok || n <= 0) return usageError(cx, QStringLiteral("not a product id: ") + id);
            // A well-formed id with no product in the account is a failure (exit 1), not wrong
            // usage.
            if (productById(session.prodConn, n).count() == 0) {
                cx.err << "velmora-cli: no product " << id << " in account " << session.curAccount << '\n';
                return Failed;
            }
            session.selIdDic.set(QString::number(n), QStringLiteral("1"));
        }
        const UploadResult result = uppro(command, {}, UploadCheck::On);
        // Done only when the upload was not stopped and no product failed or was skipped; products
        // left out by the check make the exit 1.
        return !result.stopped && result.failed == 0 && result.skipped == 0 ? Done : Failed;
    }
};

// Downloads one or more of the back office's lists into the account, optionally narrowed by title
// text and product group.
class DownloadCommand : public SessionCommand {
public:
    QString name() const override { return QStringLiteral("download"); }
    QString description() const override {
        return QStringLiteral("Downloads the back office's listings into the account: all four lists, or the "
                              "lists named (editingRequired, offline, onSelling, or their codes 2 to 4).");
    }
    QString arguments() const override { return QStringLiteral("[KIND...]"); }
    QList<QCommandLineOption> options() const override {
        return {QCommandLineOption(QStringLiteral("name"),
                                   QStringLiteral("Only listings whose title holds TEXT."),
                                   QStringLiteral("TEXT")),
                QCommandLineOption(QStringLiteral("group"),
                                   QStringLiteral("Only listings of the product group ID."),
                                   QStringLiteral("ID"))};
    }

protected:
    bool needsBrowser(const GlobalOptions&) const override { return true; }
    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        QStringList codes;
        for (const QString& kind : parser.positionalArguments()) {
            QString code;
            // Each kind is compared with lists 1 to 4, both with the name productListType gives
            // and with the number itself; the code of the last match is kept.
            for (int list = 1; list <= 4; ++list) {
                if (kind == productListType(list) || kind == QString::number(list))
                    code = QString::number(list);
            }
            if (code.isEmpty()) return usageError(cx, QStringLiteral("unknown list: ") + kind);
            codes.append(code);
        }
        // With no kind given, one download runs with an empty code, the case the description calls
        // all four lists.
        if (codes.isEmpty()) codes.append(QString());
        bool done = true;
        for (const QString& code : codes) {
            const DownloadResult result =
                downloadProducts(command, DownloadRequest{code, parser.value(QStringLiteral("name")),
                                                          parser.value(QStringLiteral("group"))});
            // A request that did not start makes the exit 1, but the remaining lists are still
            // downloaded.
            done = done && result.started;
            if (result.started) cx.out << "downloaded: " << result.downloaded << '\n';
        }
        return done ? Done : Failed;
    }
};

// Updates the audit state of uploaded products from the back office; it takes no arguments.
class RefreshStatusCommand : public SessionCommand {
public:
    QString name() const override { return QStringLiteral("refresh-status"); }
    QString description() const override {
        return QStringLiteral("Reads the audit state of every uploaded product from the back office's lists; "
                              "products no longer listed are marked not uploaded.");
    }

protected:
    bool needsBrowser(const GlobalOptions&) const override { return true; }
    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        if (!parser.positionalArguments().isEmpty())
            return usageError(cx, QStringLiteral("too many arguments"));
        // The whole exit follows the single bool that refreshCheckStatus returns.
        return refreshCheckStatus(command) ? Done : Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeUploadCommand() {
    return std::make_unique<UploadCommand>();
}

std::unique_ptr<Command> makeDownloadCommand() {
    return std::make_unique<DownloadCommand>();
}

std::unique_ptr<Command> makeRefreshStatusCommand() {
    return std::make_unique<RefreshStatusCommand>();
}

} // namespace velmora::cli
