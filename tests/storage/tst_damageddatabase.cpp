#include "startup/session.h"
#include "startup/settings.h"
#include "startup/connections.h"
#include "storage/database.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "support/stagecopy.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace velmora;

namespace {

// Page size the program's cipher settings give every file.
constexpr qint64 pageSize = 1024;

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// Overwrites bytes at offset with random ones (a fixed seed, so that every
// run damages alike).
bool scribble(const QString& path, qint64 offset, qint64 count) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || offset + count > file.size()) return false;
    QRandomGenerator random(17);
    QByteArray noise(count, Qt::Uninitialized);
    for (char& c : noise)
        c = char(random.bounded(256));
    return file.seek(offset) && file.write(noise) == count;
}

enum class Damage { EmptyFile, LastPage, PageFive, WrongKey };

// Damages the file in place; the wrong key leaves it alone.
bool damage(const QString& path, Damage kind) {
    switch (kind) {
    case Damage::EmptyFile:
        return QFile(path).resize(0);
    case Damage::LastPage: {
        const qint64 size = QFile(path).size();
        return scribble(path, size - pageSize, pageSize);
    }
    case Damage::PageFive:
        return scribble(path, 4 * pageSize + 100, 64);
    case Damage::WrongKey:
        return true;
    }
    return false;
}

// Leaves a third of the file as free pages, enough for compaction at close
// to take it up.
bool addFreeSpace(const QString& path, const QString& password) {
    Database db;
    return openDatabase(db, path, password) && db.exec(QStringLiteral("create table filler (x)")) &&
           db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                                  "insert into filler select zeroblob(4000) from n")) &&
           db.exec(QStringLiteral("drop table filler"));
}

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QString& home, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), home);
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("VELMORA_STAGE") + QStringLiteral("/velmora-cli"), arguments);
    CliRun result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Damage)

// Damaged database files are told as damaged, named, and left as they are:
// never an empty success, never replaced, never compacted.
class TestDamagedDatabase : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    const QString password_ = Settings().value(Settings::databasePassword);

    QString home() const { return dir_->path(); }
    QString productFile() const { return dir_->filePath(QStringLiteral("data/test/product.jpg")); }

    void damageData() {
        QTest::addColumn<Damage>("kind");
        QTest::newRow("0-byte file") << Damage::EmptyFile;
        QTest::newRow("random bytes on the last page") << Damage::LastPage;
        QTest::newRow("64 random bytes on page 5") << Damage::PageFive;
        QTest::newRow("wrong key") << Damage::WrongKey;
    }

    QString keyFor(Damage kind) const {
        return kind == Damage::WrongKey ? QStringLiteral("not-the-password") : password_;
    }

private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY2(test::copyStagedData(home()), "the staged program folder is missing");
        QVERIFY(test::copyStagedFolders(home(), {QStringLiteral("config")}));
        QVERIFY(QFile(productFile()).size() > 6 * pageSize);
    }
    void cleanup() { dir_.reset(); }

    // Opening, reading every product or checking the whole file: one of them
    // fails and says so; none reports the products as fine.
    void damageIsNoticed_data() { damageData(); }
    void damageIsNoticed() {
        QFETCH(Damage, kind);
        QVERIFY(damage(productFile(), kind));
        Database db;
        if (!openDatabase(db, productFile(), keyFor(kind))) {
            QVERIFY(db.lastErrorIsDamage());
            QVERIFY(!db.lastError().isEmpty());
            return;
        }
        const RecordSet all = db.query(QStringLiteral("select * from prod"));
        const bool read = all.isValid();
        QCOMPARE(db.lastError().isEmpty(), read);
        QCOMPARE(db.checkIntegrity(), Database::Integrity::Damaged);
        QVERIFY(!db.lastError().isEmpty());
    }

    void openMessages_data() {
        QTest::addColumn<Damage>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("0-byte file") << Damage::EmptyFile << QStringLiteral("the database file is empty (damaged)");
        QTest::newRow("wrong key") << Damage::WrongKey
                                   << QStringLiteral("wrong database password, or the file is damaged");
    }
    void openMessages() {
        QFETCH(Damage, kind);
        QFETCH(QString, message);
        QVERIFY(damage(productFile(), kind));
        Database db;
        QVERIFY(!openDatabase(db, productFile(), keyFor(kind)));
        QCOMPARE(db.lastError(), message);
        // Never taken for a new, empty database.
        if (kind == Damage::EmptyFile) QCOMPARE(QFile(productFile()).size(), 0);
    }

    void compactionKeepsADamagedFile_data() { damageData(); }
    void compactionKeepsADamagedFile() {
        QFETCH(Damage, kind);
        QVERIFY(damage(productFile(), kind));
        const QByteArray before = fileBytes(productFile());
        QString why;
        QVERIFY(!compactDatabase(productFile(), dir_->filePath(QStringLiteral("data/test/product1.jpg")),
                                 keyFor(kind), &why));
        QVERIFY(!why.isEmpty());
        QCOMPARE(fileBytes(productFile()), before);
    }

    // At close every file is compacted but the damaged one, which is named.
    void compactionAtCloseNamesTheDamagedFile() {
        QVERIFY(addFreeSpace(productFile(), password_));
        QVERIFY(damage(productFile(), Damage::PageFive));
        const QByteArray before = fileBytes(productFile());
        Session session(home());
        session.curAccount = QStringLiteral("test");
        QStringList damaged;
        QCOMPARE(compactDatabases(session, &damaged), 3);
        QCOMPARE(damaged.size(), 1);
        QVERIFY2(damaged.at(0).startsWith(QStringLiteral("data/test/product.jpg: ")), qPrintable(damaged.at(0)));
        QCOMPARE(fileBytes(productFile()), before);
    }

    // A busy file is not damaged: it is skipped without being named.
    void busyFileIsNotCalledDamaged() {
        Database holder;
        QVERIFY(openDatabase(holder, productFile(), password_));
        QVERIFY(holder.exec(QStringLiteral("begin exclusive")));
        QString why;
        QVERIFY(!compactDatabase(productFile(), dir_->filePath(QStringLiteral("data/test/product1.jpg")),
                                 password_, &why));
        QCOMPARE(why, QString());
        QVERIFY(holder.rollback());
    }

    void cliFailsNamingTheFile_data() {
        QTest::addColumn<Damage>("kind");
        QTest::newRow("0-byte file") << Damage::EmptyFile;
        QTest::newRow("random bytes on the last page") << Damage::LastPage;
    }
    void cliFailsNamingTheFile() {
        QFETCH(Damage, kind);
        QVERIFY(damage(productFile(), kind));
        const CliRun run = runCli(home(), {QStringLiteral("products"), QStringLiteral("test")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(productFile()), qPrintable(run.err));
        QVERIFY(!run.out.contains(QStringLiteral("products, page")));
        QCOMPARE(QFile(productFile()).size() == 0, kind == Damage::EmptyFile);
    }

    // The accounts table unreadable (a damaged page under it, or another
    // database file of the program copied over the accounts file): every
    // command that chooses an account fails naming the file, and none falls
    // back to the sample account, whose products stay as they were.
    void damagedAccountsFile_data() {
        QTest::addColumn<QString>("copiedOver"); // empty: the table's own page damaged
        QTest::newRow("damaged page") << QString();
        QTest::newRow("picture file copied over it") << QStringLiteral("data/test/pic.jpg");
    }
    void damagedAccountsFile() {
        QFETCH(QString, copiedOver);
        const QString accounts = dir_->filePath(QStringLiteral("data/sys.jpg"));
        if (copiedOver.isEmpty()) {
            qint64 root = 0;
            {
                Database db;
                QVERIFY(openDatabase(db, accounts, password_));
                root = db.query(QStringLiteral("select rootpage from sqlite_master where name='acc'"))
                           .number(QStringLiteral("rootpage"));
            }
            QVERIFY(root > 1);
            QVERIFY(scribble(accounts, (root - 1) * pageSize + 100, 64));
        } else {
            QVERIFY(QFile::remove(accounts));
            QVERIFY(QFile::copy(dir_->filePath(copiedOver), accounts));
        }
        const QByteArray sample = fileBytes(productFile());
        const QList<QStringList> commands{
            {QStringLiteral("accounts")},
            {QStringLiteral("products")},
            {QStringLiteral("--no"), QStringLiteral("batch"), QStringLiteral("pri"), QStringLiteral("multiply"),
             QStringLiteral("1.1"), QStringLiteral("--all")},
            {QStringLiteral("--account"), QStringLiteral("seller@shop.com"), QStringLiteral("products")}};
        for (const QStringList& arguments : commands) {
            const CliRun run = runCli(home(), arguments);
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(QStringLiteral("velmora-cli: 数据文件已损坏：") + accounts + QStringLiteral("（")),
                     qPrintable(arguments.join(u' ') + QStringLiteral(": ") + run.err));
            QCOMPARE(run.out, QString());
        }
        QCOMPARE(fileBytes(productFile()), sample);
    }

    // A page number far past the end lists no rows (it once wrapped round
    // into an earlier page).
    void pageFarPastTheEndIsEmpty() {
        Database db;
        QVERIFY(openDatabase(db, productFile(), password_));
        for (const qint64 page : {qint64(2), qint64(307445734561825862), std::numeric_limits<qint64>::max()}) {
            const RecordSet rs = productPage(db, ProductFilter(), page);
            QVERIFY(rs.isValid());
            QCOMPARE(rs.count(), 0);
        }
    }

    // A full disk: the save fails with the engine's message, nothing stored
    // is lost, and saving works again once there is room.
    void fullDiskLosesNothing() {
        Database db;
        QVERIFY(openDatabase(db, productFile(), password_));
        const qint64 pages = db.query(QStringLiteral("pragma page_count")).number(QStringLiteral("page_count"));
        QVERIFY(db.exec(QStringLiteral("pragma max_page_count = ") + QString::number(pages)));
        const QString bigDescription(200000, u'x');
        QVERIFY(!db.exec(QStringLiteral("insert into prod (name1, des) values (?, ?)"),
                         {QStringLiteral("big"), bigDescription}));
        QCOMPARE(db.lastError(), QStringLiteral("database or disk is full"));
        QCOMPARE(countProducts(db, ProductFilter()), 5);
        QVERIFY(db.exec(QStringLiteral("pragma max_page_count = 1073741823")));
        QVERIFY(db.exec(QStringLiteral("insert into prod (name1, des) values (?, ?)"),
                        {QStringLiteral("big"), bigDescription}));
        QCOMPARE(countProducts(db, ProductFilter()), 6);
        QCOMPARE(db.checkIntegrity(), Database::Integrity::Sound);
    }
};

QTEST_GUILESS_MAIN(TestDamagedDatabase)
#include "tst_damageddatabase.moc"
