/*
 * Brings back office listings into the local prod table and keeps the listing status of its rows
 * current. findListedProducts posts the listing search form page by page for the four listing
 * types and collects product id -> list number, dropping the result unless the walk was complete.
 * downloadProducts reads each found product with readBackOfficeProduct and writes it as a new or
 * updated prod row; the product is read field by field from its edit page and a freight request.
 * refreshCheckStatus uses the same walk to mark every row with a pid as listed or no longer
 * listed. URLs and form field names come from session.backofficeDefs and session.fieldDefs.
 */
#include "backoffice/download.h"

#include "backoffice/attrtree.h"
#include "backoffice/freight.h"
#include "backoffice/picturestore.h"
#include "common/http.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"
#include "startup/settings.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "storage/recordrow.h"
#include "storage/records.h"

#include <QRandomGenerator>

namespace velmora {

namespace {

// Separates the several values one form field carries, as the custom names and values do.
constexpr auto multiSeparator = QLatin1StringView("|||");

// Appended to the product and freight requests so that each request address differs.
QString randomNumber() {
    return QString::number(QRandomGenerator::global()->generateDouble());
}

Dict officeEntry(const Session& session, const QString& key) {
    return session.backofficeDefs.value(key).toDict();
}

// The form field a record field is read from: key "b" of its fieldDefs entry. An empty name gives
// the field an empty value in readBackOfficeProduct.
QString postName(const Session& session, const QString& field) {
    return session.fieldDefs.value(field).toDict().text(QStringLiteral("b"));
}

QString officeHost(const Session& session) {
    QString host = session.settings.value(Settings::backOfficeHost);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

// A whole number stays whole, so that a table reads back as it was written.
Value numberValue(const QString& text) {
    // A text that is no number gives 0: "" and "abc" become 0, and " 12 " becomes 12.
    return jsonNumber(text.trimmed().toDouble());
}

// Pairs the customname and customvalue fields by position after splitting both on "|||". Names
// "Color|||Size" and values "Red" give {"Color":"Red","Size":""}. Empty names are skipped, and a
// name without a value gets an empty one.
QString customAttrs(const Session& session, const QString& page) {
    const QStringList names =
        formFieldValue(postName(session, QStringLiteral("customname")), page).split(multiSeparator);
    const QStringList values =
        formFieldValue(postName(session, QStringLiteral("customvalue")), page).split(multiSeparator);
    Dict custom;
    for (qsizetype k = 0; k < names.size(); ++k) {
        if (names.at(k).isEmpty()) continue;
        custom.set(names.at(k), k < values.size() ? values.at(k) : QString());
    }
    return json::toJson(Value(custom));
}

} // namespace

// Maps a list number from 1 to 4 to the productListType the search form expects; anything else
// gives an empty text. These numbers are what checkstatus later holds.
QString productListType(int code) {
    static const char* const names[] = {"auditing", "editingRequired", "offline", "onSelling"};
    return code >= 1 && code <= 4 ? QLatin1StringView(names[code - 1]) : QString();
}

// Rewrites the back office's price dictionary into the local table. Only list-valued entries are
// kept, and each tier's keys are renamed, with the number texts made numeric.
// {"k":[{"amountMin":"1","amountMax":"9","price":"2.5","sendDay":"3","id":"7"}]} gives
// {"k":[{"min":1,"max":9,"pri":2.5,"days":3,"id":"7"}]}; text that is not a dictionary gives "{}".
QString officePriceTable(const QString& text) {
    const Value parsed = json::parse(text);
    if (!parsed.isDict()) return QStringLiteral("{}");
    Dict table;
    const Dict& price = parsed.toDict();
    for (qsizetype i = 0; i < price.count(); ++i) {
        if (!price.valueAt(i).isList()) continue; // firstKey and the like
        List tiers;
        for (const Value& item : price.valueAt(i).toList().items()) {
            const Dict& tier = item.toDict();
            tiers.append(Dict{{QStringLiteral("min"), numberValue(tier.text(QStringLiteral("amountMin")))},
                              {QStringLiteral("max"), numberValue(tier.text(QStringLiteral("amountMax")))},
                              {QStringLiteral("pri"), numberValue(tier.text(QStringLiteral("price")))},
                              {QStringLiteral("days"), numberValue(tier.text(QStringLiteral("sendDay")))},
                              {QStringLiteral("id"), tier.text(QStringLiteral("id"))}});
        }
        table.set(price.keyAt(i), tiers);
    }
    return json::toJson(Value(table));
}

// Walks list types 1 to 4, or only the one listCode names, and within each every page until one
// has no "Next</a>" link. Ids come from the detail links of the product pictures and map to their
// list number. The walk ends early on an empty answer or a stop request. Any outcome other than
// Found clears listings, so a caller never acts on part of them. The bar has four steps, one per
// list type.
ListedProducts findListedProducts(CommandContext& cx, const QString& listCode, const QString& name,
                                  const QString& groupId, const LoginWaits& waits) {
    ListedProducts result;
    if (!ensureLogin(cx, waits)) {
        result.outcome = ListedProducts::Outcome::LoginFailed;
        return result;
    }
    Session& session = cx.session;
    cx.progress.showProgress(QString::fromUtf16(findingListingsText), 4, 0);
    const Dict entry = officeEntry(session, QStringLiteral("a"));
    Dict fields = json::parseDict(entry.text(QStringLiteral("dic")));
    fields.set(QStringLiteral("searchProductName"), name);
    fields.set(QStringLiteral("refreshGroupId"), groupId);
    const QString pattern =
        QStringLiteral(R"~(<a [^>]*?"picRind"[^>]*?product_detail.htm\?productId=(\d*))~");
    http client(session.network);
    for (int list = 1; list <= 4 && result.outcome == ListedProducts::Outcome::Found; ++list) {
        if (listCode.isEmpty() || listCode.toInt() == list) {
            fields.set(QStringLiteral("productListType"), productListType(list));
            for (int page = 1;; ++page) {
                fields.set(QStringLiteral("page"), QString::number(page));
                const QString answer = client.postData(entry.text(QStringLiteral("url")), fields, QString(),
                                                       true, QString(), QString());
                // A page that does not come is not a page without listings.
                if (answer.isEmpty()) {
                    result.outcome = ListedProducts::Outcome::Unreadable;
                    break;
                }
                if (regexTest(answer, pattern)) {
                    for (const QStringList& m : regexMatches(answer, pattern, true)) {
                        const QString id = m.at(0).trimmed();
                        if (!id.isEmpty()) result.listings.set(id, QString::number(list));
                    }
                }
                waitSeconds(keepAlivePause);
                // The stop request is looked at here only after a page that has a next page; a
                // stop on the last page of a list is caught by the check after the list.
                if (!regexTest(answer, QStringLiteral("Next</a>"))) break;
                if (session.commands.stopRequested()) {
                    result.outcome = ListedProducts::Outcome::Stopped;
                    break;
                }
            }
        }
        cx.progress.stepProgress(keepAlivePause);
        if (session.commands.stopRequested()) result.outcome = ListedProducts::Outcome::Stopped;
    }
    cx.progress.hideProgress();
    if (result.outcome != ListedProducts::Outcome::Found) result.listings.clear();
    return result;
}

// Reads one product from its edit page. Fields come from the list under settingsDoc key "a";
// uploadstatus, checkstatus and pid are left to the caller. The description's pictures are stored
// as well, freight comes from a separate request, and shiptemp is always "-1".
Dict readBackOfficeProduct(Session& session, const QString& productId) {
    const QString page = httpGet(session.network,
                                 officeEntry(session, QStringLiteral("b")).text(QStringLiteral("url")) +
                                     productId + QStringLiteral("&rnd=") + randomNumber(),
                                 QString(), false);
    PictureStore store = pictureStore(session, session.curAccount);
    Dict record;
    const List fieldList = session.settingsDoc.value(QStringLiteral("a")).toList();
    for (const Value& item : fieldList.items()) {
        const QString field = item.toText();
        if (field == QLatin1StringView("uploadstatus") || field == QLatin1StringView("checkstatus") ||
            field == QLatin1StringView("pid"))
            continue;
        if (field == QLatin1StringView("pic")) {
            List names;
            const QString pattern = QStringLiteral("fileURL:'([^']*)'");
            if (regexTest(page, pattern)) {
                for (const QStringList& m : regexMatches(page, pattern, true)) {
                    // A path "/p/a.jpg?123" is stored from host + "/p/a.jpg"; a picture that
                    // cannot be stored is left out of the list.
                    QString path = m.at(0).trimmed();
                    if (path.isEmpty()) continue;
                    path = regexReplace(path, QStringLiteral("\\?\\d*$"), QString());
                    const QString name = storePicture(store, officeHost(session) + path, true, 0);
                    if (!name.isEmpty()) names.append(name);
                }
            }
            record.set(field, json::toJson(Value(names)));
        } else if (field == QLatin1StringView("des")) {
            record.set(field, storeHtmlPictures(store, formFieldValue(postName(session, field), page), true));
        } else if (field == QLatin1StringView("custom")) {
            record.set(field, customAttrs(session, page));
        } else if (field == QLatin1StringView("ship")) {
            const QString xml =
                httpGet(session.network,
                        officeEntry(session, QStringLiteral("j")).text(QStringLiteral("url")) +
                            randomNumber() + QStringLiteral("&productid=") + productId,
                        QString(), false);
            record.set(field, freightFromXml(xml));
        } else if (field == QLatin1StringView("price")) {
            record.set(field, officePriceTable(formFieldValue(postName(session, field), page)));
        } else if (field == QLatin1StringView("attr")) {
            const QString tree = regexGroup(
                page, QStringLiteral(R"~(SLITERAL\(\[\$\]!sysAttrjson\)"\] = eval\((.*?)\);)~"), 1);
            Dict attr;
            readSelectedAttrs(json::parse(tree).toList(), attr);
            record.set(field, json::toJson(Value(attr)));
        } else if (field == QLatin1StringView("shiptemp")) {
            record.set(field, QStringLiteral("-1"));
        } else {
            const QString name = postName(session, field);
            record.set(field, name.isEmpty() ? QString() : formFieldValue(name, page));
        }
    }
    // A product sold by the piece keeps no lot size.
    if (record.text(QStringLiteral("salemethod")) == QLatin1StringView("sell_by_piece"))
        record.set(QStringLiteral("lotnum"), QString());
    return record;
}

// Refuses the test account and the auditing list ("1"). A stopped walk reports 0 and 0. An empty
// result reports nothing found, and so does a failed login or an unreadable page, since both leave
// listings empty. Units, groups and templates are refreshed before any product is written.
DownloadResult downloadProducts(CommandContext& cx, const DownloadRequest& request, const LoginWaits& waits) {
    Session& session = cx.session;
    DownloadResult result;
    if (session.curAccount == QLatin1StringView("test")) {
        cx.interaction.message(QString::fromUtf16(downloadTestAccountRefusal));
        return result;
    }
    if (request.status == QLatin1StringView("1")) {
        cx.interaction.message(QString::fromUtf16(auditingRefusalText));
        return result;
    }
    const ListedProducts found = findListedProducts(cx, request.status, request.name, request.groupId, waits);
    if (found.outcome == ListedProducts::Outcome::Stopped) {
        result.stopped = true;
        cx.interaction.message(downloadStoppedText(0, 0));
        return result;
    }
    if (found.listings.isEmpty()) {
        cx.interaction.message(QString::fromUtf16(nothingFoundText));
        return result;
    }
    result.started = true;
    const Dict& listings = found.listings;
    cx.progress.showProgress(QString::fromUtf16(downloadingProductsText), int(listings.count()), 0);
    refreshUnits(session);
    refreshGroupsAndTemplates(session);
    // Walks the listings from the last found to the first. A product with a blank name1 is neither
    // written nor counted.
    for (qsizetype i = listings.count() - 1; i >= 0; --i) {
        const QString pid = listings.keyAt(i);
        RecordSet existing = productByPid(session.prodConn, pid);
        // A failed look-up is no "not yet downloaded": it would add the listing twice.
        if (!existing.isValid()) {
            cx.progress.hideProgress();
            result.started = false;
            cx.interaction.message(databaseReadFailure(session.prodConn));
            cx.grid.loadData();
            return result;
        }
        Dict record = readBackOfficeProduct(session, pid);
        if (!trimBlanks(record.text(QStringLiteral("name1"))).isEmpty()) {
            // A pid already in prod updates that row, so downloading again does not add a second
            // one. Either way, uploadstatus "2" and the list number as checkstatus are set.
            RecordRow row = existing.count() > 0 ? RecordRow(session.prodConn, QStringLiteral("prod"),
                                                             existing.number(QStringLiteral("id")))
                                                 : RecordRow(session.prodConn, QStringLiteral("prod"));
            record.set(QStringLiteral("pid"), pid);
            record.set(QStringLiteral("uploadstatus"), QStringLiteral("2"));
            record.set(QStringLiteral("checkstatus"), listings.valueAt(i).toText());
            // Counted only when both the fields and the row were written.
            if (writeRecord(row, record) && row.write()) ++result.downloaded;
        }
        cx.progress.stepProgress(keepAlivePause);
        // The last listing (i == 0) is finished without a stop check. After a stop, indices 0 to i
        // - 1 are still to do, which is i items: with 10 listings and a stop after index 6, items
        // 9 to 6 are done and 6 are left.
        if (i > 0 && session.commands.stopRequested()) {
            result.stopped = true;
            result.notDownloaded = int(i);
            break;
        }
    }
    cx.progress.hideProgress();
    cx.interaction.message(result.stopped ? downloadStoppedText(result.downloaded, result.notDownloaded)
                                          : QString::fromUtf16(downloadDoneText));
    cx.grid.clearFilter();
    cx.grid.refreshBasedic();
    cx.grid.loadData();
    return result;
}

// (3, 6) gives "产品下载已停止：已下载3个，6个未下载。"; (0, 0) has its own text.
QString downloadStoppedText(int downloaded, int left) {
    if (downloaded == 0 && left == 0) return QStringLiteral("已停止，没有下载产品。");
    return QStringLiteral("产品下载已停止：已下载") + QString::number(downloaded) + QStringLiteral("个，") +
           QString::number(left) + QStringLiteral("个未下载。");
}

// Sets the checkstatus of every prod row with a pid from a complete listing walk. A listed pid
// gets its list number; any other gets checkstatus "0" and uploadstatus "1". A failed login
// returns with no message from here.
bool refreshCheckStatus(CommandContext& cx, const LoginWaits& waits) {
    Session& session = cx.session;
    if (session.curAccount == QLatin1StringView("test")) {
        cx.interaction.message(QString::fromUtf16(statusTestAccountRefusal));
        return false;
    }
    const ListedProducts found = findListedProducts(cx, QString(), QString(), QString(), waits);
    // Without a complete walk nothing may be marked as no longer listed.
    if (found.outcome == ListedProducts::Outcome::LoginFailed) return false;
    if (found.outcome == ListedProducts::Outcome::Stopped) {
        cx.interaction.message(QString::fromUtf16(statusStoppedText));
        return false;
    }
    if (found.outcome == ListedProducts::Outcome::Unreadable) {
        cx.interaction.message(QString::fromUtf16(updateFailedText));
        return false;
    }
    RecordSet rows =
        session.prodConn.query(QStringLiteral("select id, pid from prod where pid is not null and pid<>''"));
    if (!rows.isValid()) {
        cx.interaction.message(databaseReadFailure(session.prodConn));
        return false;
    }
    // All rows are written in one transaction, which is committed only when every write succeeded
    // and rolled back otherwise.
    bool ok = session.prodConn.beginTransaction();
    for (; !rows.atEnd(); rows.next()) {
        const QString pid = rows.text(QStringLiteral("pid")).trimmed();
        if (pid.isEmpty()) continue;
        RecordRow row(session.prodConn, QStringLiteral("prod"), rows.number(QStringLiteral("id")));
        if (found.listings.contains(pid)) {
            row.set(QStringLiteral("checkstatus"), found.listings.text(pid));
        } else {
            row.set(QStringLiteral("checkstatus"), QStringLiteral("0"));
            row.set(QStringLiteral("uploadstatus"), QStringLiteral("1"));
        }
        ok = row.write() && ok;
    }
    if (ok)
        ok = session.prodConn.commit();
    else
        session.prodConn.rollback();
    cx.interaction.message(QString::fromUtf16(ok ? statusDoneText : updateFailedText));
    cx.grid.loadData();
    return ok;
}

} // namespace velmora
