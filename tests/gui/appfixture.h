#pragma once

#include "startup/session.h"
#include "support/scriptedinteraction.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>

namespace velmora::test {

// A session on a fresh program folder with scripted answers.
struct AppFixture {
    QTemporaryDir folder;
    ScriptedInteraction interaction;
    Session session{folder.path()};

    bool ready() {
        session.interaction = &interaction;
        return folder.isValid() && copyProgramFolder(folder.path());
    }
};

} // namespace velmora::test
