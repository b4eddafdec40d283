// velmora-cli batch: one field of many products changed at once.

#include "backoffice/upload.h"
#include "batch/batchedit.h"
#include "batch/batchundo.h"
#include "cli/sessioncommand.h"
#include "startup/command.h"
#include "storage/queries.h"

namespace velmora::cli {

namespace {

using namespace Qt::StringLiterals;

// Reads FIELD OPERATION VALUE into a BatchEdit, checks it, and applies it to the chosen products
// through applyBatch; with --undo it restores the last batch instead.
class BatchCommand : public SessionCommand {
public:
    QString name() const override { return u"batch"_s; }
    QString description() const override {
        return u"Changes one field of products at once. Text fields: prepend|append|set TEXT, or replace FIND "
               "--with TEXT (letter case ignored). Number fields, also pri and days of every price tier: "
               "add|subtract|multiply|divide|set NUMBER (a number of 0 or less changes nothing; inf, nan and values "
               "beyond the field's range are refused). Only products whose value changes are counted. Lists, "
               "drop-downs and cate: set VALUE. Every product with --all, else the given ids. With --yes the "
               "changed products are uploaded at once. batch --undo restores what the last batch change "
               "overwrote (asks first: answer with --yes), except in products changed since."_s;
    }
    QString arguments() const override { return u"(FIELD OPERATION VALUE (--all | ID...) | --undo)"_s; }
    QList<QCommandLineOption> options() const override {
        return {QCommandLineOption(u"all"_s, u"Change every product of the account."_s),
                QCommandLineOption(u"with"_s, u"The replacement of replace (empty: the found text is deleted)."_s,
                                   u"TEXT"_s),
                QCommandLineOption(u"undo"_s, u"Undo the last batch change."_s)};
    }

protected:
    // Answering yes to the upload question uploads the changed products.
    bool needsBrowser(const GlobalOptions& options) const override { return options.yes.value_or(false); }
    // As with the browser, the service is needed only when --yes will make the changed products
    // upload.
    bool needsService(const GlobalOptions& options) const override { return options.yes.value_or(false); }
    QString question(const QCommandLineParser&) const override {
        return u"batch asks whether to upload the changed products"_s;
    }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        const QStringList args = parser.positionalArguments();
        if (parser.isSet(u"undo"_s)) {
            // --undo refuses positional arguments and --all, so an undo can never be mixed with a
            // new edit.
            if (!args.isEmpty() || parser.isSet(u"all"_s)) return usageError(cx, u"--undo takes nothing else"_s);
            const BatchUndoResult undone = undoLastBatch(command);
            if (undone.applied)
                cx.out << undone.restored << " products restored, " << undone.editedSince
                       << " changed since and left alone" << Qt::endl;
            // The counts are printed only when the undo was applied; otherwise the exit is 1 with
            // nothing printed here.
            return undone.applied ? Done : Failed;
        }
        if (args.size() < 3) return usageError(cx, u"give FIELD OPERATION VALUE"_s);
        const bool all = parser.isSet(u"all"_s);
        // Exactly three arguments need --all, and more need no --all: "batch pri add 5 --all" has
        // size 3 with all true and passes, and "batch pri add 5 12 13" has size 5 with all false
        // and passes.
        if (all == (args.size() > 3)) return usageError(cx, u"give --all or product ids, not both"_s);

        BatchEdit edit;
        edit.fieldId = args[0];
        const Dict& definition = command.session.fieldDefs.value(edit.fieldId).toDict();
        // pri and days have no field definition but are still accepted, because they are the price
        // tiers' own values.
        if (definition.isEmpty() && edit.fieldId != u"pri"_s && edit.fieldId != u"days"_s)
            return usageError(cx, u"no such field: "_s + edit.fieldId);
        const QString operation = args[1];
        const QString value = args[2];
        // batchKind, chosen from the field id and its definition, decides how describeEdit reads
        // the operation and value.
        const QString problem = describeEdit(batchKind(edit.fieldId, definition), operation, value,
                                             parser.value(u"with"_s), edit);
        if (!problem.isEmpty()) return usageError(cx, problem);
        // inf, nan and numbers beyond the field's range.
        if (const QString wrong = batchEditProblem(command.session, edit); !wrong.isEmpty())
            return usageError(cx, wrong);

        QList<qint64> ids;
        if (all) {
            // --all means every product id of the account, with an unrestricted filter.
            ids = productIds(command.session.prodConn, ProductFilter());
        } else {
            for (const QString& arg : args.mid(3)) {
                bool ok = false;
                const qint64 id = arg.toLongLong(&ok);
                if (!ok || id < 1) return usageError(cx, u"not a product id: "_s + arg);
                ids.append(id);
            }
            // Any id with no product ends the command as Failed before a single product is
            // changed.
            if (!allProductsExist(cx, command.session, ids)) return Failed;
        }
        // Handed to applyBatch as the way to upload: it replaces the session's selection with the
        // changed ids and uploads them with the check on.
        const auto upload = [](CommandContext& context, const QList<qint64>& changed) {
            context.session.selIdDic.clear();
            for (qint64 id : changed)
                context.session.selIdDic.set(QString::number(id), u"1"_s);
            uppro(context, {}, UploadCheck::On);
        };
        const BatchResult result = applyBatch(command, edit, ids, upload);
        cx.out << result.changed << " products changed";
        if (result.unreadable > 0) cx.out << ", " << result.unreadable << " left as they were";
        cx.out << Qt::endl;
        // Done only when the batch was applied, at least one product changed and none was
        // unreadable; a batch that changes nothing exits 1.
        return result.applied && result.changed > 0 && result.unreadable == 0 ? Done : Failed;
    }

private:
    // Fills the edit from the operation; the reason when the operation does
    // not suit the field.
    static QString describeEdit(BatchKind kind, const QString& operation, const QString& value,
                                const QString& replacement, BatchEdit& edit) {
        // Any kind not handled returns a reason as text; an empty string means the edit was filled
        // in.
        switch (kind) {
        case BatchKind::Text:
            if (operation == u"prepend"_s)
                edit.text.starttext = value;
            else if (operation == u"append"_s)
                edit.text.endtext = value;
            else if (operation == u"set"_s)
                edit.text.newtext = value;
            else if (operation == u"replace"_s)
                edit.text = TextEdit{{}, {}, value, replacement, {}};
            else
                return u"a text field takes prepend, append, replace or set"_s;
            return QString();
        case BatchKind::Number:
        case BatchKind::PriceTiers: {
            bool ok = false;
            // The value is parsed before the operation is looked at, so "add abc" fails as not a
            // number, not as a bad operation.
            const float number = value.toFloat(&ok);
            if (!ok) return u"not a number: "_s + value;
            // Maps each operation word to the sign that NumberEdit's method holds; for example,
            // multiply becomes "*".
            static const std::pair<const char16_t*, const char16_t*> methods[] = {
                {u"add", u"+"}, {u"subtract", u"-"}, {u"multiply", u"*"}, {u"divide", u"/"}};
            for (const auto& [name, method] : methods) {
                if (operation == QStringView(name)) {
                    // The whole NumberEdit is replaced: the method sign, the number, and 0 as its
                    // third member.
                    edit.number = NumberEdit{QString::fromUtf16(method), number, 0};
                    return QString();
                }
            }
            if (operation != u"set"_s) return u"a number field takes add, subtract, multiply, divide or set"_s;
            // Set touches only newvalue, leaving the rest of edit.number as the BatchEdit
            // default-constructed it.
            edit.number.newvalue = number;
            return QString();
        }
        case BatchKind::Category:
        case BatchKind::Choice:
            if (operation != u"set"_s) return u"this field takes set VALUE"_s;
            edit.choice = value;
            return QString();
        // Attributes, pictures and fields of no kind fall through to the refusal after the switch.
        case BatchKind::Attributes:
        case BatchKind::Pictures:
        case BatchKind::None:
            break;
        }
        return u"this field cannot be changed from the command line"_s;
    }
};

} // namespace

std::unique_ptr<Command> makeBatchCommand() {
    return std::make_unique<BatchCommand>();
}

} // namespace velmora::cli
