/*
 * Tests readOptionList and loadOptionLists with one session opened once in initTestCase. QTest
 * runs the slots in the order they are declared, so options added in laterDuplicateWins and the
 * switch to shop2 carry over in that order. Options are rows of the valtxt table with a key, a
 * value, a text and a language. The rows here show a u of 1 reading the account's product file.
 */
#include "startup/optionlists.h"
#include "startup/session.h"
#include "startup/connections.h"
#include "storage/recordrow.h"
#include "storage/records.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

class TestOptionLists : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<Session> session_;

    // Sets a to the list name and adds u only when it is set, so an unset u leaves that key out
    // entirely.
    static Dict definition(const QString& a, const Value& u) {
        Dict d{{QStringLiteral("a"), a}};
        if (!u.isUnset()) d.set(QStringLiteral("u"), u);
        return d;
    }
    static Dict options(std::initializer_list<std::pair<QString, Value>> pairs) { return Dict(pairs); }

    // Writes one valtxt row with language "0"; both writeRecord and the row's own write must
    // succeed.
    void addOption(Database& db, const QString& key, const QString& val, const QString& txt) {
        RecordRow row(db, QStringLiteral("valtxt"));
        QVERIFY(writeRecord(row, Dict{{QStringLiteral("txt"), txt},
                                      {QStringLiteral("lang"), QStringLiteral("0")},
                                      {QStringLiteral("val"), val},
                                      {QStringLiteral("key"), key}}));
        QVERIFY(row.write());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(test::copyStagedData(dir_.path()), "the staged program folder is missing");
        session_ = std::make_unique<Session>(dir_.path());
        QVERIFY(openConnections(*session_));
    }

    void readsOneList() {
        Dict withBoth = definition(QStringLiteral("shiptemp"), 1);
        // A definition that carries its own bb list gets that list back, so the shiptemp entries
        // in the file, "-1" among them, are not read.
        withBoth.set(QStringLiteral("bb"), options({{QStringLiteral("a"), QStringLiteral("Own A")}}));
        QCOMPARE(readOptionList(*session_, withBoth),
                 options({{QStringLiteral("a"), QStringLiteral("Own A")}}));

        const Dict groups = readOptionList(*session_, definition(QStringLiteral("group1"), 1));
        QCOMPARE(groups.count(), 5);
        QCOMPARE(groups.text(QStringLiteral("250001003")), QStringLiteral("Jewelry"));
        const Dict templates =
            readOptionList(*session_, definition(QStringLiteral("shiptemp"), QStringLiteral("1")));
        // The "-1" entry comes after every other template.
        QCOMPARE(templates.keys().back(), QStringLiteral("-1"));
        QCOMPARE(templates.text(QStringLiteral("-1")), QStringLiteral("原始运费设置"));

        const Dict units = readOptionList(*session_, definition(QStringLiteral("unit"), 2));
        QCOMPARE(units.keyAt(0), QStringLiteral("100000015"));
        QCOMPARE(units.text(QStringLiteral("100000015")), QStringLiteral("piece/pieces"));
        // The shared file has no account lists and the other way round.
        QVERIFY(readOptionList(*session_, definition(QStringLiteral("group1"), 2)).isEmpty());
        QVERIFY(readOptionList(*session_, definition(QStringLiteral("unit"), 3)).isEmpty());
        // A definition whose u is unset reads no list.
        QVERIFY(readOptionList(*session_, definition(QStringLiteral("unit"), Value())).isEmpty());
    }

    void laterDuplicateWins() {
        // The value " 1 " and the value "1" end up as the same key. The later text "again"
        // replaces "first" while the key keeps its first place, before "2".
        addOption(session_->prodConn, QStringLiteral("dup"), QStringLiteral(" 1 "),
                  QStringLiteral(" first "));
        addOption(session_->prodConn, QStringLiteral("dup"), QStringLiteral("2"), QStringLiteral("second"));
        addOption(session_->prodConn, QStringLiteral("dup"), QStringLiteral("1"), QStringLiteral("again"));
        const Dict list = readOptionList(*session_, definition(QStringLiteral("dup"), 1));
        QCOMPARE(list, options({{QStringLiteral("1"), QStringLiteral("again")},
                                {QStringLiteral("2"), QStringLiteral("second")}}));
    }

    void cacheFollowsTheAccount() {
        // avail brings its own bb list, and name1 has no u.
        Dict withBb = definition(QStringLiteral("avail"), Value());
        withBb.set(QStringLiteral("bb"), options({{QStringLiteral("14"), QStringLiteral("14天")}}));
        session_->fieldDefs = Dict{{QStringLiteral("unit"), definition(QStringLiteral("unit"), 2)},
                                   {QStringLiteral("avail"), withBb},
                                   {QStringLiteral("group1"), definition(QStringLiteral("group1"), 1)},
                                   {QStringLiteral("name1"), definition(QStringLiteral("name1"), Value())}};
        Dict cache = loadOptionLists(*session_);
        // The cache holds only the fields whose lists come from the files, in their fieldDefs
        // order; avail and name1 are left out.
        QCOMPARE(cache.keys(), (std::vector<QString>{QStringLiteral("unit"), QStringLiteral("group1")}));
        QCOMPARE(cache.value(QStringLiteral("group1")).toDict().count(), 5);
        const Dict units = cache.value(QStringLiteral("unit")).toDict();

        // After the switch, group1 is read from shop2's product file, while unit still comes from
        // the shared file and stays unchanged.
        QVERIFY(createAccountFiles(*session_, QStringLiteral("shop2")));
        QVERIFY(switchAccount(*session_, QStringLiteral("shop2")));
        addOption(session_->prodConn, QStringLiteral("group1"), QStringLiteral("7"),
                  QStringLiteral("Shop two group"));
        cache = loadOptionLists(*session_);
        QCOMPARE(cache.value(QStringLiteral("group1")).toDict(),
                 options({{QStringLiteral("7"), QStringLiteral("Shop two group")}}));
        QCOMPARE(cache.value(QStringLiteral("unit")).toDict(), units);
    }
};

QTEST_GUILESS_MAIN(TestOptionLists)
#include "tst_optionlists.moc"
