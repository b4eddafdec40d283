#pragma once

// A program folder staged into a temporary folder, pointed at an in-process
// sandbox, with the account "test" open and its configuration loaded, as the
// window and the command line have them: what the collect benchmarks start from.

#include "productlist/productlist.h"
#include "sandbox/sandbox.h"
#include "startup/configuration.h"
#include "startup/connections.h"
#include "startup/session.h"
#include "storage/files.h"
#include "support/scriptedinteraction.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>

namespace velmora::bench {

struct SandboxAccount {
    QTemporaryDir home;
    sandbox::Sandbox sandbox;
    Session session{home.path()};
    test::ScriptedInteraction interaction;
    test::RecordingProgress progress;
    NoGrid grid;
    bool ok = false;

    SandboxAccount() {
        qputenv("VELMORA_STAGE", VELMORA_STAGE_DIR);
        if (!test::copyProgramFolder(home.path()) || !sandbox.start()) return;
        for (const auto& [key, value] : sandbox.settingsForProgram())
            session.settings.setValue(key, value);
        session.settings.setValue(QStringLiteral("confurl"), QString());
        session.curAccount = QStringLiteral("test");
        if (!openDatabase(session.sysConn, session.path(QStringLiteral("data/sys.jpg")), session.dbPassword()) ||
            !switchAccount(session, session.curAccount) ||
            !openDatabase(session.dataConn, session.path(QStringLiteral("data/data.jpg")), session.dbPassword()))
            return;
        ConfigurationResult configuration =
            loadConfiguration(session.network, session.settings, session.curAccount, home.path(), 0);
        session.setDocuments(std::move(configuration.documents));
        // The option lists and category caches that normalisation reads.
        ProductList(session).refreshBasedic();
        session.interaction = &interaction;
        session.progress = &progress;
        session.grid = &grid;
        ok = configuration.ok;
    }
};

} // namespace velmora::bench
