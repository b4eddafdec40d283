/*
 * Runs the picture tools on selected products and undoes them. fitProductPictures collects the
 * distinct picture names and gives a picture that unselected products also name a copy under a new
 * name. It plans each target name and original, runs the jobs, and lists each written file in a
 * new run folder as it goes. It then points the products at the new names in one transaction and
 * removes old files only after that. undoPictureFit reverses the latest run: names back in one
 * transaction, kept bytes written back, new files removed and the run folder deleted.
 */
#include "pictures/picturetools.h"

#include "backoffice/picturestore.h"
#include "common/filewrite.h"
#include "common/interaction.h"
#include "common/json.h"
#include "common/progress.h"
#include "common/text.h"
#include "pictures/picturehistory.h"
#include "pictures/picturejobs.h"
#include "startup/command.h"
#include "startup/session.h"
#include "storage/database.h"
#include "storage/productslices.h"
#include "storage/queries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

// One picture of the run: its name now, the name it will have, and where it
// starts from.
struct Planned {
    QString name;
    QString target;
    // The picture is also named by unselected products, so it is fitted under a new name and the
    // old file stays.
    bool copy = false;
    PictureOrigin origin;
};

// Strips the last suffix and its dot: "a.b.png" gives "a.b", and "a" stays "a".
QString baseName(const QString& name) {
    const QFileInfo info(name);
    return name.left(name.size() - info.suffix().size() - (info.suffix().isEmpty() ? 0 : 1));
}

// With from below 2 the bare base.jpg is tried first, then base_2.jpg, base_3.jpg and so on; with
// from 2 the search starts at base_2.jpg. Names claimed earlier in this run are skipped as well as
// existing files, and the chosen name is claimed.
QString freeJpegName(const QString& base, const QString& folder, QSet<QString>& claimed, int from) {
    const auto nth = [&](int n) {
        return n < 2 ? QString(base + u".jpg"_s) : QString(base + u'_' + QString::number(n) + u".jpg"_s);
    };
    QString candidate = nth(from);
    for (int n = from < 2 ? 2 : from + 1;
         claimed.contains(candidate) || QFileInfo::exists(folder + candidate); ++n)
        candidate = nth(n);
    claimed.insert(candidate);
    return candidate;
}

// The name of the fitted picture: a JPEG keeps its name, another becomes
// .jpg; a copy always gets a new name.
QString targetName(const QString& name, bool copy, const QString& folder, QSet<QString>& claimed) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    const bool jpeg = suffix == "jpg"_L1 || suffix == "jpeg"_L1;
    if (jpeg && !copy) return name;
    // A copy starts at _2, so "b.jpg" becomes "b_2.jpg" when free, never "b.jpg" itself.
    return freeJpegName(baseName(name), folder, claimed, copy ? 2 : 1);
}

struct ProductPictures {
    qint64 id;
    QStringList names;
};

// The picture lists of the products.
std::optional<QList<ProductPictures>> productPictures(Database& db, const QList<qint64>& ids) {
    QList<ProductPictures> products;
    for (qsizetype from = 0; from < ids.size(); from += productsPerSlice) {
        RecordSet rows = productColumns(db, {u"pic"_s}, ids.mid(from, productsPerSlice));
        if (!rows.isValid()) return std::nullopt;
        for (; !rows.atEnd(); rows.next()) {
            ProductPictures product{rows.number(u"id"_s), {}};
            const Value pictures = json::parse(rows.text(u"pic"_s));
            for (const Value& item : pictures.toList().items()) {
                const QString name = trimBlanks(item.toText());
                if (!name.isEmpty()) product.names.append(name);
            }
            products.append(std::move(product));
        }
    }
    return products;
}

// Which of the names products other than `inRun` name in their picture
// list or description.
std::optional<QSet<QString>> namedElsewhere(Database& db, const QSet<qint64>& inRun,
                                            const QSet<QString>& names) {
    // Tokens end at quotes, blanks, angle brackets, '=' and slashes, so src="img/a.jpg" yields the
    // token a.jpg.
    static const QRegularExpression token(u"[^\"'\\s<>=/\\\\]+"_s);
    QList<qint64> others = productIds(db, ProductFilter());
    others.removeIf([&](qint64 id) { return inRun.contains(id); });
    QSet<QString> found;
    for (qsizetype from = 0; from < others.size(); from += productsPerSlice) {
        RecordSet rows = productColumns(db, {u"pic"_s, u"des"_s}, others.mid(from, productsPerSlice));
        if (!rows.isValid()) return std::nullopt;
        for (; !rows.atEnd(); rows.next()) {
            const Value pictures = json::parse(rows.text(u"pic"_s));
            for (const Value& item : pictures.toList().items()) {
                const QString name = trimBlanks(item.toText());
                if (names.contains(name)) found.insert(name);
            }
            const QString des = rows.text(u"des"_s);
            for (auto match = token.globalMatch(des); match.hasNext();) {
                const QString name = match.next().captured();
                if (names.contains(name)) found.insert(name);
            }
        }
    }
    return found;
}

// Points the products that name `from` (picture list or description) at
// `to`; with `only`, just those products.
bool renameInProducts(Database& db, const QString& from, const QString& to,
                      const QSet<qint64>* only = nullptr) {
    // instr only narrows the rows; exact matches are tested below, so a row holding the name only
    // inside a longer name is rewritten with its values unchanged.
    RecordSet rows = db.query(u"select id, pic, des from prod where instr(pic, ?) > 0 or instr(des, ?) > 0"_s,
                              {from, from});
    if (!rows.isValid()) return false;
    // The name must follow a quote, apostrophe or '=' and be followed by a quote, blank, '>', '/'
    // or the end, so src="a.jpg" matches but "xa.jpg" does not.
    const QRegularExpression inTag(u"(?<=[\"'=])"_s + QRegularExpression::escape(from) + u"(?=[\"'\\s>/]|$)"_s);
    for (; !rows.atEnd(); rows.next()) {
        // For a copy, only the run's products move to the new name; the others keep naming the old
        // file.
        if (only && !only->contains(rows.number(u"id"_s))) continue;
        List pictures = json::parse(rows.text(u"pic"_s)).toList();
        bool listChanged = false;
        for (Value& item : pictures.items()) {
            if (trimBlanks(item.toText()) != from) continue;
            item = Value(to);
            listChanged = true;
        }
        // The picture list is serialised anew only when an entry changed; otherwise its text is
        // written back as read.
        const QString pic = listChanged ? json::toJson(Value(pictures)) : rows.text(u"pic"_s);
        QString des = rows.text(u"des"_s);
        des.replace(inTag, to);
        if (!db.exec(u"update prod set pic=?, des=? where id=?"_s, {pic, des, rows.value(u"id"_s)})) return false;
    }
    return true;
}

// Products the back office holds whose pictures changed must be sent again.
bool markPicturesChanged(Database& db, const QList<qint64>& ids) {
    for (qint64 id : ids) {
        if (!db.exec(u"update prod set uploadstatus='1' where id=? and uploadstatus='2'"_s, {id}))
            return false;
    }
    return true;
}

// Points the products at the run's new names and marks the changed ones, in
// one transaction; the database's failure, empty when written.
QString recordRun(Database& db, const PictureRun& run, const QSet<qint64>& inRun) {
    if (!db.beginTransaction()) return db.lastError();
    bool written = true;
    for (const PictureChange& change : run.changes) {
        // A rewrite in place keeps its name, so no product needs pointing anywhere.
        if (written && change.before != change.after)
            written = renameInProducts(db, change.before, change.after, change.copy ? &inRun : nullptr);
    }
    if (written) written = markPicturesChanged(db, run.products);
    if (written) written = db.commit();
    if (written) return {};
    // The error is read before the rollback, which could replace it.
    const QString why = db.lastError();
    db.rollback();
    return why;
}

// Takes the run's files back when its products could not follow them.
void dropRunFiles(const PictureRun& run, const QString& folder) {
    for (const PictureChange& change : run.changes) {
        if (change.before != change.after)
            QFile::remove(folder + change.after);
        else
            copyWholeFile(run.keptFile(change), folder + change.before);
    }
    QDir(run.folder).removeRecursively();
}

} // namespace

// One undo folder per account under the program's image folder.
QString pictureUndoFolder(const QString& programFolder, const QString& account) {
    return normaliseFolder(programFolder) + u"image/.undo/"_s + account + u'/';
}

PictureToolResult fitProductPictures(CommandContext& cx, const QList<qint64>& ids, const FitOptions& options) {
    PictureToolResult result;
    Session& session = cx.session;
    if (ids.isEmpty()) {
        cx.interaction.message(u"请选择要处理图片的产品"_s);
        return result;
    }
    Database& db = session.prodConn;
    // When the products cannot be read, no names are collected and shared stays empty, so the
    // database error is shown.
    const std::optional<QList<ProductPictures>> products = productPictures(db, ids);
    QStringList names;
    QSet<QString> distinct;
    for (const ProductPictures& product : products ? *products : QList<ProductPictures>()) {
        for (const QString& name : product.names) {
            // Keeps first-seen order, and a picture several selected products share is fitted
            // once.
            if (!distinct.contains(name)) names.append(name);
            distinct.insert(name);
        }
    }
    const QSet<qint64> inRun(ids.cbegin(), ids.cend());
    const std::optional<QSet<QString>> shared =
        products ? namedElsewhere(db, inRun, distinct) : std::optional<QSet<QString>>();
    if (!shared) {
        cx.interaction.message(u"图片处理失败："_s + db.lastError());
        return result;
    }
    const QString folder = pictureFolder(session.programFolder, session.curAccount);
    const QString undo = pictureUndoFolder(session.programFolder, session.curAccount);
    const QList<PictureRun> runs = readPictureRuns(undo);
    QList<Planned> plans;
    QSet<QString> claimed;
    for (const QString& name : std::as_const(names)) {
        // Missing or unusable names still count towards result.pictures.
        if (!isBarePictureName(name) || !QFileInfo(folder + name).isFile()) {
            result.broken.append(name + u"：图片文件不存在"_s);
            continue;
        }
        const bool copy = shared->contains(name);
        plans.append(
            {name, targetName(name, copy, folder, claimed), copy, pictureOrigin(runs, folder, name)});
    }
    result.pictures = int(names.size());
    if (plans.isEmpty()) {
        cx.interaction.message(pictureToolText(result));
        return result;
    }

    PictureRun run{newPictureRunFolder(undo), {}, {}};
    if (run.folder.isEmpty()) {
        cx.interaction.message(u"图片处理失败：无法创建文件夹"_s + QDir::toNativeSeparators(undo));
        return result;
    }
    QList<PictureJob> jobs;
    for (const Planned& plan : std::as_const(plans)) {
        // The keep path is the run folder plus the current name, which is what keptFile gives for
        // the change's before.
        jobs.append(PictureJob{plan.origin.file, folder + plan.target, folder + plan.name,
                               run.folder + plan.name, plan.origin.changed});
    }

    // Each replaced picture is listed as soon as it is written, so that a run
    // cut short (the program closed in the middle) can be undone as well.
    QFile runList(pictureRunList(run.folder));
    // Unbuffered, so each line reaches the file as soon as it is written.
    if (!runList.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        cx.interaction.message(u"图片处理失败："_s +
                               writeFailureText(runList.fileName(), writeFailureReason(runList)));
        QDir(run.folder).removeRecursively();
        return result;
    }
    QString listFailure;
    // Called on this thread by runPictureJobs, so run.changes and runList are touched by one
    // thread only. After the first failed write no further lines are written, and that failure is
    // reported later.
    const auto listReplaced = [&](qsizetype job, const PictureJobResult& outcome) {
        if (outcome.outcome != PictureJobResult::Outcome::Fitted) return;
        // Jobs were built one per plan in order, so the job number indexes plans.
        const Planned& plan = plans[job];
        run.changes.append({plan.name, plan.target, plan.copy, outcome.hash});
        const QByteArray line = pictureChangeLine(run.changes.constLast());
        if (listFailure.isEmpty() && !writeAllBytes(runList, line))
            listFailure = writeFailureText(runList.fileName(), writeFailureReason(runList));
    };
    cx.progress.showProgress(u"正在处理图片，请稍候…"_s, int(jobs.size()), 0);
    const QList<PictureJobResult> outcomes = runPictureJobs(jobs, options, &cx.progress, listReplaced);
    runList.close();
    // Read before hiding the progress.
    result.stopped = !cx.progress.isRunning();
    cx.progress.hideProgress();

    QSet<QString> changed;
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const PictureJobResult& outcome = outcomes[i];
        switch (outcome.outcome) {
        case PictureJobResult::Outcome::Fitted:
            changed.insert(plans[i].name);
            break;
        case PictureJobResult::Outcome::Unchanged:
            ++result.unchanged;
            break;
        case PictureJobResult::Outcome::Broken:
            result.broken.append(plans[i].name + u"："_s + outcome.error);
            break;
        case PictureJobResult::Outcome::NotRun:
            ++result.notRun;
            break;
        }
    }
    // A product counts as changed when any of its pictures was fitted; reaching here means the
    // products were read.
    for (const ProductPictures& product : *products) {
        if (std::any_of(product.names.cbegin(), product.names.cend(),
                        [&](const QString& name) { return changed.contains(name); }))
            run.products.append(product.id);
    }

    // New names go into the products in one transaction; only then do the
    // old files go. Should that fail, the run's files are taken back.
    if (run.changes.isEmpty()) {
        // Nothing was written, so the folder and any kept files in it go.
        QDir(run.folder).removeRecursively();
    } else if (const QString why = recordRun(db, run, inRun); !why.isEmpty()) {
        for (const PictureChange& change : std::as_const(run.changes))
            result.broken.append(change.before + u"：产品记录无法写入（"_s + why + u"）"_s);
        dropRunFiles(run, folder);
        run.changes.clear();
    } else {
        for (const PictureChange& change : std::as_const(run.changes)) {
            // A copy leaves its original for the other products.
            if (change.copy) {
                ++result.copied;
            } else if (change.before != change.after) {
                ++result.renamed;
                // The old name goes only now that the products name the new one; an in-place
                // rewrite keeps its file.
                QFile::remove(folder + change.before);
            }
        }
        // Rewrites the list whole, adding the products line; its own failure is reported before an
        // earlier listing failure.
        if (const QString unsaved = writePictureRun(run); !unsaved.isEmpty())
            result.broken.append(u"撤销记录无法保存："_s + unsaved);
        else if (!listFailure.isEmpty())
            result.broken.append(u"撤销记录无法保存："_s + listFailure);
    }
    result.fitted = int(run.changes.size());
    result.changedProducts = run.changes.isEmpty() ? 0 : int(run.products.size());
    // Applied even when the products could not be written, since the run went ahead and its
    // outcome is reported.
    result.applied = true;
    cx.interaction.message(pictureToolText(result));
    if (!run.changes.isEmpty()) {
        cx.grid.refreshBasedic();
        cx.grid.loadData();
    }
    return result;
}

QString pictureToolText(const PictureToolResult& result) {
    QString text = u"图片处理完成！压缩"_s + QString::number(result.fitted) + u"张，无需处理"_s +
                   QString::number(result.unchanged) + u"张，无法处理"_s + QString::number(result.broken.size()) +
                   u"张。"_s;
    if (result.copied > 0)
        text += u"\r\n其中"_s + QString::number(result.copied) +
                u"张图片也被未选中的产品使用，已为选中的产品另存一份，原图不变。"_s;
    if (result.stopped) text += u"\r\n已停止，"_s + QString::number(result.notRun) + u"张图片未处理。"_s;
    if (!result.broken.isEmpty()) text += u"\r\n\r\n无法处理的图片：\r\n"_s + result.broken.join(u"\r\n"_s);
    return text;
}

// Only the latest run is undone each time; earlier ones wait for later calls.
PictureUndoResult undoPictureFit(CommandContext& cx) {
    PictureUndoResult result;
    Session& session = cx.session;
    const QString undo = pictureUndoFolder(session.programFolder, session.curAccount);
    const QList<PictureRun> runs = readPictureRuns(undo);
    if (runs.isEmpty()) {
        cx.interaction.message(u"没有可以撤销的图片处理。"_s);
        return result;
    }
    const PictureRun& run = runs.constLast();
    if (cx.interaction.question(u"确定要撤销最近一次图片处理，把"_s + QString::number(run.changes.size()) +
                                    u"张图片恢复到处理前吗？"_s,
                                Interaction::Buttons::YesNo) != Interaction::Answer::Yes)
        return result;

    const QString folder = pictureFolder(session.programFolder, session.curAccount);
    Database& db = session.prodConn;
    // Rolls back and returns an empty result, so applied stays false.
    const auto fail = [&](const QString& why) {
        db.rollback();
        cx.interaction.message(u"撤销图片处理失败："_s + why);
        return PictureUndoResult();
    };
    if (!db.beginTransaction()) return fail(db.lastError());
    for (const PictureChange& change : run.changes) {
        // No product filter, so every product naming the new name is pointed back to the old one.
        if (change.before != change.after && !renameInProducts(db, change.after, change.before))
            return fail(db.lastError());
    }
    if (!markPicturesChanged(db, run.products)) return fail(db.lastError());
    for (const PictureChange& change : run.changes) {
        // A copy's before file was never overwritten, so there is nothing to restore.
        if (change.copy) continue;
        // Kept bytes are written back while the transaction is still open, so a failed copy rolls
        // the names back.
        if (const QString why = copyWholeFile(run.keptFile(change), folder + change.before); !why.isEmpty())
            return fail(why);
    }
    if (!db.commit()) return fail(db.lastError());
    // New files go only after the commit, once no product names them.
    for (const PictureChange& change : run.changes) {
        if (change.before != change.after) QFile::remove(folder + change.after);
    }
    // Removing the folder makes the previous run the latest for the next undo.
    QDir(run.folder).removeRecursively();
    result.applied = true;
    result.restored = int(run.changes.size());
    result.left = int(runs.size() - 1);
    QString text = u"已撤销最近一次图片处理，恢复了"_s + QString::number(result.restored) + u"张图片。"_s;
    text += result.left > 0 ? u"还可以再撤销"_s + QString::number(result.left) + u"次。"_s
                            : u"图片已恢复为原图，没有更早的处理可以撤销。"_s;
    cx.interaction.message(text);
    cx.grid.refreshBasedic();
    cx.grid.loadData();
    return result;
}

} // namespace velmora
