#pragma once

#include <QString>

namespace velmora {

// The pause long runs take after an item only so that the window stays alive.
// A step with at most this pause handles pending events instead of sleeping;
// longer pauses (the seller's interval, a wait for a site) are real waits.
inline constexpr double keepAlivePause = 0.01;

// The shared progress of long runs: shown instead of the main window while a
// run goes on, stepped once per item.
class Progress {
public:
    virtual ~Progress() = default;

    virtual void showProgress(const QString& title, int total, int current) = 0;
    // Advances the counter by one, then waits the given seconds keeping events
    // alive (see keepAlivePause).
    virtual void stepProgress(double seconds) = 0;
    virtual void hideProgress() = 0;
    // The text shown on the bar between steps.
    virtual void setProgressText(const QString& text) = 0;
    virtual bool isRunning() const = 0;
};

} // namespace velmora
