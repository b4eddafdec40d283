#pragma once

#include <functional>

namespace velmora {

class Interaction;
class Progress;
class Session;

// What a command asks of the product grid after it changed products. The
// main window redraws its grid; the command line has none.
class GridHooks {
public:
    virtual ~GridHooks() = default;
    // Drops the search conditions, so that the changed products show.
    virtual void clearFilter() = 0;
    virtual void refreshBasedic() = 0;
    virtual void loadData() = 0;
};

class NoGrid final : public GridHooks {
public:
    void clearFilter() override {}
    void refreshBasedic() override {}
    void loadData() override {}
};

// What every command runs with: the run's state and the person's side of it.
struct CommandContext {
    Session& session;
    Interaction& interaction;
    Progress& progress;
    GridHooks& grid;
};

// The one busy guard of the program: while one command runs, from whatever
// window, the grid or the command line, no other starts.
class CommandRunner {
public:
    bool isBusy() const { return busy_; }
    // Runs the command unless another one is running; false when refused.
    bool run(const std::function<void()>& command);

    // The person asked the running command to stop (the progress window's
    // "停止"): its runs end after the item they are at and say what they did.
    // Holds until the command ends.
    void requestStop() { stopRequested_ = true; }
    bool stopRequested() const { return stopRequested_; }

private:
    bool busy_ = false;
    bool stopRequested_ = false;
};

// Runs a command with the session's own interaction, progress and grid
// (all three must be set) under the session's busy guard.
bool runCommand(Session& session, const std::function<void(CommandContext&)>& command);

} // namespace velmora
