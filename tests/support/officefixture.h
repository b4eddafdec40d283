#pragma once

#include "productlist/productlist.h"
#include "sandbox/sandbox.h"
#include "startup/configuration.h"
#include "startup/connections.h"
#include "startup/session.h"
#include "storage/files.h"
#include "support/scriptedbrowser.h"
#include "support/scriptedinteraction.h"
#include "support/stagecopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace velmora::test {

// A program folder copied from the stage whose seller account (the
// sandbox's demo seller) holds the five sample products with their
// pictures, an in-process sandbox whose back office knows the folder's
// categories, and a session of the seller with the configuration of config/
// loaded and a scripted browser for the login.
struct OfficeFixture {
    QTemporaryDir home;
    sandbox::Sandbox sandbox;
    std::unique_ptr<Session> session;
    std::unique_ptr<ScriptedBrowser> browser;
    ScriptedInteraction interaction;
    RecordingProgress progress;
    NoGrid grid;

    static QString seller() { return QString(sandbox::demoSellerAccount); }
    static QString staff() { return QString(sandbox::demoStaffAccount); }

    // The id of the session account's product whose title starts so; 0 when none.
    qint64 idOf(const QString& titleStart) const {
        RecordSet rs = session->prodConn.query(QStringLiteral("select id from prod where name1 like ?"),
                                               {QString(titleStart + u'%')});
        return rs.count() ? rs.number(QStringLiteral("id")) : 0;
    }

    bool setUp() {
        if (!home.isValid() || !copyProgramFolder(home.path()) || !sandbox.start()) return false;
        if (!sandbox.configureProgramFolder(home.path()) || !sandbox.adoptCategoryTree(home.path()))
            return false;
        // The sample products become the seller's.
        const QString from = home.path() + QStringLiteral("/data/test/");
        const QString to = home.path() + QStringLiteral("/data/") + seller() + u'/';
        for (const QString& file : {QStringLiteral("product.jpg"), QStringLiteral("pic.jpg")}) {
            QFile::remove(to + file);
            if (!QFile::copy(from + file, to + file)) return false;
        }
        const QDir pictures(home.path() + QStringLiteral("/image/test"));
        const QString pictureTarget = home.path() + QStringLiteral("/image/") + seller() + u'/';
        QDir().mkpath(pictureTarget);
        for (const QString& name : pictures.entryList(QDir::Files)) {
            if (!QFile::copy(pictures.filePath(name), pictureTarget + name)) return false;
        }
        return openAs(seller());
    }

    // A fresh session of the account (the seller or the store's staff).
    bool openAs(const QString& account) {
        browser.reset();
        session = std::make_unique<Session>(home.path());
        for (const auto& [key, value] : sandbox.settingsForProgram())
            session->settings.setValue(key, value);
        session->settings.setValue(QStringLiteral("confurl"), QString()); // config/ of the folder
        if (!openDatabase(session->sysConn, session->path(QStringLiteral("data/sys.jpg")),
                          session->dbPassword()))
            return false;
        session->curAccount = account;
        session->curPassword =
            account == seller() ? QString(sandbox::demoSellerPassword) : QString(sandbox::demoStaffPassword);
        if (!switchAccount(*session, session->curAccount)) return false;
        if (!openDatabase(session->dataConn, session->path(QStringLiteral("data/data.jpg")),
                          session->dbPassword()))
            return false;
        ConfigurationResult configuration =
            loadConfiguration(session->network, session->settings, session->curAccount, home.path(), 0);
        if (!configuration.ok) return false;
        session->setDocuments(std::move(configuration.documents));
        ProductList(*session).refreshBasedic();
        browser = std::make_unique<ScriptedBrowser>(session->network);
        session->browser = browser.get();
        session->interaction = &interaction;
        session->progress = &progress;
        session->grid = &grid;
        return true;
    }

    CommandContext context() { return CommandContext{*session, interaction, progress, grid}; }

    void tick(const QList<qint64>& ids) {
        session->selIdDic.clear();
        for (qint64 id : ids)
            session->selIdDic.set(QString::number(id), QStringLiteral("1"));
    }

    // One column of a product row; empty for none.
    QString column(qint64 id, const QString& name) {
        RecordSet rs = session->prodConn.query(QStringLiteral("select * from prod where id=?"), {id});
        return rs.count() ? rs.text(name) : QString();
    }
};

} // namespace velmora::test
