#pragma once

#include "common/progress.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QProgressBar;

namespace velmora {

class Interaction;

// The one progress window of long runs. While it shows, the main window is
// hidden, so that no second command can be started from it.
class ProgressWindow : public QWidget, public Progress {
    Q_OBJECT
public:
    // mainWindow: the window hidden during a run and closed when the person
    // insists on quitting in the middle of one.
    ProgressWindow(Interaction& interaction, QWidget* mainWindow, QWidget* parent = nullptr);

    void showProgress(const QString& title, int total, int current) override;
    void stepProgress(double seconds) override;
    void hideProgress() override;
    void setProgressText(const QString& text) override;
    bool isRunning() const override { return isrun_; }

    // Closes without asking, whether or not a run is going on (the main window's unload).
    void closeForUnload();

    int current() const { return current_; }
    int total() const { return total_; }
    QString barText() const;

Q_SIGNALS:
    // A run begins and the window shows.
    void started();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Interaction& interaction_;
    QPointer<QWidget> mainWindow_;
    // The main window's place and state (maximised or not) when the run hid it.
    QByteArray mainGeometry_;
    QProgressBar* bar_;
    static constexpr qint64 eventInterval = 15; // ms between event rounds of quick steps
    QElapsedTimer sinceEvents_;
    bool isrun_ = false;
    int current_ = 0;
    int total_ = 0;
};

} // namespace velmora
