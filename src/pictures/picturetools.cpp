#include "pictures/picturetools.h"

#include "backoffice/picturestore.h"
#include "common/interaction.h"
#include "common/json.h"
#include "common/progress.h"
#include "common/text.h"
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
#include <QSaveFile>
#include <QSet>

#include <optional>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

constexpr auto runListName = QLatin1StringView("run.txt");

// One picture a run replaced: its name before and after.
struct Replaced {
    QString name;
    QString now;
    bool operator==(const Replaced&) const = default;
};

QString jpegName(const QString& name, const QString& folder, QSet<QString>& claimed) {
    const QFileInfo info(name);
    const QString suffix = info.suffix().toLower();
    if (suffix == "jpg"_L1 || suffix == "jpeg"_L1) return name;
    const QString base = name.left(name.size() - info.suffix().size() - (info.suffix().isEmpty() ? 0 : 1));
    QString candidate = base + u".jpg"_s;
    for (int n = 2; claimed.contains(candidate) || QFileInfo::exists(folder + candidate); ++n)
        candidate = base + u'_' + QString::number(n) + u".jpg"_s;
    claimed.insert(candidate);
    return candidate;
}

// The picture names of the products' lists, each once, in order.
std::optional<QStringList> productPictureNames(Database& db, const QList<qint64>& ids) {
    QStringList names;
    QSet<QString> seen;
    for (qsizetype from = 0; from < ids.size(); from += productsPerSlice) {
        RecordSet rows = productColumns(db, {u"pic"_s}, ids.mid(from, productsPerSlice));
        if (!rows.isValid()) return std::nullopt;
        for (; !rows.atEnd(); rows.next()) {
            const Value pictures = json::parse(rows.text(u"pic"_s));
            for (const Value& item : pictures.toList().items()) {
                const QString name = trimBlanks(item.toText());
                if (name.isEmpty() || seen.contains(name)) continue;
                seen.insert(name);
                names.append(name);
            }
        }
    }
    return names;
}

// Points every product that names `from` (picture list or description) at `to`.
bool renameInProducts(Database& db, const QString& from, const QString& to) {
    RecordSet rows = db.query(u"select id, pic, des from prod where instr(pic, ?) > 0 or instr(des, ?) > 0"_s,
                              {from, from});
    if (!rows.isValid()) return false;
    const QRegularExpression inTag(u"(?<=[\"'=])"_s + QRegularExpression::escape(from) + u"(?=[\"'\\s>/]|$)"_s);
    for (; !rows.atEnd(); rows.next()) {
        List pictures = json::parse(rows.text(u"pic"_s)).toList();
        bool listChanged = false;
        for (Value& item : pictures.items()) {
            if (trimBlanks(item.toText()) != from) continue;
            item = Value(to);
            listChanged = true;
        }
        const QString pic = listChanged ? json::toJson(Value(pictures)) : rows.text(u"pic"_s);
        QString des = rows.text(u"des"_s);
        des.replace(inTag, to);
        if (!db.exec(u"update prod set pic=?, des=? where id=?"_s, {pic, des, rows.value(u"id"_s)})) return false;
    }
    return true;
}

bool writeRunList(const QString& path, const QList<Replaced>& replaced) {
    QByteArray text;
    for (const Replaced& r : replaced)
        text += (r.name + u'\t' + r.now + u'\n').toUtf8();
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

QList<Replaced> readRunList(const QString& path) {
    QFile file(path);
    QList<Replaced> replaced;
    if (!file.open(QIODevice::ReadOnly)) return replaced;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'\t');
        if (parts.size() != 2 || !isBarePictureName(parts[0]) || !isBarePictureName(parts[1])) continue;
        replaced.append({parts[0], parts[1]});
    }
    return replaced;
}

bool restoreFile(const QString& original, const QString& target) {
    QFile in(original);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    QSaveFile out(target);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

} // namespace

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
    const std::optional<QStringList> names = productPictureNames(db, ids);
    if (!names) {
        cx.interaction.message(u"图片处理失败："_s + db.lastError());
        return result;
    }
    const QString folder = pictureFolder(session.programFolder, session.curAccount);
    QList<PictureJob> jobs;
    QStringList jobNames;
    QStringList targets;
    QSet<QString> claimed;
    for (const QString& name : *names) {
        if (!isBarePictureName(name) || !QFileInfo(folder + name).isFile()) {
            result.broken.append(name + u"：图片文件不存在"_s);
            continue;
        }
        jobNames.append(name);
        targets.append(jpegName(name, folder, claimed));
    }
    result.pictures = int(names->size());
    if (jobNames.isEmpty()) {
        cx.interaction.message(pictureToolText(result));
        return result;
    }

    // A new run that replaces pictures replaces what the last one kept; one
    // that replaces none leaves the last run to undo. Meanwhile the last
    // run's folder waits beside the new one.
    const QString undo = pictureUndoFolder(session.programFolder, session.curAccount);
    const QString previous = undo.chopped(1) + u".previous/"_s;
    QDir(previous).removeRecursively();
    if (QFileInfo::exists(undo)) QDir().rename(undo, previous);
    if (!QDir().mkpath(undo)) {
        cx.interaction.message(u"图片处理失败：无法创建文件夹"_s + undo);
        return result;
    }
    for (qsizetype i = 0; i < jobNames.size(); ++i)
        jobs.append(PictureJob{folder + jobNames[i], folder + targets[i], undo + jobNames[i]});

    // Each replaced picture is listed as soon as it is written, so that a run
    // cut short (the program closed in the middle) can be undone as well.
    QFile runList(undo + runListName);
    if (!runList.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        cx.interaction.message(u"图片处理失败：无法写入"_s + runList.fileName());
        return result;
    }
    const auto listReplaced = [&](qsizetype job, const PictureJobResult& outcome) {
        if (outcome.outcome != PictureJobResult::Outcome::Fitted) return;
        runList.write((jobNames[job] + u'\t' + targets[job] + u'\n').toUtf8());
    };
    cx.progress.showProgress(u"正在处理图片，请稍候…"_s, int(jobs.size()), 0);
    const QList<PictureJobResult> outcomes = runPictureJobs(jobs, options, &cx.progress, listReplaced);
    runList.close();
    result.stopped = !cx.progress.isRunning();
    cx.progress.hideProgress();

    QList<Replaced> replaced;
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const PictureJobResult& outcome = outcomes[i];
        switch (outcome.outcome) {
        case PictureJobResult::Outcome::Fitted:
            replaced.append({jobNames[i], targets[i]});
            break;
        case PictureJobResult::Outcome::Unchanged:
            ++result.unchanged;
            break;
        case PictureJobResult::Outcome::Broken:
            result.broken.append(jobNames[i] + u"："_s + outcome.error);
            break;
        case PictureJobResult::Outcome::NotRun:
            ++result.notRun;
            break;
        }
    }

    // New names go into the products in one transaction; only then do the
    // old files go. Should that fail, the new files go instead.
    QList<Replaced> renamed;
    for (const Replaced& r : std::as_const(replaced)) {
        if (r.name != r.now) renamed.append(r);
    }
    bool written = true;
    if (!renamed.isEmpty()) {
        written = db.beginTransaction();
        for (const Replaced& r : std::as_const(renamed)) {
            if (written) written = renameInProducts(db, r.name, r.now);
        }
        if (written) written = db.commit();
        if (!written) {
            const QString why = db.lastError();
            db.rollback();
            for (const Replaced& r : std::as_const(renamed)) {
                QFile::remove(folder + r.now);
                replaced.removeOne(r);
                result.broken.append(r.name + u"：产品记录无法写入（"_s + why + u"）"_s);
            }
        } else {
            for (const Replaced& r : std::as_const(renamed))
                QFile::remove(folder + r.name);
            result.renamed = int(renamed.size());
        }
    }
    result.fitted = int(replaced.size());
    if (replaced.isEmpty() && QFileInfo::exists(previous)) {
        QDir(undo).removeRecursively();
        QDir().rename(previous, undo);
    } else {
        QDir(previous).removeRecursively();
        if (!writeRunList(undo + runListName, replaced)) result.broken.append(u"撤销记录无法保存"_s);
    }
    result.applied = true;
    cx.interaction.message(pictureToolText(result));
    if (result.renamed > 0) {
        cx.grid.refreshBasedic();
        cx.grid.loadData();
    }
    return result;
}

QString pictureToolText(const PictureToolResult& result) {
    QString text = u"图片处理完成！压缩"_s + QString::number(result.fitted) + u"张，无需处理"_s +
                   QString::number(result.unchanged) + u"张，无法处理"_s + QString::number(result.broken.size()) +
                   u"张。"_s;
    if (result.stopped) text += u"\r\n已停止，"_s + QString::number(result.notRun) + u"张图片未处理。"_s;
    if (!result.broken.isEmpty()) text += u"\r\n\r\n无法处理的图片：\r\n"_s + result.broken.join(u"\r\n"_s);
    return text;
}

PictureUndoResult undoPictureFit(CommandContext& cx) {
    PictureUndoResult result;
    Session& session = cx.session;
    const QString undo = pictureUndoFolder(session.programFolder, session.curAccount);
    const QList<Replaced> replaced = readRunList(undo + runListName);
    if (replaced.isEmpty()) {
        cx.interaction.message(u"没有可以撤销的图片处理。"_s);
        return result;
    }
    if (cx.interaction.question(u"确定要撤销上次图片处理，恢复"_s + QString::number(replaced.size()) +
                                    u"张原图吗？"_s,
                                Interaction::Buttons::YesNo) != Interaction::Answer::Yes)
        return result;

    const QString folder = pictureFolder(session.programFolder, session.curAccount);
    Database& db = session.prodConn;
    const auto fail = [&](const QString& why) {
        db.rollback();
        cx.interaction.message(u"撤销图片处理失败："_s + why);
        return PictureUndoResult();
    };
    if (!db.beginTransaction()) return fail(db.lastError());
    for (const Replaced& r : replaced) {
        if (r.name != r.now && !renameInProducts(db, r.now, r.name)) return fail(db.lastError());
    }
    for (const Replaced& r : replaced) {
        if (!restoreFile(undo + r.name, folder + r.name)) return fail(u"原图无法恢复："_s + r.name);
    }
    if (!db.commit()) return fail(db.lastError());
    for (const Replaced& r : replaced) {
        if (r.name != r.now) QFile::remove(folder + r.now);
    }
    QDir(undo).removeRecursively();
    result.applied = true;
    result.restored = int(replaced.size());
    cx.interaction.message(u"已撤销上次图片处理，恢复了"_s + QString::number(result.restored) + u"张图片。"_s);
    cx.grid.refreshBasedic();
    cx.grid.loadData();
    return result;
}

} // namespace velmora
