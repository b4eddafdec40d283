/*
 * Keeps the account's option lists in step with the back office's product-posting page, and turns
 * freight settings between the back office and the local JSON value. refreshUnits and
 * refreshGroupsAndTemplates each fetch the posting page, scrape option rows with regular
 * expressions and swap them into a valtxt table through replaceLists in one transaction.
 * updateFreightAndGroups refuses the test account, makes sure of the login, runs both refreshes
 * under a progress display and then reloads the grid's base lists. writeWorkTemplate posts a
 * carrier JSON into the working template's form and, after a create, asks findWorkTemplate for the
 * new id; freightFromXml reads a product's freight XML back into that same JSON shape.
 */
#include "backoffice/freight.h"

#include "backoffice/login.h"
#include "common/http.h"
#include "common/interaction.h"
#include "common/json.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"

#include <QRandomGenerator>
#include <QXmlStreamReader>

namespace velmora {

namespace {

// One valtxt row: the shown text, the stored value and the list ("unit", "group1", "shiptemp") it
// belongs to.
struct OptionRow {
    QString txt;
    QString val;
    QString key;
};

// A text without any match gives an empty table before regexMatches is asked; otherwise each
// match's capture groups, indexed from the first group.
MatchTable allMatches(const QString& text, const QString& pattern) {
    if (!regexTest(text, pattern)) return {};
    return regexMatches(text, pattern, true);
}

// Replaces the rows of the given lists in one transaction, so that a failed
// write keeps the old lists whole.
bool replaceLists(Database& db, const QStringList& keys, const QList<OptionRow>& rows) {
    // A transaction that cannot begin writes nothing and gives false, so the caller's old lists
    // stay.
    if (!db.beginTransaction()) return false;
    bool ok = true;
    // Once one statement fails, ok stays false and the && skips every later statement, so the
    // rollback undoes a partial write.
    for (const QString& key : keys)
        ok = ok && db.exec(QStringLiteral("delete from valtxt where \"key\"=?"), {key});
    for (const OptionRow& row : rows) {
        ok = ok && db.exec(QStringLiteral("insert into valtxt (txt, lang, val, \"key\") values (?, 0, ?, ?)"),
                           {row.txt, row.val, row.key});
    }
    if (ok) return db.commit();
    db.rollback();
    return false;
}

QString backOfficeHost(const Session& session) {
    QString host = session.settings.value(Settings::backOfficeHost);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

// A random fraction in [0, 1) as text, appended to the template list address so each request uses
// a different address.
QString randomNumber() {
    return QString::number(QRandomGenerator::global()->generateDouble());
}

Dict entry(const Session& session, const QString& key) {
    return session.backofficeDefs.value(key).toDict();
}

} // namespace

QString postingPageUrl(const Session& session) {
    return backOfficeHost(session) + QStringLiteral("/wsproduct/post_wholesale_product.htm");
}

bool refreshUnits(Session& session) {
    // Group 0 is the value and group 2 the text: <option value="3" selected >pieces</option> gives
    // the row {pieces, 3, unit}.
    const QString page = httpGet(session.network, postingPageUrl(session), QString(), false);
    QList<OptionRow> rows;
    for (const QStringList& m : allMatches(page, QStringLiteral(R"~(<option value="(\d*)"( selected )?>([^<]*)<\/option>)~")))
        rows.append({htmlDecode(m.at(2)), m.at(0), QStringLiteral("unit")});
    // A page without one unit is not the posting page (a sign-in page, an
    // error page): the list stays as it was.
    if (rows.isEmpty()) return false;
    // Units go to the shared dataConn, while groups and templates go to the account's prodConn.
    return replaceLists(session.dataConn, {QStringLiteral("unit")}, rows);
}

bool refreshGroupsAndTemplates(Session& session) {
    const QString page = httpGet(session.network, postingPageUrl(session), QString(), false);
    // Only the text from the "请选择产品组" option up to its closing </select> is searched, so other
    // selects' options are not taken as groups.
    const QString groupsPattern = QStringLiteral(R"(请选择产品组(.*?)<\/select>)");
    // Every posting page has the group list, empty or not.
    if (page.isEmpty() || !regexTest(page, groupsPattern)) return false;
    QList<OptionRow> rows;
    const QString groups = regexGroup(page, groupsPattern, 1);
    for (const QStringList& m : allMatches(groups, QStringLiteral(R"~(<option value="(\d*)" >(.*?)</option>)~"))) {
        QString txt = htmlDecode(m.at(1)).left(255);
        txt.remove(QLatin1Char('\\'));
        rows.append({txt, m.at(0), QStringLiteral("group1")});
    }
    for (const QStringList& m : allMatches(page, QStringLiteral(R"~(<li rel="(\d*)" title="([^"]*)" extfreight)~")))
        rows.append({m.at(1).left(255), m.at(0), QStringLiteral("shiptemp")});
    rows.append({QString::fromUtf16(ownFreightText), QStringLiteral("-1"), QStringLiteral("shiptemp")});
    // Both keys are cleared even when the group select had no options, so an empty group list on
    // the page empties group1 here; the "-1" own-freight row is always added last.
    return replaceLists(session.prodConn, {QStringLiteral("group1"), QStringLiteral("shiptemp")}, rows);
}

QString findWorkTemplate(Session& session) {
    // Without an address in entry "g" nothing is fetched and the id is empty.
    const QString base = entry(session, QStringLiteral("g")).text(QStringLiteral("url"));
    if (base.isEmpty()) return {};
    const QString page = httpGet(session.network, base + randomNumber(), QString(), false);
    return regexGroup(page, QStringLiteral(R"~(id=(\d+)" title="tempshiptemp"> *tempshiptemp *</a>)~"), 1);
}

QString writeWorkTemplate(Session& session, const QString& freight, const QString& templateId) {
    // An empty or "{}" freight falls back to the "z" text of the "ship" field definition.
    QString text = trimBlanks(freight);
    if (text.isEmpty() || text == QLatin1StringView("{}"))
        text = session.fieldDefs.value(QStringLiteral("ship")).toDict().text(QStringLiteral("z"));
    const Dict value = json::parseDict(text);

    // Entry "e" gives the create form and entry "f" the update form; the update address ends with
    // the template id, the create address with nothing.
    const bool create = templateId.isEmpty();
    const Dict target = entry(session, create ? QStringLiteral("e") : QStringLiteral("f"));
    const QString url = target.text(QStringLiteral("url")) + templateId;
    Dict fields = json::parseDict(target.text(QStringLiteral("dic")));
    if (!create) fields.set(QStringLiteral("_fmw.f._0.i"), templateId);
    // Carriers with no definition in carrierDefs are skipped. {"ems":{"type":"all_free"}} sets the
    // definition's select field to "EMS" and its type field to "all_free"; discount is only set
    // when the definition names a discount field.
    for (const QString& carrier : value.keys()) {
        const Dict def = session.carrierDefs.value(carrier).toDict();
        if (def.isEmpty()) continue;
        const Dict chosen = value.value(carrier).toDict();
        fields.set(def.text(QStringLiteral("select")), carrier.toUpper());
        fields.set(def.text(QStringLiteral("type")), chosen.text(QStringLiteral("type")));
        if (def.contains(QStringLiteral("discount")))
            fields.set(def.text(QStringLiteral("discount")), chosen.text(QStringLiteral("discount")));
    }
    http client(session.network);
    // The post's answer is not read; a create learns its id only by rereading the template list.
    client.postData(url, fields, QString(), true, QString(), url);
    return create ? findWorkTemplate(session) : templateId;
}

// <list><freight><template><lg>EMS</lg><afs>N</afs><ass>Y</ass><asd>30</asd></template></freight></list>
// gives {"ems":{"type":"all_standard","discount":30}}.
QString freightFromXml(const QString& xml) {
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1StringView("list")) return {};
    Dict result;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1StringView("freight")) {
            reader.skipCurrentElement();
            continue;
        }
        Dict fields; // afs, ass, asd, lg of the freight's template
        while (reader.readNextStartElement()) {
            if (reader.name() != QLatin1StringView("template")) {
                reader.skipCurrentElement();
                continue;
            }
            while (reader.readNextStartElement()) {
                const QString name = reader.name().toString();
                fields.set(name, reader.readElementText(QXmlStreamReader::IncludeChildElements));
            }
        }
        const QString carrier = fields.text(QStringLiteral("lg")).trimmed().toLower();
        const bool free = fields.text(QStringLiteral("afs")).trimmed() == QLatin1StringView("Y");
        const bool discounted = fields.text(QStringLiteral("ass")).trimmed() == QLatin1StringView("Y");
        Dict one;
        one.set(QStringLiteral("type"), free ? QStringLiteral("all_free") : QStringLiteral("all_standard"));
        // The discount counts only when "ass" is "Y"; otherwise it is 0, and a non-numeric "asd"
        // also reads as 0.
        one.set(QStringLiteral("discount"), discounted ? fields.text(QStringLiteral("asd")).trimmed().toDouble() : 0.0);
        result.set(carrier, one);
    }
    // Any XML error gives an empty text, even when some freights were already read.
    if (reader.hasError()) return {};
    return json::toJson(Value(result));
}

bool updateFreightAndGroups(CommandContext& cx, const LoginWaits& waits) {
    Session& session = cx.session;
    if (session.curAccount == QLatin1StringView("test")) {
        cx.interaction.message(QString::fromUtf16(testAccountRefusal));
        return false;
    }
    // A failed login gives false here without a message of its own.
    if (!ensureLogin(cx, waits)) return false;
    cx.progress.showProgress(QString::fromUtf16(downloadingText), 1, 0);
    // Both refreshes run even when the first fails; each fetches the posting page by itself.
    const bool units = refreshUnits(session);
    const bool lists = refreshGroupsAndTemplates(session);
    cx.progress.hideProgress();
    const bool done = units && lists;
    cx.interaction.message(QString::fromUtf16(done ? updateDoneText : updateFailedText));
    // The grid's base lists are reloaded whether or not the update succeeded.
    cx.grid.refreshBasedic();
    return done;
}

} // namespace velmora
