/*
 * Reads the back office's category tree and rewrites the local cate table from it, together with
 * the attribute tree of every leaf. fetchCateTree turns the Category lines of the category page
 * into an id -> entry dictionary in page order. It rebuilds each parent id and path from the last
 * category seen at each level, then marks leaves in a second pass. updateCateAndAttr keeps that
 * tree in session.newCate and never clears it, so a later call reuses it without reading the page
 * again; it then deletes, inserts and updates rows and reads each leaf's attribute page.
 * updateCategories puts the account check, a confirmation and a login in front of it.
 */
#include "backoffice/caterefresh.h"

#include "backoffice/attrtree.h"
#include "backoffice/browser.h"
#include "backoffice/freight.h"
#include "backoffice/login.h"
#include "common/http.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"

namespace velmora {

namespace {

// Deepest level taken from the page. The per-level arrays below have maxLevel + 1 slots so that a
// level indexes them directly; slot 0 is never written and stays empty.
constexpr int maxLevel = 6;

// Joins the configured host and a path that starts with "/". Trailing slashes are chopped off the
// host first, so a host "h//" and the path "/p" give "h/p".
QString officeAddress(const Session& session, const QString& path) {
    QString host = session.settings.value(Settings::backOfficeHost);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + path;
}

} // namespace

std::optional<Dict> fetchCateTree(CommandContext& cx) {
    Session& session = cx.session;
    cx.progress.showProgress(QString::fromUtf16(fetchingCatesText), 1, 0);
    waitSeconds(0.1);
    const QString page = httpGet(session.network,
                                 officeAddress(session, QStringLiteral("/wsproduct/product_cat_iframe.htm?iframe_delete=true&catLang=en")),
                                 QString(), false);
    // Captures three groups per line, which the loop reads from index 0: a single-digit level, the
    // id (digits, possibly none) and the name up to the next double quote.
    const QString pattern = QString::fromLatin1(R"~(cat(\d)=new Category\([^,]*, "(\d*)","([^"]*)",)~");
    if (page.isEmpty() || !regexTest(page, pattern)) {
        cx.progress.hideProgress();
        return std::nullopt;
    }
    const MatchTable matches = regexMatches(page, pattern, true);
    cx.progress.showProgress(QString::fromUtf16(fetchingCatesText), 10, 0);

    Dict tree;
    // The page lists categories depth first, so the parent of a level-n line is the last line seen
    // at level n - 1. For cat1 id 10 "Home", cat2 id 11 "Kitchen" and cat3 id 12 "Knives", entry
    // 12 gets fathervalue "11" and pathtext "Home >> Kitchen >> Knives". A level-1 entry gets an
    // empty fathervalue from slot 0.
    QString lastId[maxLevel + 1];
    QString lastName[maxLevel + 1];
    int counted = 0;
    for (const QStringList& m : matches) {
        const int level = m.at(0).toInt();
        // Levels beyond the model (0, 7-9) have no parent to hang from.
        if (level < 1 || level > maxLevel) continue;
        QString name = m.at(2);
        // Every backslash is dropped from the captured name before it is stored or used in a
        // descendant's path.
        name.remove(QLatin1Char('\\'));
        QString path;
        for (int l = 1; l < level; ++l)
            path += lastName[l] + QStringLiteral(" >> ");
        Dict entry;
        entry.set(QStringLiteral("text"), name);
        entry.set(QStringLiteral("j"), level);
        entry.set(QStringLiteral("fathervalue"), lastId[level - 1]);
        entry.set(QStringLiteral("pathtext"), QString(path + name));
        entry.set(QStringLiteral("isyz"), true);
        tree.set(m.at(1), entry);
        lastId[level] = m.at(1);
        lastName[level] = name;
        // counted runs on through both loops, so the bar steps once per thousand entries handled
        // in either pass.
        if (++counted % 1000 == 0) cx.progress.stepProgress(0.0001);
    }
    // An entry is a leaf when it is the last one or the next entry is not deeper, which holds only
    // because the dictionary keeps page order. Levels 1, 2, 3, 2 make the level-3 entry a leaf and
    // the first level-2 entry a parent. Parents lose their pathtext, so only leaves carry a path
    // into the table.
    for (qsizetype i = 0; i < tree.count(); ++i) {
        Dict& entry = tree.valueAt(i).asDict();
        const bool leaf = i + 1 == tree.count() ||
                          tree.valueAt(i + 1).toDict().value(QStringLiteral("j")).toNumber() <=
                              entry.value(QStringLiteral("j")).toNumber();
        entry.set(QStringLiteral("isyz"), leaf);
        if (!leaf) entry.set(QStringLiteral("pathtext"), QString());
        if (++counted % 1000 == 0) cx.progress.stepProgress(0.0001);
    }
    cx.progress.hideProgress();
    // Empty when every matched line had a level outside 1 to maxLevel.
    if (tree.isEmpty()) return std::nullopt;
    return tree;
}

bool updateCateAndAttr(CommandContext& cx, const CateRefreshWaits& waits) {
    Session& session = cx.session;
    if (session.newCate.isEmpty()) {
        std::optional<Dict> tree = fetchCateTree(cx);
        // No tree is not a back office without categories: nothing is deleted.
        if (!tree) return false;
        session.newCate = std::move(*tree);
    }
    const Dict& tree = session.newCate;
    cx.progress.showProgress(QString::fromUtf16(downloadingCatesText), int(tree.count()), 0);

    if (session.browser) {
        session.browser->navigate(officeAddress(session, QStringLiteral("/set_language.htm?language=en_US")));
        waitSeconds(waits.languageSwitch);
        session.browser->stop();
    }

    Database& db = session.dataConn;
    QStringList known;
    for (const QString& id : tree.keys())
        known.append(id);
    QStringList stale;
    // Rows are compared by their trimmed val. Those whose val is no longer a tree id are collected
    // first and deleted before any entry is written.
    for (RecordSet rs = db.query(QStringLiteral("select val from cate")); !rs.atEnd(); rs.next()) {
        const QString val = rs.text(QStringLiteral("val")).trimmed();
        if (!tree.contains(val)) stale.append(val);
    }
    bool ok = true;
    for (const QString& val : stale)
        ok = db.exec(QStringLiteral("delete from cate where val=?"), {val}) && ok;

    const QString attrPattern = QStringLiteral(R"(o.systemAttr =(.*);[^\]]*return o)");
    for (qsizetype i = 0; i < tree.count(); ++i) {
        const QString id = tree.keyAt(i);
        const Dict entry = tree.valueAt(i).toDict();
        const bool leaf = entry.value(QStringLiteral("isyz")).toBool();
        // This list is shared by both statements: the insert puts the id in front of these values,
        // and the update puts it last for its where clause. The order here must therefore match
        // both column lists. The name is cut to 255 characters.
        const QVariantList fields{entry.text(QStringLiteral("fathervalue")), entry.text(QStringLiteral("text")).left(255),
                                  entry.text(QStringLiteral("pathtext")), leaf ? 1 : 0};
        RecordSet existing = db.query(QStringLiteral("select id from cate where val=?"), {id});
        if (existing.atEnd()) {
            ok = db.exec(QStringLiteral("insert into cate (val, fatherval, txt, lang, pathtxt, isyz) values (?, ?, ?, 0, ?, ?)"),
                         QVariantList{id} + fields) && ok;
        } else {
            ok = db.exec(QStringLiteral("update cate set fatherval=?, txt=?, lang=0, pathtxt=?, isyz=? where val=?"),
                         fields + QVariantList{id}) && ok;
        }
        // Leaves get their attributes from the product page of the category. The systemAttr
        // assignment is cut out and must parse whole as a list before attrjson, nam and va are
        // rewritten. Parents get attrjson '[]', while their nam and va stay as they were.
        if (leaf) {
            waitSeconds(waits.beforeAttributePage);
            const QString page = httpGet(
                session.network,
                officeAddress(session, QStringLiteral("/wsproduct/postProductAjax.htm?iframe_delete=true&product_type=wholesale&catId=") + id),
                QString(), false);
            const QString attributes = regexGroup(page, attrPattern, 1);
            bool whole = false;
            const Value nodes = json::parse(attributes, &whole);
            // A leaf whose page gives nothing readable keeps what it had.
            if (whole && nodes.isList()) {
                Dict nam;
                Dict va;
                splitAttrTree(nodes.toList(), nam, va);
                ok = db.exec(QStringLiteral("update cate set attrjson=?, nam=?, va=? where val=?"),
                             {attributes, json::toJson(nam), json::toJson(va), id}) && ok;
            }
        } else {
            ok = db.exec(QStringLiteral("update cate set attrjson='[]' where val=?"), {id}) && ok;
        }
        cx.progress.stepProgress(waits.afterRow);
    }
    cx.progress.hideProgress();
    return ok;
}

// Declining the question or a failed login returns false with no message from here; only a refresh
// that ran ends in the done or failed message.
bool updateCategories(CommandContext& cx, const LoginWaits& loginWaits, const CateRefreshWaits& waits) {
    if (cx.session.curAccount == QLatin1StringView("test")) {
        cx.interaction.message(QString::fromUtf16(testAccountCateRefusal));
        return false;
    }
    if (cx.interaction.question(QString::fromUtf16(confirmCateUpdate), Interaction::Buttons::YesNo) != Interaction::Answer::Yes)
        return false;
    if (!ensureLogin(cx, loginWaits)) return false;
    const bool done = updateCateAndAttr(cx, waits);
    cx.interaction.message(QString::fromUtf16(done ? updateDoneText : updateFailedText));
    return done;
}

} // namespace velmora
