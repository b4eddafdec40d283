/*
 * Tests selectAccount against the accounts table of a staged database. initTestCase copies the
 * staged program folder into a temporary directory and opens its sys database with the password
 * from Settings. Each data row then empties the acc table, writes its own rows and compares the
 * returned account, password and firstRun flag. All rows share the one open database, so the table
 * is cleared at the start of every run.
 */
#include "startup/accountselection.h"
#include "startup/settings.h"
#include "storage/files.h"
#include "storage/recordrow.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

// One row of the accounts table: name, password, default, deleted.
struct AccountRow {
    QString acc;
    QString pwd; // "<null>" for a null column
    bool isdefault = false;
    bool isdelete = false;
};
Q_DECLARE_METATYPE(QList<AccountRow>)

class TestAccountSelection : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    Database sys_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(test::copyStagedData(dir_.path()), "the staged program folder is missing");
        QVERIFY(openDatabase(sys_, dir_.filePath(QStringLiteral("data/sys.jpg")),
                             Settings().value(Settings::databasePassword)));
    }

    // The cases in this table show that when no usable account exists, the choice falls back to
    // "test" with no password and firstRun true. A marked default is preferred over row order. A
    // deleted row is never chosen, even when it is the default.
    void selectsTheAccount_data() {
        QTest::addColumn<QList<AccountRow>>("rows");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("firstRun");
        const auto row = [](const char* acc, const char* pwd, bool isdefault = false, bool isdelete = false) {
            return AccountRow{QString::fromUtf8(acc), QString::fromUtf8(pwd), isdefault, isdelete};
        };
        QTest::newRow("no accounts") << QList<AccountRow>{} << QStringLiteral("test") << QString() << true;
        QTest::newRow("only test") << QList<AccountRow>{row("test", "")} << QStringLiteral("test")
                                   << QString() << true;
        // Stored password " secret " comes back as "secret", so the chosen password is trimmed.
        QTest::newRow("one account, not default")
            << QList<AccountRow>{row("shop@mail.com", " secret ")} << QStringLiteral("shop@mail.com")
            << QStringLiteral("secret") << false;
        QTest::newRow("default wins over the first row")
            << QList<AccountRow>{row("first", "p1"), row("chosen", "p2", true)} << QStringLiteral("chosen")
            << QStringLiteral("p2") << false;
        QTest::newRow("default test account")
            << QList<AccountRow>{row("test", "", true)} << QStringLiteral("test") << QString() << false;
        // A "test" row alongside another account still gives "test" but with firstRun false;
        // firstRun is true here only when "test" stands alone without the default flag.
        QTest::newRow("two accounts, one of them test")
            << QList<AccountRow>{row("test", ""), row("seller", "pw")} << QStringLiteral("test") << QString()
            << false;
        QTest::newRow("deleted default is ignored")
            << QList<AccountRow>{row("gone", "x", true, true), row("seller", "pw")}
            << QStringLiteral("seller") << QStringLiteral("pw") << false;
        QTest::newRow("only deleted accounts") << QList<AccountRow>{row("gone", "x", false, true)}
                                               << QStringLiteral("test") << QString() << true;
        QTest::newRow("null password")
            << QList<AccountRow>{row("seller", "<null>")} << QStringLiteral("seller") << QString() << false;
    }
    void selectsTheAccount() {
        QFETCH(QList<AccountRow>, rows);
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, firstRun);
        // Rows written by an earlier data row would otherwise stay in the table and change the
        // choice.
        QVERIFY(sys_.exec(QStringLiteral("delete from acc")));
        for (const AccountRow& r : rows) {
            RecordRow row(sys_, QStringLiteral("acc"));
            row.set(QStringLiteral("acc"), r.acc);
            // The column is left unset for the "<null>" marker; the expected password for that
            // case is an empty QString.
            if (r.pwd != QLatin1StringView("<null>")) row.set(QStringLiteral("pwd"), r.pwd);
            row.set(QStringLiteral("isdefault"), r.isdefault ? QStringLiteral("1") : QStringLiteral("0"));
            row.set(QStringLiteral("isdelete"), r.isdelete ? QStringLiteral("1") : QStringLiteral("0"));
            QVERIFY(row.write());
        }
        const AccountChoice choice = selectAccount(sys_);
        QCOMPARE(choice.account, account);
        QCOMPARE(choice.password, password);
        QCOMPARE(choice.firstRun, firstRun);
    }
};

QTEST_GUILESS_MAIN(TestAccountSelection)
#include "tst_accountselection.moc"
