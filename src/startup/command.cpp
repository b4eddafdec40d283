#include "startup/command.h"

#include "startup/session.h"

#include <QScopeGuard>

namespace velmora {

bool CommandRunner::run(const std::function<void()>& command) {
    if (busy_) return false;
    busy_ = true;
    const auto free = qScopeGuard([this] { busy_ = false; });
    command();
    return true;
}

bool runCommand(Session& session, const std::function<void(CommandContext&)>& command) {
    Q_ASSERT(session.interaction && session.progress && session.grid);
    return session.commands.run([&] {
        CommandContext context{session, *session.interaction, *session.progress, *session.grid};
        command(context);
    });
}

} // namespace velmora
