/*
 * Posts the ticked products to the back office one at a time. uppro first checks several things
 * before the run starts: the test account, that something is ticked, the seller's confirmation,
 * login, the category tree, and any interrupted post. If asked, it then runs the pre-publish check
 * and the listed-twin question, dropping products the seller declines. It reads the remaining ids
 * in slices and hands each row, in ascending id, to uploadProduct. uploadProduct applies the post
 * rules, fetches the add or edit form, fills fields through fillFields, marks new posts, posts and
 * answers code pages. saveOutcome then writes status, pid and err into the row and counts the
 * result in UploadResult.
 */
#include "backoffice/upload.h"

#include "backoffice/attrtree.h"
#include "backoffice/category.h"
#include "backoffice/caterefresh.h"
#include "backoffice/freight.h"
#include "backoffice/interruptedpost.h"
#include "backoffice/picturebank.h"
#include "startup/pricetable.h"
#include "backoffice/twins.h"
#include "common/http.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/fieldrules.h"
#include "startup/session.h"
#include "storage/files.h"
#include "storage/productslices.h"
#include "storage/queries.h"
#include "storage/recordrow.h"
#include "storage/records.h"

#include <QRandomGenerator>

#include <algorithm>

namespace velmora {

namespace {

// Separates the several group names held in one group1 value.
constexpr auto multiSeparator = QLatin1StringView("|||");

QString randomNumber() {
    // Appended to the form address for every request.
    return QString::number(QRandomGenerator::global()->generateDouble());
}

// The post field a product field is sent under.
QString postName(const Session& session, const QString& field) {
    // Reads entry "b" of the field's definition; fillFields skips a field whose post name is
    // empty.
    return session.fieldDefs.value(field).toDict().text(QStringLiteral("b"));
}

// What the upload of one product leaves in its row.
struct Outcome {
    // Every outcome starts as "3"; only a successful post sets "2", the one value saveOutcome
    // counts as uploaded.
    QString uploadstatus = QStringLiteral("3");
    QString checkstatus; // empty: unchanged
    QString pid;         // empty: unchanged
    QString err;
};

// The ids of group names (option list group1, id -> name), joined by ",";
// the names themselves when none is known.
QString groupIds(const Session& session, const QString& names) {
    // Each name is matched against the option values, and names with no match are dropped. "A|||B"
    // with only A known gives A's id alone; with neither known, the raw names text is sent.
    const Dict groups = session.basecache.value(QStringLiteral("group1")).toDict();
    QStringList ids;
    for (const QString& name : names.split(multiSeparator)) {
        for (qsizetype i = 0; i < groups.count(); ++i) {
            if (groups.valueAt(i).toText() == name) {
                ids.append(groups.keyAt(i));
                break;
            }
        }
    }
    return ids.isEmpty() ? names : ids.join(QLatin1Char(','));
}

// Fills the post fields from the row, in the order of the upload field list.
// An empty result means every field could be filled; otherwise it is the err.
// Pictures fitted to the size limit on the way are counted in `fitted`.
QString fillFields(CommandContext& cx, const Dict& row, const QString& pid, int freeSpace,
                   QString& templateId, Dict& fields, const UploadWaits& waits, int& fitted) {
    Session& session = cx.session;
    // Empty pid means a new listing, which decides how a "-1" freight template is read.
    const bool isNew = pid.isEmpty();
    const List fieldList = session.settingsDoc.value(QStringLiteral("g")).toList();
    for (const Value& item : fieldList.items()) {
        const QString field = item.toText();
        QString value = trimBlanks(row.text(field));
        if (field == QLatin1StringView("pic")) {
            QString failure;
            if (!picturesToPost(session, fields, pid, value.isEmpty() ? QStringLiteral("[]") : value,
                                freeSpace, &failure, &fitted))
                return failure.isEmpty() ? QString::fromUtf16(noPictureErr) : failure;
        } else if (field == QLatin1StringView("cate")) {
            // The category must be a key of the fetched category tree, and its path text is sent
            // alongside it.
            if (value.isEmpty() || !session.newCate.contains(value))
                return QString::fromUtf16(invalidCateErr);
            fields.set(postName(session, QStringLiteral("cate")), value);
            fields.set(postName(session, QStringLiteral("catetext")), session.cateCache.text(value));
        } else if (field == QLatin1StringView("group1")) {
            fields.set(postName(session, QStringLiteral("group1")), value);
            fields.set(postName(session, QStringLiteral("groupvalue")), groupIds(session, value));
        } else if (field == QLatin1StringView("attr")) {
            attrsToPost(session.dataConn, value.isEmpty() ? QStringLiteral("{}") : value,
                        trimBlanks(row.text(QStringLiteral("cate"))), fields);
        } else if (field == QLatin1StringView("custom")) {
            customAttrsToPost(value.isEmpty() ? QStringLiteral("{}") : value, fields, session.fieldDefs);
        } else if (field == QLatin1StringView("price")) {
            if (!priceToPost(value.isEmpty() ? QStringLiteral("{}") : value, fields, session.fieldDefs))
                return QString::fromUtf16(badPriceErr);
        } else if (field == QLatin1StringView("shiptemp")) {
            // For a new listing "-1" counts as no template, so the product's ship column builds
            // the working template instead.
            if (isNew && value == QLatin1StringView("-1")) value.clear();
            if (value.isEmpty()) {
                // The product's own freight goes into the working template,
                // rewritten for every product that has no template of its own.
                templateId =
                    writeWorkTemplate(session, trimBlanks(row.text(QStringLiteral("ship"))), templateId);
                value = templateId;
            }
            fields.set(postName(session, QStringLiteral("shiptemp")), value);
        } else if (field == QLatin1StringView("des")) {
            QString html = normalizeDescriptionHtml(session.browser, value, waits.document);
            QString failure;
            // Description pictures are uploaded too and add to the fitted count.
            html = uploadHtmlPictures(session, &cx.progress, html, &failure, &fitted);
            if (!failure.isEmpty()) return failure;
            normalizeValue(html, session.fieldDefs.value(QStringLiteral("des")).toDict());
            fields.set(postName(session, QStringLiteral("des")), html);
        } else {
            const QString name = postName(session, field);
            if (name.isEmpty()) continue;
            // The lot number is normalized by a definition chosen from the row's sale method;
            // other fields use their own definition.
            normalizeValue(value, field == QLatin1StringView("lotnum")
                                      ? lotDefinition(session.fieldDefs, trimBlanks(row.text(QStringLiteral("salemethod"))))
                                      : session.fieldDefs.value(field).toDict());
            fields.set(name, value);
        }
    }
    return {};
}

// Writes the outcome into the row. A row that cannot be written is no
// success: it is counted as a failure and, when even that cannot be
// stored, the count still says so.
void saveOutcome(Session& session, qint64 id, Outcome outcome, UploadResult& counts) {
    // checkstatus and pid are written only when set, so an outcome without them leaves the row's
    // earlier values.
    const auto write = [&session, id](const Outcome& o) {
        RecordRow row(session.prodConn, QStringLiteral("prod"), id);
        row.set(QStringLiteral("uploadstatus"), o.uploadstatus);
        if (!o.checkstatus.isEmpty()) row.set(QStringLiteral("checkstatus"), o.checkstatus);
        if (!o.pid.isEmpty()) row.set(QStringLiteral("pid"), o.pid);
        row.set(QStringLiteral("err"), o.err);
        return row.write();
    };
    if (write(outcome)) {
        // A written refusal or error still counts as a failure; only status "2" counts as
        // uploaded.
        if (outcome.uploadstatus == QLatin1StringView("2"))
            ++counts.uploaded;
        else
            ++counts.failed;
        return;
    }
    // The back office may hold the listing now: its id goes into err, so the
    // seller can find it instead of posting it twice.
    Outcome failed;
    // The fallback keeps status "3" and carries no pid column write, so the listing's id survives
    // only inside err.
    failed.err = QString::fromUtf16(unsavedErr);
    if (!outcome.pid.isEmpty())
        failed.err += QStringLiteral("（后台产品ID：") + outcome.pid + QStringLiteral("）");
    write(failed);
    ++counts.failed;
}

} // namespace

QString confirmUploadText(int count) {
    return QStringLiteral("确定要上传") + QString::number(count) + QStringLiteral("个产品吗？");
}

QString uploadDoneText(int successes, int failures) {
    QString text = QStringLiteral("产品上传完成！成功") + QString::number(successes) +
                   QStringLiteral("个，失败") + QString::number(failures) + QStringLiteral("个。");
    // The hint is added only when something failed.
    if (failures > 0) text += QString::fromUtf16(failureHintText);
    return text;
}

QString uploadStoppedText(int successes, int failures, int left) {
    QString text = QStringLiteral("产品上传已停止：成功") + QString::number(successes) + QStringLiteral("个，失败") +
                   QString::number(failures) + QStringLiteral("个，") + QString::number(left) +
                   QStringLiteral("个未上传。");
    if (failures > 0) text += QString::fromUtf16(failureHintText);
    return text;
}

bool uploadProduct(CommandContext& cx, qint64 id, const Dict& row, QString& templateId, UploadResult& counts,
                   const UploadWaits& waits, PostRules& rules) {
    Session& session = cx.session;
    // The trimmed pid picks the add form "h" or edit form "i" and the shape of the address.
    const QString pid = trimBlanks(row.text(QStringLiteral("pid")));
    const bool isNew = pid.isEmpty();
    // What the post rules refuse is refused here too, in the check's words,
    // before anything is sent.
    if (const QStringList problems = rules.check(row); !problems.isEmpty()) {
        Outcome refused;
        refused.err = problems.join(QStringLiteral("；"));
        saveOutcome(session, id, refused, counts);
        // true lets the run go on; only a missing code at the code page returns false and stops
        // uppro.
        return true;
    }
    const Dict form =
        session.backofficeDefs.value(isNew ? QStringLiteral("h") : QStringLiteral("i")).toDict();
    Dict fields = json::parseDict(form.text(QStringLiteral("dic")));
    // A new listing posts to url plus a random number; an edit posts to url, pid, "&rnd=" and a
    // random number.
    const QString address =
        isNew ? QString(form.text(QStringLiteral("url")) + randomNumber())
              : QString(form.text(QStringLiteral("url")) + pid + QStringLiteral("&rnd=") + randomNumber());
    const QString page = httpGet(session.network, address, QString(), false);

    Outcome outcome;
    if (regexTest(
            page,
            QStringLiteral(
                "您不能修改审核中的产品|This Product is currently being reviewed and cannot be modified"))) {
        // A product under review is locked: its check status is set to "1" and the upload status
        // stays "3".
        outcome.checkstatus = QStringLiteral("1");
        outcome.err = QString::fromUtf16(lockedErr);
        saveOutcome(session, id, outcome, counts);
        return true;
    }
    // Free picture space is read from the English page and then from the Chinese one. If neither
    // matches, the result is 0, which goes to picturesToPost as is.
    int freeSpace = regexGroup(page, QStringLiteral("Used ?\\d* ?&nbsp; ?Available ?(\\d+)"), 1).toInt();
    if (freeSpace == 0)
        freeSpace = regexGroup(page, QStringLiteral("已使用 ?\\d* ?&nbsp; ?可使用 ?(\\d+)"), 1).toInt();

    // The pid and the form's hidden tokens are copied from the fetched page; for a new listing the
    // pid fields are empty.
    fields.set(QStringLiteral("_fmw.w._0.i"), pid);
    fields.set(QStringLiteral("productid"), pid);
    for (const QString& name : {QStringLiteral("_fmw.w._0.s"), QStringLiteral("_fmw.w._0.r"),
                                QStringLiteral("identityCode"), QStringLiteral("_csrf_token_")})
        fields.set(name, formFieldValue(name, page));

    int fitted = 0;
    outcome.err = fillFields(cx, row, pid, freeSpace, templateId, fields, waits, fitted);
    if (!outcome.err.isEmpty()) {
        saveOutcome(session, id, outcome, counts);
        return true;
    }

    if (session.uploadInterval > 0) {
        // The pause uses the caller's waitInterval when one is given and waitSeconds otherwise.
        if (waits.waitInterval)
            waits.waitInterval(session.uploadInterval);
        else
            waitSeconds(session.uploadInterval);
    }
    // A new listing's post is marked first: a post cut short is then found
    // again by the next upload instead of being posted a second time.
    if (isNew) {
        QString title = fields.text(postName(session, QStringLiteral("name1")));
        if (title.isEmpty()) title = trimBlanks(row.text(QStringLiteral("name1")));
        // Without the mark a post cut short could not be found again.
        if (!writePostingMark(session, PostingMark{id, title}, &outcome.err)) {
            saveOutcome(session, id, outcome, counts);
            return true;
        }
    }
    http client(session.network);
    QString answer =
        client.uploadFile(address, fields, QString(), QString(), QString(), QString(), QString(), address);
    // Each code page is answered and the post sent again until the answer no longer asks for a
    // code. The form tokens are refreshed from the latest answer every round.
    while (answer.contains(QLatin1StringView("imagePassword"), Qt::CaseSensitive)) {
        const QString picture =
            regexGroup(answer, QStringLiteral("<img src=\"([^\"]*)\" id=\"checkcode\""), 1);
        for (const QString& name :
             {QStringLiteral("_art_"), QStringLiteral("identityCode"), QStringLiteral("_csrf_token_")})
            fields.set(name, formFieldValue(name, answer));
        const CaptchaReply reply = cx.interaction.captcha(picture);
        if (reply.closed || reply.code.isEmpty()) {
            if (isNew) removePostingMark(session); // the code page made no listing
            outcome.err = QString::fromUtf16(noCodeErr);
            saveOutcome(session, id, outcome, counts);
            return false;
        }
        // The interval in the reply replaces the session's upload interval for the products that
        // follow.
        session.uploadInterval = int(reply.interval);
        fields.set(QStringLiteral("imagePassword"), reply.code);
        answer = client.uploadFile(address, fields, QString(), QString(), QString(), QString(), QString(),
                                   address);
    }
    if (regexTest(answer, QStringLiteral("已经成功提交|successfully submitted"))) {
        outcome.uploadstatus = QStringLiteral("2");
        // A new listing's back-office id is read from import_product_id in the answer and written
        // to pid.
        if (isNew) outcome.pid = regexGroup(answer, QStringLiteral("import_product_id=(\\d*)&"), 1);
        outcome.checkstatus = QStringLiteral("1");
        // The result column tells when pictures were fitted on the way.
        outcome.err = fitted > 0 ? fittedOnUploadText(session, fitted) : QString();
    } else {
        outcome.err = QString::fromUtf16(refusedErr);
    }
    saveOutcome(session, id, outcome, counts);
    // Without an answer the listing may have been made all the same: the
    // mark stays for the next upload to settle.
    if (isNew && !answer.isEmpty()) removePostingMark(session);
    return true;
}

QString uploadCheckQuestion(const QList<ProductCheck>& checks) {
    // A few products are enough to see what is wrong; the report window and
    // "velmora-cli check" list them all.
    constexpr int shownProducts = 5;
    // The count is the checks that failed; the question offers the rest, so 8 failures out of 20
    // ask about uploading 12.
    const int failed = failedChecks(checks);
    QString text = QString::number(failed) + QStringLiteral("个产品未通过检查：\r\n");
    int shown = 0;
    for (const ProductCheck& check : checks) {
        if (check.passed()) continue;
        // The sixth failed product adds "……" and ends the list instead of its own line.
        if (++shown > shownProducts) {
            text += QStringLiteral("……\r\n");
            break;
        }
        text += QString::number(check.id) + QLatin1Char(' ') + check.title + QStringLiteral("：") +
                check.problems.join(QStringLiteral("；")) + QStringLiteral("\r\n");
    }
    return text + QStringLiteral("\r\n是否只上传通过检查的") + QString::number(checks.size() - failed) +
           QStringLiteral("个产品？");
}

UploadResult uppro(CommandContext& cx, const UploadWaits& waits, UploadCheck check) {
    Session& session = cx.session;
    UploadResult result;
    // stopped stays true until the loop starts, so every early return reports a stopped run.
    result.stopped = true;
    if (session.curAccount == QLatin1StringView("test")) {
        cx.interaction.message(QString::fromUtf16(uploadTestAccountRefusal));
        return result;
    }
    if (session.selIdDic.isEmpty()) {
        cx.interaction.message(QString::fromUtf16(nothingTickedText));
        return result;
    }
    if (cx.interaction.question(confirmUploadText(int(session.selIdDic.count())),
                                Interaction::Buttons::YesNo) != Interaction::Answer::Yes)
        return result;
    if (!ensureLogin(cx, waits.login)) return result;
    if (session.newCate.isEmpty()) {
        // The category tree is fetched only while the session has none; fillFields checks
        // categories against it.
        if (std::optional<Dict> tree = fetchCateTree(cx)) session.newCate = std::move(*tree);
    }
    const InterruptedPost interrupted = settleInterruptedPost(cx, waits.login);
    // An interrupted post that cannot be settled stops the run before anything is posted.
    if (interrupted.outcome == InterruptedPost::Outcome::Unsettled) {
        cx.interaction.message(QString::fromUtf16(interruptedPostUnsettledText));
        return result;
    }

    // The ticked products are read a slice at a time: one bound marker per
    // product in a single statement would pass the engine's limit.
    QList<qint64> ids = session.selIdDic.ids();
    std::sort(ids.begin(), ids.end());
    // Duplicates are dropped so each product is posted once and the counts match.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QStringList skippedProducts;
    QStringList twinProducts;
    if (check == UploadCheck::On) {
        const QList<ProductCheck> checks = checkProducts(session, ids);
        if (failedChecks(checks) > 0) {
            if (cx.interaction.question(uploadCheckQuestion(checks), Interaction::Buttons::YesNo) !=
                Interaction::Answer::Yes)
                return result;
            // After a "yes", only the products that passed stay. checkProducts leaves out ids no
            // product has, so those drop too.
            ids.clear();
            for (const ProductCheck& c : checks) {
                if (c.passed())
                    ids.append(c.id);
                else
                    skippedProducts.append(QString::number(c.id) + QLatin1Char(' ') + c.title);
            }
        }
        const QList<ListedTwin> twins = listedTwins(session.prodConn, ids);
        // A "no" removes the twins from the run and names them in the final message; a "yes" keeps
        // them.
        if (!twins.isEmpty() && cx.interaction.question(listedTwinsQuestion(twins), Interaction::Buttons::YesNo) !=
                                    Interaction::Answer::Yes) {
            for (const ListedTwin& twin : twins) {
                ids.removeOne(twin.id);
                twinProducts.append(QString::number(twin.id) + QLatin1Char(' ') + twin.title);
            }
        }
    }
    result.skipped = int(skippedProducts.size() + twinProducts.size());
    cx.progress.showProgress(QString::fromUtf16(uploadingText), int(ids.size()), 0);
    PostRules rules(session);
    QString templateId = findWorkTemplate(session);
    // With no working template found, an empty one is written; fillFields rewrites it with each
    // product's own freight.
    if (templateId.isEmpty()) templateId = writeWorkTemplate(session, QString(), QString());

    result.stopped = false;
    for (qsizetype from = 0; !result.stopped && from < ids.size(); from += productsPerSlice) {
        RecordSet rows = productsByIds(session.prodConn, ids.mid(from, productsPerSlice));
        if (!rows.isValid()) {
            cx.progress.hideProgress();
            result.stopped = true;
            result.message = databaseReadFailure(session.prodConn);
            cx.interaction.message(result.message);
            cx.grid.loadData();
            return result;
        }
        // The slice comes newest first; products go up in ascending id.
        for (qsizetype r = rows.count() - 1; r >= 0; --r) {
            rows.moveTo(r);
            // The listing an interrupted post made is this product's already;
            // a product whose listing is uncertain waits for the seller.
            if (interrupted.id > 0 && rows.number(QStringLiteral("id")) == interrupted.id) {
                if (interrupted.outcome == InterruptedPost::Outcome::Adopted)
                    ++result.uploaded;
                else
                    ++result.failed;
                cx.progress.stepProgress(keepAlivePause);
                continue;
            }
            const bool goOn = uploadProduct(cx, rows.number(QStringLiteral("id")), readRecord(rows), templateId,
                                            result, waits, rules);
            cx.progress.stepProgress(keepAlivePause);
            if (!goOn) {
                result.stopped = true;
                break;
            }
            if (session.commands.stopRequested()) {
                result.stopped = true;
                // rows.count() - r products of this slice are done. With 250 ids, from 0 and a
                // 100-row slice stopped at r 97, that is 3 done and 247 not uploaded.
                result.notUploaded = int(ids.size() - (from + (rows.count() - r)));
                break;
            }
        }
    }
    cx.progress.hideProgress();
    // The stopped text is used only when products were left by a stop request.
    result.message = result.notUploaded > 0 ? uploadStoppedText(result.uploaded, result.failed, result.notUploaded)
                                            : uploadDoneText(result.uploaded, result.failed);
    if (!skippedProducts.isEmpty())
        result.message += QStringLiteral("\r\n未通过检查、未上传的产品：") + skippedProducts.join(QStringLiteral("、"));
    if (!twinProducts.isEmpty())
        result.message += QStringLiteral("\r\n与已上架产品重复、未上传的产品：") + twinProducts.join(QStringLiteral("、"));
    cx.interaction.message(result.message);
    cx.grid.loadData();
    return result;
}

} // namespace velmora
