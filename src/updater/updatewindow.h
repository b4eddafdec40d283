#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace velmora::updater {

class UpdateInstaller;

// The one small window of the updater: a progress bar and a status line.
// Three seconds after it is shown the update runs; then the updater ends.
class UpdateWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int startDelayMs = 3000;
    // How long the window stays up after a build was refused.
    static constexpr int refusalShownMs = 3000;
    // The status line after a downloaded build failed its signature check.
    static QString refusedText();

    explicit UpdateWindow(UpdateInstaller& installer, QWidget* parent = nullptr);

    QProgressBar* progressBar() const { return pb_; }
    QLabel* statusLabel() const { return label5_; }

    // The percentage shown for a chunk; more bytes than announced show 100.
    static int percentFor(qint64 downloaded, qint64 fileSize);

public Q_SLOTS:
    void showProgress(const QString& remoteUrl, qint64 downloaded, qint64 fileSize, qint64 speed);
    void showStatus(int status);

Q_SIGNALS:
    void updateFinished();

protected:
    // Closing ends the updater at once, without replacing or starting anything.
    void closeEvent(QCloseEvent* event) override;

private:
    void runUpdate();
    void finish();

    UpdateInstaller& installer_;
    QProgressBar* pb_ = nullptr;
    QLabel* label5_ = nullptr;
    QTimer timer1_;
    bool finished_ = false;
};

} // namespace velmora::updater
