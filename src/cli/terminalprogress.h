#pragma once

#include "common/progress.h"

#include <QElapsedTimer>
#include <QTextStream>

namespace velmora::cli {

// The progress of a run on the command line: a bar redrawn in place on a
// terminal, plain lines otherwise (at most one per tenth of the run).
class TerminalProgress : public Progress {
public:
    TerminalProgress(QTextStream& stream, bool terminal) : stream_(stream), terminal_(terminal) {}

    void showProgress(const QString& title, int total, int current) override;
    void stepProgress(double seconds) override;
    void hideProgress() override;
    void setProgressText(const QString& text) override;
    bool isRunning() const override { return running_; }

    int current() const { return current_; }

private:
    void draw();

    QTextStream& stream_;
    bool terminal_;
    bool running_ = false;
    QString title_;
    QString text_;
    int total_ = 0;
    int current_ = 0;
    int lastTenth_ = -1;
    QElapsedTimer sinceDraw_;
};

} // namespace velmora::cli
