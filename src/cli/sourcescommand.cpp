// velmora-cli sources refresh: the source pages of products read again, the
// changes listed, and on --yes the products whose source price moved priced
// anew.

#include "cli/sessioncommand.h"
#include "collect/sourcerefresh.h"
#include "common/interaction.h"

namespace velmora::cli {

namespace {

using namespace Qt::StringLiterals;

// The word used in the JSON "change" field.
QString kindName(SourceChangeKind kind) {
    switch (kind) {
    case SourceChangeKind::PriceUp: return u"up"_s;
    case SourceChangeKind::PriceDown: return u"down"_s;
    case SourceChangeKind::OutOfStock: return u"outofstock"_s;
    case SourceChangeKind::Gone: return u"gone"_s;
    }
    // An empty name for a value outside the four listed.
    return QString();
}

// Keeps the messages the core shows to itself, so that --json prints only JSON.
class QuietInteraction final : public Interaction {
public:
    explicit QuietInteraction(Interaction& inner) : inner_(inner) {}
    // Messages are dropped; every other call goes to the inner interaction, so questions, file
    // choices and captchas still reach the terminal.
    void message(const QString&) override {}
    Answer question(const QString& text, Buttons buttons) override { return inner_.question(text, buttons); }
    QString openFile(const QString& caption, const QString& filter) override { return inner_.openFile(caption, filter); }
    QString saveFile(const QString& caption, const QString& name, const QString& filter) override {
        return inner_.saveFile(caption, name, filter);
    }
    QString chooseFolder(const QString& caption) override { return inner_.chooseFolder(caption); }
    CaptchaReply captcha(const QString& address) override { return inner_.captcha(address); }
    void openExternal(const QString& address) override { inner_.openExternal(address); }

private:
    Interaction& inner_;
};

// One JSON object for the reading: read, changes, failures and the repriced count. before, after
// and currency are set only for a price that went up or down; reason only when the change has one.
Value readingJson(const SourceReading& reading, const RepriceResult& repriced) {
    List changes;
    for (const SourceChange& change : reading.changes) {
        Dict item{{u"id"_s, jsonNumber(double(change.id))}, {u"change"_s, kindName(change.kind)}};
        if (change.kind == SourceChangeKind::PriceUp || change.kind == SourceChangeKind::PriceDown) {
            item.set(u"before"_s, jsonNumber(change.before));
            item.set(u"after"_s, jsonNumber(change.after));
            item.set(u"currency"_s, change.currency);
        }
        if (!change.why.isEmpty()) item.set(u"reason"_s, change.why);
        item.set(u"text"_s, sourceChangeText(change));
        changes.append(item);
    }
    List failures;
    for (const SourceFailure& failure : reading.failures)
        failures.append(Dict{{u"id"_s, jsonNumber(double(failure.id))},
                             {u"address"_s, failure.address},
                             {u"reason"_s, failure.reason}});
    return Dict{{u"read"_s, reading.read},
                {u"changes"_s, changes},
                {u"failures"_s, failures},
                {u"repriced"_s, repriced.repriced}};
}

// Reads the chosen products' sources, lists the changes, reprices on --yes and reports failures on
// stderr after the output.
class SourcesCommand : public SessionCommand {
public:
    QString name() const override { return u"sources"_s; }
    QString description() const override {
        return u"refresh: reads the source page of every product with --all, else of the given ids, records its "
               "price, stock and availability, and lists what changed (price up or down, out of stock, gone). "
               "With --yes the products whose source price moved are priced anew by the pricing rules "
               "(batch --undo takes it back); --no leaves prices alone. Fails when a source could not be read."_s;
    }
    QString arguments() const override { return u"refresh (--all | ID...)"_s; }
    QList<QCommandLineOption> options() const override {
        return {QCommandLineOption(u"all"_s, u"Every product of the account."_s),
                QCommandLineOption(u"json"_s, u"The outcome as JSON."_s)};
    }

protected:
    bool needsService(const GlobalOptions&) const override { return false; }
    // The question is always asked, so every sources run needs --yes or --no, even when no price
    // moved.
    QString question(const QCommandLineParser&) const override {
        return u"sources refresh asks whether to reprice the products whose source price moved"_s;
    }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        QStringList args = parser.positionalArguments();
        // takeFirst removes "refresh", so only the product ids are left for chosenProducts.
        if (args.isEmpty() || args.takeFirst() != u"refresh"_s) return usageError(cx, u"give refresh"_s);
        int code = Done;
        const std::optional<QList<qint64>> ids =
            chosenProducts(cx, command.session, parser.isSet(u"all"_s), args, code);
        if (!ids) return code;

        const bool asJson = parser.isSet(u"json"_s);
        const SourceReading reading = readSources(command, *ids);
        // In text mode the summary and changes are printed before any repricing, so they come
        // before the repricing's own line.
        if (!asJson) {
            cx.out << sourceReadingSummary(reading) << '\n';
            for (const SourceChange& change : reading.changes) cx.out << sourceChangeText(change) << '\n';
            cx.out.flush();
        }
        RepriceResult repriced;
        // --no gives false, as does a missing answer; only --yes with at least one price change
        // reprices.
        const bool reprice = cx.options.yes.value_or(false) && priceChangeCount(reading) > 0;
        if (reprice) {
            // The re-price says its outcome itself (a line of its own).
            QuietInteraction quiet(command.interaction);
            // In JSON mode the repricing gets the quiet interaction so stdout holds only JSON; the
            // session, progress and grid are those of the command.
            CommandContext repricing{command.session, asJson ? quiet : command.interaction, command.progress,
                                     command.grid};
            repriced = repriceFromSources(repricing, reading);
        }
        // Printed after the repricing so the repriced count is in the JSON.
        if (asJson) cx.out << json::toJson(readingJson(reading, repriced), json::TextMode::Raw) << '\n';
        cx.out.flush();
        // Failures go to stderr after the output, so stdout stays parseable in JSON mode.
        for (const SourceFailure& failure : reading.failures) cx.err << sourceFailureText(failure) << '\n';
        if (!reading.stored) cx.err << "velmora-cli: the readings could not all be written" << '\n';
        if (reprice && !repriced.applied) cx.err << "velmora-cli: the repricing could not be written" << '\n';
        cx.err.flush();
        // Fails on any unreadable source, on readings not all written, or on a repricing not
        // written; changes alone never fail the command.
        const bool ok = reading.failures.isEmpty() && reading.stored && (!reprice || repriced.applied);
        return ok ? Done : Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeSourcesCommand() {
    return std::make_unique<SourcesCommand>();
}

} // namespace velmora::cli
