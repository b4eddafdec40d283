/*
 * Shows a run's progress either as a bar rewritten in place on a terminal or as plain lines
 * otherwise. showProgress starts a run and resets its counters, stepProgress adds one to the
 * count, setProgressText attaches a note, and hideProgress ends the run. Each of them goes through
 * draw, which on a terminal skips a redraw that comes within 50 ms of the last one unless the
 * timer was invalidated first.
 */
#include "cli/terminalprogress.h"

#include "common/text.h"

namespace velmora::cli {

namespace {

constexpr int barWidth = 30;
constexpr qint64 drawInterval = 50; // ms between redraws of the bar

} // namespace

void TerminalProgress::showProgress(const QString& title, int total, int current) {
    // A bar from an earlier run that is still on its line is ended first, so the new bar starts on
    // a fresh line.
    if (running_ && terminal_) stream_ << '\n';
    running_ = true;
    title_ = title;
    text_.clear();
    total_ = total;
    current_ = current;
    // -1 matches no tenth, so the first plain-line draw with a nonzero count always prints.
    lastTenth_ = -1;
    if (!terminal_) stream_ << title << " (" << current << '/' << total << ")\n";
    sinceDraw_.invalidate();
    draw();
}

void TerminalProgress::stepProgress(double seconds) {
    ++current_;
    draw();
    if (seconds > keepAlivePause) waitSeconds(seconds);
}

void TerminalProgress::hideProgress() {
    if (!running_) return;
    running_ = false;
    // Invalidating the timer forces the final draw, so the last count shows even within 50 ms of
    // the previous draw.
    sinceDraw_.invalidate();
    draw();
    if (terminal_) stream_ << '\n';
    stream_.flush();
}

void TerminalProgress::setProgressText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    if (!terminal_ && !text.isEmpty()) {
        stream_ << "  " << text << '\n';
        stream_.flush();
        return;
    }
    sinceDraw_.invalidate();
    draw();
}

void TerminalProgress::draw() {
    if (!terminal_) {
        // A line at each tenth of the run, and the last step.
        const int tenth = total_ > 0 ? int(qint64(qMin(current_, total_)) * 10 / total_) : 0;
        if (tenth != lastTenth_ && current_ > 0) {
            lastTenth_ = tenth;
            stream_ << title_ << ' ' << current_ << '/' << total_ << '\n';
            stream_.flush();
        }
        return;
    }
    if (sinceDraw_.isValid() && sinceDraw_.elapsed() < drawInterval) return;
    sinceDraw_.start();
    // For example, total 200 and current 45 give 45*30/200 = 6 '#' and 24 '.'; qBound keeps filled
    // within 0..30, so the dot count is never negative.
    const int filled = total_ > 0 ? int(qint64(qBound(0, current_, total_)) * barWidth / total_) : 0;
    stream_ << '\r' << QString(filled, u'#') << QString(barWidth - filled, u'.') << ' ' << current_ << '/'
            << total_ << ' ' << title_;
    if (!text_.isEmpty()) stream_ << ' ' << text_;
    // The ANSI erase-to-end-of-line sequence clears what is left of a longer earlier line.
    stream_ << "\x1b[K";
    stream_.flush();
}

} // namespace velmora::cli
