#pragma once

#include "productlist/productlist.h"
#include "sandbox/sandbox.h"
#include "startup/configuration.h"
#include "startup/connections.h"
#include "startup/session.h"
#include "storage/files.h"
#include "support/scriptedinteraction.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>

namespace velmora::test {

// A program folder copied from the stage, its settings pointing at an
// in-process sandbox, with the placeholder account's files open and the
// configuration of config/ loaded: what a collection run needs.
struct CollectFixture {
    QTemporaryDir home;
    sandbox::Sandbox sandbox;
    std::unique_ptr<Session> session;
    ScriptedInteraction interaction;
    RecordingProgress progress;
    NoGrid grid;

    bool setUp() {
        if (!home.isValid() || !copyProgramFolder(home.path()) || !sandbox.start()) return false;
        if (!sandbox.configureProgramFolder(home.path())) return false;
        session = std::make_unique<Session>(home.path());
        for (const auto& [key, value] : sandbox.settingsForProgram())
            session->settings.setValue(key, value);
        session->settings.setValue(QStringLiteral("confurl"), QString()); // config/ of the folder
        if (!openDatabase(session->sysConn, session->path(QStringLiteral("data/sys.jpg")),
                          session->dbPassword()))
            return false;
        session->curAccount = QStringLiteral("test");
        if (!switchAccount(*session, session->curAccount)) return false;
        if (!openDatabase(session->dataConn, session->path(QStringLiteral("data/data.jpg")), session->dbPassword()))
            return false;
        ConfigurationResult configuration =
            loadConfiguration(session->network, session->settings, session->curAccount, home.path(), 0);
        if (!configuration.ok) return false;
        session->setDocuments(std::move(configuration.documents));
        // The option lists and category caches, as the window and the command line have them.
        ProductList(*session).refreshBasedic();
        session->interaction = &interaction;
        session->progress = &progress;
        session->grid = &grid;
        return true;
    }

    CommandContext context() { return CommandContext{*session, interaction, progress, grid}; }

    QString url(sandbox::Host host, const QString& target) const { return sandbox.baseUrl(host) + target; }
};

} // namespace velmora::test
