// Units, product groups and freight templates from the sandbox's back office,
// the working freight template and the freight XML of a product.

#include "backoffice/freight.h"
#include "backoffice/login.h"
#include "common/json.h"
#include "sandbox/sandbox.h"
#include "support/sandboxsession.h"
#include "support/scriptedbrowser.h"
#include "support/scriptedinteraction.h"
#include "startup/command.h"
#include "startup/session.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using velmora::sandbox::Host;
using velmora::sandbox::Sandbox;

namespace {

// Table script with a %1 slot for extra columns: dataConn fills it with nothing and prodConn with
// ", other text", so the refresh code has to write into both table shapes; "key" is double-quoted
// so it is read as a column name.
const QString valtxt = QStringLiteral(
    "create table valtxt (id integer primary key autoincrement, txt text(255), lang smallint, val text(255), "
    "\"key\" text(255)%1);");

// Returns each valtxt row of one key as "val=txt" in id order, so a comparison checks both the
// content and the order rows were written, e.g. "1001=Free shipping" before "1002=EMS only".
QStringList rows(Database& db, const QString& key) {
    QStringList out;
    for (RecordSet rs = db.query(QStringLiteral("select * from valtxt where \"key\"=? order by id"), {key}); !rs.atEnd();
         rs.next())
        out.append(rs.text(QStringLiteral("val")) + QLatin1Char('=') + rs.text(QStringLiteral("txt")));
    return out;
}

// Counts refreshBasedic calls so a test can check that a command refreshes the grid exactly once;
// the other hooks do nothing.
class CountingGrid : public GridHooks {
public:
    // Set back to 0 in init, because the grid member lives across all test functions.
    int refreshed = 0;
    void clearFilter() override {}
    void refreshBasedic() override { ++refreshed; }
    void loadData() override {}
};

} // namespace

class TestFreight : public QObject {
    Q_OBJECT

private:
    Sandbox box;
    // Holds every database file of the run; each test opens new files in it under its own name.
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    std::unique_ptr<test::ScriptedBrowser> browser;
    test::ScriptedInteraction interaction;
    test::RecordingProgress progress;
    CountingGrid grid;
    // One set of login waits, passed to every ensureLogin and command call of these tests.
    const LoginWaits fast{3, 0.02};

    // Built anew on each call because it refers to the current session, which init replaces for
    // every test.
    CommandContext context() { return {*session, interaction, progress, grid}; }
    QString account() const { return QString(sandbox::demoSellerAccount); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(box.start()); }

    void init() {
        // Signing everybody out and clearing the request log first means each test begins signed
        // out and sees only its own requests.
        box.signOutEverybody();
        box.clearRecords();
        session = std::make_unique<Session>(dir.path());
        test::pointSessionAtSandbox(*session, box);
        const QString office = box.baseUrl(Host::BackOffice);
        // Entry "e" creates a template: its dic fields start the posted body in this order. Entry
        // "f" updates one: the template id is appended to its url, and its dic ends in
        // event_submit_do_update instead of event_submit_do_create.
        session->backofficeDefs.set(QStringLiteral("e"), Dict{{QStringLiteral("url"), QString(office + QStringLiteral("/wsproduct/freight/save_freight_template.htm"))},
                                                            {QStringLiteral("dic"), QStringLiteral(R"({"action":"freight_template_action","_fmw.f._0.n":"tempshiptemp","_fmw.f._0.i":"","_csrf_token_":"","event_submit_do_create":"save"})")}});
        session->backofficeDefs.set(QStringLiteral("f"), Dict{{QStringLiteral("url"), QString(office + QStringLiteral("/wsproduct/freight/save_freight_template.htm?templateId="))},
                                                            {QStringLiteral("dic"), QStringLiteral(R"({"action":"freight_template_action","_fmw.f._0.n":"tempshiptemp","_fmw.f._0.i":"","_csrf_token_":"","event_submit_do_update":"save"})")}});
        // Entry "g" lists the templates; its url ends in "rnd=" for a value appended by the code.
        session->backofficeDefs.set(QStringLiteral("g"), Dict{{QStringLiteral("url"), QString(office + QStringLiteral("/wsproduct/freight/freight_template_list.htm?rnd="))}});
        // Only these three carriers can appear in a saved template, so "dhl" in
        // workTemplateIsCreatedThenSaved is dropped. sgp names no discount field.
        session->carrierDefs = json::parseDict(QStringLiteral(
            R"({"cpam":{"select":"logistics_cpam","type":"freightType_cpam","discount":"discount_cpam"},)"
            R"("ems":{"select":"logistics_ems","type":"freightType_ems","discount":"discount_ems"},)"
            R"("sgp":{"select":"logistics_sgp","type":"freightType_sgp"}})"));
        // Default freight used when an empty value is written: writeWorkTemplate with "{}" posts
        // cpam, all_free, discount 0.
        session->fieldDefs.set(QStringLiteral("ship"), Dict{{QStringLiteral("z"), QStringLiteral(R"({"cpam":{"type":"all_free","discount":0}})")}});
        session->curAccount = account();
        session->curPassword = QString(sandbox::demoSellerPassword);
        // A timestamp plus the test function name gives every test fresh database files inside the
        // shared directory.
        const QString name = QString::number(QDateTime::currentMSecsSinceEpoch()) + QString::fromLatin1(QTest::currentTestFunction());
        QVERIFY(session->dataConn.open(dir.filePath(name + QStringLiteral("d.jpg")), QStringLiteral("pw"), Database::OpenMode::Create));
        QVERIFY(session->prodConn.open(dir.filePath(name + QStringLiteral("p.jpg")), QStringLiteral("pw"), Database::OpenMode::Create));
        // The same script with the %1 slot left empty.
        QVERIFY(session->dataConn.execScript(valtxt.arg(QString())));
        QVERIFY(session->prodConn.execScript(valtxt.arg(QStringLiteral(", other text"))));
        // The browser is built on the session's network object, so it shares that object with the
        // session's own requests.
        browser = std::make_unique<test::ScriptedBrowser>(session->network);
        session->browser = browser.get();
        // The interaction member persists across tests, so its messages are cleared here.
        interaction.shown.clear();
        grid.refreshed = 0;
    }

    // A single command logs in, fills units into dataConn and groups and templates into prodConn,
    // shows one done message and refreshes the grid once.
    void commandRefreshesTheThreeLists() {
        auto cx = context();
        QVERIFY(updateFreightAndGroups(cx, fast));
        QCOMPARE(interaction.shown, QStringList{QString::fromUtf16(updateDoneText)});
        QCOMPARE(progress.title, QString::fromUtf16(downloadingText));
        QCOMPARE(grid.refreshed, 1);
        QCOMPARE(rows(session->dataConn, QStringLiteral("unit")),
                 (QStringList{QStringLiteral("100000015=件/个 (piece/pieces)"), QStringLiteral("100000013=双 (pair/pairs)"),
                              QStringLiteral("100000003=箱 (box/boxes)"), QStringLiteral("100000017=套 (set/sets)")}));
        // Entities decoded, backslashes gone.
        QCOMPARE(rows(session->prodConn, QStringLiteral("group1")),
                 (QStringList{QStringLiteral("211=Men's & Boys"), QStringLiteral("212=Summer dresses")}));
        // The back office's templates come first and the own-freight row "-1" last.
        QCOMPARE(rows(session->prodConn, QStringLiteral("shiptemp")),
                 (QStringList{QStringLiteral("1001=Free shipping"), QStringLiteral("1002=EMS only"),
                              QStringLiteral("-1=原始运费设置")}));
    }

    // With an empty group list the refresh still succeeds, and the "-1" row still ends the
    // template list.
    void noGroupsStillEndsWithOwnFreight() {
        box.setProductGroups(account(), {});
        auto cx = context();
        QVERIFY(ensureLogin(cx, fast));
        QVERIFY(refreshGroupsAndTemplates(*session));
        QCOMPARE(rows(session->prodConn, QStringLiteral("group1")), QStringList());
        QCOMPARE(rows(session->prodConn, QStringLiteral("shiptemp")).last(), QStringLiteral("-1=原始运费设置"));
    }

    // Takes a snapshot after a good refresh, then checks that both failure kinds return false and
    // leave the rows exactly as they were.
    void unreadablePageChangesNothing() {
        auto cx = context();
        QVERIFY(updateFreightAndGroups(cx, fast));
        const QStringList units = rows(session->dataConn, QStringLiteral("unit"));
        const QStringList templates = rows(session->prodConn, QStringLiteral("shiptemp"));
        // Empty answers, then a signed-out back office (its sign-in page).
        box.scriptEmptyAnswers(QStringLiteral("/wsproduct/post_wholesale_product.htm"), 8);
        QVERIFY(!refreshUnits(*session));
        QVERIFY(!refreshGroupsAndTemplates(*session));
        // Once signed out, the back office answers with its sign-in page instead of the data
        // pages.
        box.signOutEverybody();
        QVERIFY(!refreshUnits(*session));
        QVERIFY(!refreshGroupsAndTemplates(*session));
        QCOMPARE(rows(session->dataConn, QStringLiteral("unit")), units);
        QCOMPARE(rows(session->prodConn, QStringLiteral("shiptemp")), templates);
    }

    // The account "test" is refused before any back-office request is made.
    void commandRefusesTheTestAccount() {
        session->curAccount = QStringLiteral("test");
        auto cx = context();
        QVERIFY(!updateFreightAndGroups(cx, fast));
        QCOMPARE(interaction.shown, QStringList{QString::fromUtf16(testAccountRefusal)});
        QVERIFY(box.backOfficeRequests().isEmpty());
    }

    // A failed login ends the command before the product page is ever requested.
    void failedLoginStopsTheCommand() {
        session->curPassword = QStringLiteral("wrong");
        auto cx = context();
        QVERIFY(!updateFreightAndGroups(cx, fast));
        QCOMPARE(interaction.shown, QStringList{QString::fromUtf16(loginFailedText)});
        QCOMPARE(box.requestCount(QStringLiteral("/wsproduct/post_wholesale_product.htm")), 0);
    }

    // No work template exists at first. Clearing the records means posted() finds only the create
    // request.
    void workTemplateIsCreatedThenSaved() {
        auto cx = context();
        QVERIFY(ensureLogin(cx, fast));
        QVERIFY(findWorkTemplate(*session).isEmpty());
        box.clearRecords();
        // An unknown carrier (dhl) is left out.
        const QString id = writeWorkTemplate(
            *session, QStringLiteral(R"({"ems":{"type":"all_standard","discount":45},"dhl":{"type":"all_free","discount":0}})"),
            QString());
        QVERIFY(!id.isEmpty());
        QCOMPARE(findWorkTemplate(*session), id);
        QCOMPARE(box.freightTemplates(account()).last(), (QPair<QString, QString>{id, QString(workTemplateName)}));
        // Returns the first POST recorded, or an empty RecordedRequest when there is none, so a
        // missing post fails the comparisons instead of crashing.
        auto posted = [&] {
            for (const auto& r : box.backOfficeRequests())
                if (r.method == "POST") return r;
            return sandbox::RecordedRequest();
        };
        // The fixed dic fields are followed by the select, type and discount fields of each known
        // carrier. The select field holds the carrier key in upper case: ems becomes EMS.
        QCOMPARE(posted().body,
                 QByteArray("action=freight_template_action&_fmw.f._0.n=tempshiptemp&_fmw.f._0.i=&_csrf_token_=&"
                            "event_submit_do_create=save&logistics_ems=EMS&freightType_ems=all_standard&discount_ems=45"));

        // Saving the known template: its id in the address and the form; an
        // empty value writes the field's default.
        box.clearRecords();
        // Updating with a known id returns that id. The id goes into both the address and
        // _fmw.f._0.i.
        QCOMPARE(writeWorkTemplate(*session, QStringLiteral("{}"), id), id);
        QCOMPARE(posted().target, "/wsproduct/freight/save_freight_template.htm?templateId=" + id.toLatin1());
        QCOMPARE(posted().body,
                 "action=freight_template_action&_fmw.f._0.n=tempshiptemp&_fmw.f._0.i=" + id.toLatin1() +
                     "&_csrf_token_=&event_submit_do_update=save&logistics_cpam=CPAM&freightType_cpam=all_free&"
                     "discount_cpam=0");
        // Two templates were already there and one was created; the update added no new one.
        QCOMPARE(box.freightTemplates(account()).size(), 3);
    }

    // Each freight/template element becomes one carrier keyed by its trimmed, lower-cased lg. afs
    // Y gives all_free with discount 0 even when asd is 30, and ass Y gives all_standard with asd
    // as the discount. Broken XML or another root element gives a null string, while an empty list
    // gives "{}".
    void freightXml_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("freight");
        QTest::newRow("free and discounted")
            << QStringLiteral("<list><freight><template><afs>Y</afs><ass>N</ass><asd>30</asd><lg>CPAM</lg></template></freight>"
                              "<freight><template><afs>N</afs><ass> Y </ass><asd>45</asd><lg> EMS </lg></template></freight></list>")
            << QStringLiteral(R"({"cpam":{"type":"all_free","discount":0},"ems":{"type":"all_standard","discount":45}})");
        QTest::newRow("empty list") << QStringLiteral("<list></list>") << QStringLiteral("{}");
        QTest::newRow("not xml") << QStringLiteral("<list><freight>") << QString();
        QTest::newRow("other root") << QStringLiteral("<html></html>") << QString();
    }
    void freightXml() {
        QFETCH(QString, xml);
        QFETCH(QString, freight);
        QCOMPARE(freightFromXml(xml), freight);
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestFreight)
#include "tst_freight.moc"
