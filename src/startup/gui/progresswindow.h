#pragma once

#include "common/progress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QProgressBar;
class QPushButton;

namespace velmora {

class CommandRunner;
class Interaction;

// The one progress window of long runs. It stands over the main window, whose
// own controls take no input while it shows, so that no second command can be
// started from them; the main window stays on screen as the seller left it.
// The window never takes the focus: the window that started the run stays
// the active one, and its messages go over it.
class ProgressWindow : public QWidget, public Progress {
    Q_OBJECT
public:
    // mainWindow: the window whose controls rest during a run, over which the
    // window stands, and which is closed when the person insists on quitting
    // in the middle of a run. commands: the busy guard whose run "停止" asks
    // to stop (none: the button only ends the current stage).
    ProgressWindow(Interaction& interaction, QWidget* mainWindow, CommandRunner* commands = nullptr);

    void showProgress(const QString& title, int total, int current) override;
    void stepProgress(double seconds) override;
    void hideProgress() override;
    void setProgressText(const QString& text) override;
    // False once the person pressed "停止": the run ends after its current item.
    bool isRunning() const override { return isrun_ && !stopping_; }

    // Closes without asking, whether or not a run is going on (the main window's unload).
    void closeForUnload();

    int current() const { return current_; }
    int total() const { return total_; }
    QString barText() const;
    QPushButton* stopButton() const { return stop_; }
    // "停止": the run goes on to the end of its current item, then stops.
    void requestStop();

Q_SIGNALS:
    // A run begins and the window shows.
    void started();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Lets the main window's own controls take input again, or not.
    void setMainWindowResting(bool resting);
    void showStopButton();

    Interaction& interaction_;
    QPointer<QWidget> mainWindow_;
    CommandRunner* commands_;
    QProgressBar* bar_;
    QPushButton* stop_;
    // The main window's controls this window disabled for the run.
    QList<QPointer<QWidget>> rested_;
    static constexpr qint64 eventInterval = 15; // ms between event rounds of quick steps
    QElapsedTimer sinceEvents_;
    bool isrun_ = false;
    bool stopping_ = false;
    int current_ = 0;
    int total_ = 0;
};

} // namespace velmora
