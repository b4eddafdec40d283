#pragma once

#include "common/interaction.h"

#include <QStringList>
#include <QTextStream>

#include <optional>

namespace velmora::cli {

// Answers the core's questions from the command line's options and prints its
// messages. A question that no option answers is refused: the command goes on
// with the cautious answer and ends as failed (see unanswered()).
class CliInteraction : public Interaction {
public:
    CliInteraction(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}

    // The answer of --yes (true) or --no (false); none: questions fail.
    void setAnswer(std::optional<bool> yes) { answer_ = yes; }
    bool unanswered() const { return unanswered_; }
    // Every message shown, in order.
    const QStringList& messages() const { return messages_; }
    // Messages from now on are kept back until the command knows whether it
    // failed: then releaseMessages prints them on the error output, else on
    // the standard output.
    void holdMessages() { heldFrom_ = messages_.size(); }
    void releaseMessages(bool failed);

    void message(const QString& text) override;
    Answer question(const QString& text, Buttons buttons) override;
    QString openFile(const QString& caption, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& suggestedName, const QString& filter) override;
    QString chooseFolder(const QString& caption) override;
    // Refused (closed) unless the person is at a terminal: then the picture's
    // address is printed and the code read from the input.
    CaptchaReply captcha(const QString& pictureAddress) override;
    void setInput(QTextStream* in) { in_ = in; }
    void openExternal(const QString& addressOrPath) override;

private:
    QString refuse(const QString& what, const QString& caption);

    QTextStream& out_;
    QTextStream& err_;
    QTextStream* in_ = nullptr;
    std::optional<bool> answer_;
    bool unanswered_ = false;
    QStringList messages_;
    qsizetype heldFrom_ = -1; // -1: messages are printed as they come
};

} // namespace velmora::cli
