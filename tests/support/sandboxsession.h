#pragma once

#include "common/json.h"
#include "sandbox/sandbox.h"
#include "startup/session.h"

#include <QString>

namespace velmora::test {

// Points a session's hosts at a running sandbox and gives it the back-office
// addresses of the shipped configuration, as the configuration service would.
inline void pointSessionAtSandbox(Session& session, const sandbox::Sandbox& box) {
    for (const auto& [key, value] : box.settingsForProgram())
        session.settings.setValue(key, value);
    const QString office = box.baseUrl(sandbox::Host::BackOffice);
    session.backofficeDefs.set(QStringLiteral("k"),
                               Dict{{QStringLiteral("url"), QString(office + QStringLiteral("/wsproduct/login_check.htm?rnd="))}});
}

} // namespace velmora::test
