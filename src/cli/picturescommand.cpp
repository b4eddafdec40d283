// velmora-cli pictures: the pictures of products fitted to the upload limits,
// and the last such run undone.

#include "cli/sessioncommand.h"
#include "common/filewrite.h"
#include "pictures/picturepreview.h"
#include "pictures/picturetools.h"
#include "startup/command.h"
#include "storage/queries.h"

#include <QFile>

namespace velmora::cli {

namespace {

using namespace Qt::StringLiterals;

// Handles three forms. --undo calls undoPictureFit; "fit" runs fitProductPictures over the
// resolved ids; "preview" renders one product's first picture into a file without changing
// anything. Fit and preview both take their FitOptions from the picsize setting first, then from
// readOptions, so an explicit --kb overrides the setting.
class PicturesCommand : public SessionCommand {
public:
    QString name() const override { return u"pictures"_s; }
    QString description() const override {
        return u"Fits the pictures of products to the upload limits. pictures fit (--all | ID...) makes "
               u"every "
               "picture at most --size pixels on its longest side (default 1000) and at most --kb kilobytes "
               "(default the picsize setting) as a JPEG of the best quality that fits, optionally "
               "watermarked "
               "(--watermark-text or a PNG with --watermark-png, in a --corner, with --margin and --opacity) "
               "and on "
               "a white square canvas (--square). A picture that is no JPEG gets the name with .jpg, and the "
               "products naming it follow; a picture that products outside the run name as well is left as "
               "it is "
               "and the run's products get a fitted copy. Every run starts from the originals (a second "
               "watermark replaces the first). pictures --undo undoes the last run, then the one before, "
               "back to "
               "the originals (asks first: answer with --yes). pictures preview ID FILE writes the product's "
               "first "
               "picture as a run with these options would make it to FILE, changing nothing. Exit 1 when a "
               "picture could not be fitted."_s;
    }
    QString arguments() const override { return u"(fit (--all | ID...) | preview ID FILE | --undo)"_s; }
    QList<QCommandLineOption> options() const override {
        return {QCommandLineOption(u"all"_s, u"The pictures of every product of the account."_s),
                QCommandLineOption(u"size"_s, u"Longest side in pixels (default 1000)."_s, u"N"_s),
                QCommandLineOption(u"kb"_s, u"Largest file in kilobytes (default: the picsize setting)."_s, u"N"_s),
                QCommandLineOption(u"watermark-text"_s, u"Text drawn as a watermark."_s, u"TEXT"_s),
                QCommandLineOption(u"watermark-png"_s, u"A picture (PNG) drawn as a watermark."_s, u"FILE"_s),
                QCommandLineOption(u"corner"_s,
                                   u"Corner of the watermark: top-left, top-right, bottom-left or bottom-right "
                                   "(default)."_s,
                                   u"CORNER"_s),
                QCommandLineOption(u"margin"_s, u"Pixels between the watermark and the edges (default 10)."_s,
                                   u"N"_s),
                QCommandLineOption(u"opacity"_s, u"Opacity of the watermark, 0 to 1 (default 0.6)."_s, u"X"_s),
                QCommandLineOption(u"square"_s, u"Lay every picture on a white square canvas."_s),
                QCommandLineOption(u"undo"_s, u"Put back the originals of the last run."_s)};
    }

protected:
    bool needsService(const GlobalOptions&) const override { return false; }
    QString question(const QCommandLineParser& parser) const override {
        return parser.isSet(u"undo"_s) ? u"pictures --undo asks before it puts the originals back"_s : QString();
    }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        QStringList args = parser.positionalArguments();
        if (parser.isSet(u"undo"_s)) {
            // --undo accepts no ids, no action word and no --all. The other fitting options are
            // not checked in this form.
            if (!args.isEmpty() || parser.isSet(u"all"_s)) return usageError(cx, u"--undo takes nothing else"_s);
            const PictureUndoResult undone = undoPictureFit(command);
            if (undone.applied)
                cx.out << undone.restored << " pictures restored, " << undone.left
                       << " earlier runs left to undo" << Qt::endl;
            // The counts are printed only when the undo was applied; otherwise nothing is printed
            // and the exit code is Failed.
            return undone.applied ? Done : Failed;
        }
        // takeFirst removes the action word, so args then holds only the ids, or for preview the
        // id and the file.
        const QString action = args.isEmpty() ? QString() : args.takeFirst();
        if (action != u"fit"_s && action != u"preview"_s)
            return usageError(cx, u"give fit, preview or --undo"_s);
        FitOptions options;
        options.largestBytes = qint64(command.session.settingsDoc.value(u"picsize"_s).toNumber());
        // A picsize of 0 or less falls back to 200 KB, that is 204800 bytes.
        if (options.largestBytes <= 0) options.largestBytes = 200 * 1024;
        const QString problem = readOptions(parser, options);
        if (!problem.isEmpty()) return usageError(cx, problem);
        // preview returns before the --all check, so --all is neither required nor rejected with
        // preview.
        if (action == u"preview"_s) return preview(cx, command, args, options);

        const bool all = parser.isSet(u"all"_s);
        // "fit --all 5" and a bare "fit" are both usage errors; exactly one way of choosing
        // products must be given.
        if (all == !args.isEmpty()) return usageError(cx, u"give --all or product ids, not both"_s);

        QList<qint64> ids;
        if (all) {
            ids = productIds(command.session.prodConn, ProductFilter());
        } else {
            for (const QString& arg : std::as_const(args)) {
                bool ok = false;
                const qint64 id = arg.toLongLong(&ok);
                if (!ok || id < 1) return usageError(cx, u"not a product id: "_s + arg);
                ids.append(id);
            }
            if (!allProductsExist(cx, command.session, ids)) return Failed;
        }
        const PictureToolResult result = fitProductPictures(command, ids, options);
        cx.out << result.fitted << " pictures fitted, " << result.unchanged << " already within the limits, "
               << result.broken.size() << " could not be fitted";
        if (result.stopped) cx.out << ", " << result.notRun << " not started (stopped)";
        cx.out << Qt::endl;
        // A run that found no pictures at all also exits Failed, just as a stopped run or any
        // broken picture does.
        const bool whole = result.applied && !result.stopped && result.broken.isEmpty() && result.pictures > 0;
        return whole ? Done : Failed;
    }

private:
    int preview(CliContext& cx, CommandContext& command, const QStringList& args, const FitOptions& options) {
        bool ok = false;
        // With anything other than exactly two arguments, ok stays false and the usage error below
        // follows.
        const qint64 id = args.size() == 2 ? args[0].toLongLong(&ok) : 0;
        if (!ok || id < 1) return usageError(cx, u"preview takes a product id and a file"_s);
        if (!allProductsExist(cx, command.session, {id})) return Failed;
        const PicturePreview shown = previewPictureFit(command.session, id, options);
        if (!shown.ok()) {
            cx.err << shown.error << Qt::endl;
            return Failed;
        }
        // saveWholeFile's result is an error text, empty when the file was written; the error goes
        // to the error stream.
        if (const QString why = saveWholeFile(args[1], shown.after); !why.isEmpty()) {
            cx.err << why << Qt::endl;
            return Failed;
        }
        // The after-caption is replaced by a fixed text when the picture already fits and needs no
        // change.
        cx.out << shown.name << ": " << picturePreviewCaption(u"处理前"_s, shown.before) << ", "
               << (shown.unchanged ? u"处理后：无需处理"_s : picturePreviewCaption(u"处理后"_s, shown.after))
               << Qt::endl;
        return Done;
    }

    // Returns the first problem found as a usage message, or an empty string. Options that are not
    // set keep the values options already holds.
    static QString readOptions(const QCommandLineParser& parser, FitOptions& options) {
        // An option that is not set is accepted and into is left untouched; a value that is not an
        // integer, or is below least, is rejected. Example: --size 15 fails, --size 16 is
        // accepted.
        const auto whole = [&](const QString& name, int least, int& into) -> bool {
            if (!parser.isSet(name)) return true;
            bool ok = false;
            const int value = parser.value(name).toInt(&ok);
            if (!ok || value < least) return false;
            into = value;
            return true;
        };
        if (!whole(u"size"_s, 16, options.longestSide)) return u"--size takes a number of pixels of 16 or more"_s;
        int kb = 0;
        if (!whole(u"kb"_s, 1, kb)) return u"--kb takes a number of kilobytes of 1 or more"_s;
        // kb stays 0 when --kb is not given, so the picsize default survives. --kb 300 gives
        // 307200 bytes.
        if (kb > 0) options.largestBytes = qint64(kb) * 1024;
        // A margin of 0 is allowed, which puts the watermark against the edges.
        if (!whole(u"margin"_s, 0, options.watermark.margin)) return u"--margin takes a number of pixels"_s;
        if (parser.isSet(u"opacity"_s)) {
            bool ok = false;
            options.watermark.opacity = parser.value(u"opacity"_s).toDouble(&ok);
            // Both ends are allowed: 0 and 1 pass, 1.5 and -0.1 are rejected.
            if (!ok || options.watermark.opacity < 0 || options.watermark.opacity > 1)
                return u"--opacity takes a number from 0 to 1"_s;
        }
        if (parser.isSet(u"watermark-text"_s) && parser.isSet(u"watermark-png"_s))
            return u"give --watermark-text or --watermark-png, not both"_s;
        // When --watermark-text is not given, the parser returns an empty string, so the text
        // stays empty.
        options.watermark.text = parser.value(u"watermark-text"_s);
        if (parser.isSet(u"watermark-png"_s)) {
            QFile file(parser.value(u"watermark-png"_s));
            if (!file.open(QIODevice::ReadOnly)) return u"cannot read the watermark picture "_s + file.fileName();
            // The PNG is read whole into memory as bytes; an unreadable file gives a usage error
            // that names it.
            options.watermark.image = file.readAll();
        }
        if (parser.isSet(u"corner"_s)) {
            static const std::pair<const char16_t*, Corner> corners[] = {{u"top-left", Corner::TopLeft},
                                                                         {u"top-right", Corner::TopRight},
                                                                         {u"bottom-left", Corner::BottomLeft},
                                                                         {u"bottom-right", Corner::BottomRight}};
            bool found = false;
            for (const auto& [name, corner] : corners) {
                // Matching is exact and case-sensitive, so "Top-Left" is rejected.
                if (parser.value(u"corner"_s) == QStringView(name)) {
                    options.watermark.corner = corner;
                    found = true;
                }
            }
            if (!found) return u"--corner takes top-left, top-right, bottom-left or bottom-right"_s;
        }
        // Set on every call, so a run without --square never lays pictures on a square canvas.
        options.square = parser.isSet(u"square"_s);
        return QString();
    }
};

} // namespace

std::unique_ptr<Command> makePicturesCommand() {
    return std::make_unique<PicturesCommand>();
}

} // namespace velmora::cli
