/*
 * Tests isInstalledTemplate and layOutUserProgramFolder against a template folder built inside a
 * temporary directory. init rebuilds the template before each test with a read-only database, a
 * marker file and config, skin and web folders. The tests then lay out user folders beside it and
 * check four things: which files are copied, which folders become symbolic links to the template,
 * that permissions allow the owner only, and that later runs keep what the user changed. dir_
 * lives as long as the test object, so user folders from earlier tests remain next to the
 * template.
 */
#include "startup/installlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

// Creates any missing parent folders, then replaces the file's contents.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns an empty array when the file cannot be read.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// An installed program's template (read-only, as the package leaves it) and
// the user's own program folder laid out from it.
class TestInstallLayout : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString template_;

private Q_SLOTS:
    void init() {
        template_ = dir_.path() + QStringLiteral("/usr-lib-velmora");
        // The template is removed first because dir_ outlives each test and may still hold an
        // earlier copy.
        QDir(template_).removeRecursively();
        writeFile(template_ + QStringLiteral("/data/sys.jpg"), "accounts");
        writeFile(template_ + QStringLiteral("/data/test/prod.jpg"), "products");
        writeFile(template_ + QStringLiteral("/image/test/1.jpg"), "picture");
        writeFile(template_ + QStringLiteral("/config/fields.json"), "{}");
        writeFile(template_ + QStringLiteral("/skin/velmora.qss"), "QWidget{}");
        writeFile(template_ + QStringLiteral("/web/window.html"), "<html>");
        writeFile(template_ + u'/' + installedTemplateMarker, "installed");
        // Makes the template database read-only, so the later isWritable check shows that the
        // user's copy gets its own permissions.
        QFile::setPermissions(template_ + QStringLiteral("/data/sys.jpg"), QFile::ReadOwner | QFile::ReadOther);
    }

    void recognisesTheTemplate() {
        QVERIFY(isInstalledTemplate(template_));
        // The temporary root has no marker file, so it is not taken for a template.
        QVERIFY(!isInstalledTemplate(dir_.path()));
    }

    void firstStartLaysTheFolderOut() {
        const QString user = dir_.path() + QStringLiteral("/home/.local/share/velmora");
        QString error;
        QVERIFY(layOutUserProgramFolder(template_, user, &error));
        QCOMPARE(readFile(user + QStringLiteral("/data/sys.jpg")), QByteArray("accounts"));
        QCOMPARE(readFile(user + QStringLiteral("/data/test/prod.jpg")), QByteArray("products"));
        QCOMPARE(readFile(user + QStringLiteral("/image/test/1.jpg")), QByteArray("picture"));
        // The databases are the user's own and must be writable.
        QVERIFY(QFileInfo(user + QStringLiteral("/data/sys.jpg")).isWritable());
        // The database is a real copy, not a link into the template.
        QVERIFY(!QFileInfo(user + QStringLiteral("/data/sys.jpg")).isSymLink());
        // What a package upgrade renews is reached through links.
        for (const QString& folder : {QStringLiteral("config"), QStringLiteral("skin"), QStringLiteral("web")}) {
            const QFileInfo link(user + u'/' + folder);
            QVERIFY2(link.isSymLink(), qPrintable(folder));
            // Each link points at the template's own folder, so files renewed in the template show
            // through in the user's folder.
            QCOMPARE(link.symLinkTarget(), template_ + u'/' + folder);
        }
        QCOMPARE(readFile(user + QStringLiteral("/web/window.html")), QByteArray("<html>"));
    }

    // The folder and the databases are the user's alone, on the first start
    // and on a later start of a folder laid out more openly before.
    void theFolderIsTheUsersAlone_data() {
        QTest::addColumn<bool>("laidOutBefore");
        QTest::newRow("first start") << false;
        QTest::newRow("laid out before") << true;
    }
    void theFolderIsTheUsersAlone() {
        QFETCH(bool, laidOutBefore);
        const QString user = dir_.path() + QStringLiteral("/alone");
        QDir(user).removeRecursively();
        // These are open permissions: group and others can read the files and enter the folders.
        const QFileDevice::Permissions open =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFileDevice::Permissions openFolder =
            open | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        // Lays out a user folder earlier with open permissions, so the call has to narrow
        // permissions on an existing folder as well.
        if (laidOutBefore) {
            writeFile(user + QStringLiteral("/data/sys.jpg"), "accounts");
            writeFile(user + QStringLiteral("/data/test/prod.jpg"), "products");
            const QStringList folders{user, user + QStringLiteral("/data"),
                                      user + QStringLiteral("/data/test")};
            for (const QString& folder : folders)
                QVERIFY(QFile::setPermissions(folder, openFolder));
            QVERIFY(QFile::setPermissions(user + QStringLiteral("/data/sys.jpg"), open));
            QVERIFY(QFile::setPermissions(user + QStringLiteral("/data/test/prod.jpg"), open));
        }
        QVERIFY(layOutUserProgramFolder(template_, user, nullptr));
        // Keeps only the nine owner, group and other bits, because Qt's permissions also carry
        // user bits that depend on who runs the test.
        const auto mode = [](const QString& path) {
            return QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        };
        const QFileDevice::Permissions folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFileDevice::Permissions file = QFile::ReadOwner | QFile::WriteOwner;
        QCOMPARE(mode(user), folder);
        QCOMPARE(mode(user + QStringLiteral("/data")), folder);
        QCOMPARE(mode(user + QStringLiteral("/data/test")), folder);
        // The picture is checked only on a first start, because the earlier folder has no images
        // and later runs do not copy any in.
        if (!laidOutBefore) QCOMPARE(mode(user + QStringLiteral("/image/test/1.jpg")), file);
        QCOMPARE(mode(user + QStringLiteral("/data/sys.jpg")), file);
        QCOMPARE(mode(user + QStringLiteral("/data/test/prod.jpg")), file);
        QCOMPARE(readFile(user + QStringLiteral("/data/sys.jpg")), QByteArray("accounts"));
    }

    void laterStartsKeepTheUsersData() {
        const QString user = dir_.path() + QStringLiteral("/keep");
        QVERIFY(layOutUserProgramFolder(template_, user, nullptr));
        // Changes the database, deletes a picture and removes the web link, so that the second run
        // can be checked against each case.
        writeFile(user + QStringLiteral("/data/sys.jpg"), "the user's accounts");
        QFile::remove(user + QStringLiteral("/image/test/1.jpg"));
        QFile::remove(user + QStringLiteral("/web"));
        QVERIFY(layOutUserProgramFolder(template_, user, nullptr));
        QCOMPARE(readFile(user + QStringLiteral("/data/sys.jpg")), QByteArray("the user's accounts"));
        // A picture the user deleted stays deleted; a lost link comes back.
        QVERIFY(!QFileInfo::exists(user + QStringLiteral("/image/test/1.jpg")));
        QVERIFY(QFileInfo(user + QStringLiteral("/web")).isSymLink());
    }

    void anUnwritablePlaceIsNamed() {
        const QString blocked = dir_.path() + QStringLiteral("/blocked");
        // A plain file stands where the parent folder must go, so layout fails and the error has
        // to begin with that path.
        writeFile(blocked, "a file where the folder should be");
        QString error;
        QVERIFY(!layOutUserProgramFolder(template_, blocked + QStringLiteral("/velmora"), &error));
        QVERIFY2(error.startsWith(blocked), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestInstallLayout)
#include "tst_installlayout.moc"
