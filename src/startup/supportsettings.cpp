#include "startup/supportsettings.h"

#include "startup/session.h"
#include "storage/files.h"

namespace velmora {

void loadSupportSettings(Session& session) {
    session.settings.loadSupportText(readTextFile(session.path(QStringLiteral("data/c.txt"))));
}

} // namespace velmora
