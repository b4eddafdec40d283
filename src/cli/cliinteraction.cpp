/*
 * Implements the core's Interaction for the command line: messages are printed or held back, and
 * questions are answered from --yes or --no. Choosing a file or folder is refused, and a
 * verification code is read from the input stream. A refusal or a question nobody answered sets
 * unanswered_ so that the command can end as failed. Every printed message has the window's
 * failure hint replaced by one that names the failures command.
 */
#include "cli/cliinteraction.h"

#include "backoffice/upload.h"

namespace velmora::cli {

namespace {

// The window's hint where to read a failed upload's reason, and the terminal's.
const QString windowFailureHint = QString::fromUtf16(failureHintText);
const QString terminalFailureHint = QStringLiteral("请用 velmora-cli failures 查看上传失败的原因。");

} // namespace

void CliInteraction::message(const QString& text) {
    // Each message is recorded in messages_, whether it is printed now or held back.
    messages_.append(text);
    // While holding, heldFrom_ is 0 or more, and printing waits for releaseMessages.
    if (heldFrom_ >= 0) return;
    QString shown = text;
    shown.replace(windowFailureHint, terminalFailureHint);
    out_ << shown << '\n';
    out_.flush();
}

void CliInteraction::releaseMessages(bool failed) {
    if (heldFrom_ < 0) return;
    QTextStream& stream = failed ? err_ : out_;
    // Prints everything recorded since holdMessages, then sets heldFrom_ back to -1 so later
    // messages print at once.
    for (qsizetype i = heldFrom_; i < messages_.size(); ++i)
        stream << QString(messages_.at(i)).replace(windowFailureHint, terminalFailureHint) << '\n';
    stream.flush();
    heldFrom_ = -1;
}

Interaction::Answer CliInteraction::question(const QString& text, Buttons buttons) {
    // A question with only OK is shown as a message and answered Ok, so it needs no --yes.
    if (buttons == Buttons::Ok) {
        message(text);
        return Answer::Ok;
    }
    const bool yesNo = buttons == Buttons::YesNo;
    if (!answer_) {
        unanswered_ = true;
        err_ << "velmora-cli: a question needs --yes or --no: " << text << '\n';
        err_.flush();
        // With no --yes or --no the cautious answer is given, No or Cancel, and the command is
        // marked unanswered.
        return yesNo ? Answer::No : Answer::Cancel;
    }
    out_ << text << (*answer_ ? " [yes]\n" : " [no]\n");
    out_.flush();
    // --yes gives Yes or Ok and --no gives No or Cancel; the chosen answer is echoed after the
    // question.
    if (*answer_) return yesNo ? Answer::Yes : Answer::Ok;
    return yesNo ? Answer::No : Answer::Cancel;
}

QString CliInteraction::refuse(const QString& what, const QString& caption) {
    unanswered_ = true;
    err_ << "velmora-cli: " << what << " cannot be asked on the command line: " << caption << '\n';
    err_.flush();
    // An empty string is the chooser's cancelled result, and unanswered_ is set so the command
    // fails.
    return QString();
}

QString CliInteraction::openFile(const QString& caption, const QString&) {
    return refuse(QStringLiteral("a file"), caption);
}

QString CliInteraction::saveFile(const QString& caption, const QString&, const QString&) {
    return refuse(QStringLiteral("a file"), caption);
}

QString CliInteraction::chooseFolder(const QString& caption) {
    return refuse(QStringLiteral("a folder"), caption);
}

CaptchaReply CliInteraction::captcha(const QString& pictureAddress) {
    if (!in_) {
        refuse(QStringLiteral("a verification code"), pictureAddress);
        // Without an input stream the captcha is refused and its reply is marked closed.
        return {QString(), 0, true};
    }
    for (;;) {
        err_ << "verification code shown at " << pictureAddress << "\n" << "code: ";
        err_.flush();
        QString code;
        // End of input closes the captcha with an empty code.
        if (!in_->readLineInto(&code)) return {QString(), 0, true};
        code = code.trimmed();
        // Blank lines ask again; the first non-blank line, trimmed, is the code.
        if (!code.isEmpty()) return {code, 0, false};
    }
}

void CliInteraction::openExternal(const QString& addressOrPath) {
    // Nothing is opened here: the address or path is only printed for the person.
    out_ << addressOrPath << '\n';
    out_.flush();
}

} // namespace velmora::cli
