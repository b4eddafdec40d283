#pragma once

#include <QString>

namespace velmora {

// What the captcha window gives back.
struct CaptchaReply {
    QString code;         // trimmed, never empty unless closed
    double interval = 0;  // the upload interval chosen with the code (seconds; 0 when none)
    bool closed = false;  // the window was closed without a code: the caller gives up
};

// The address the captcha window loads for a fresh picture: the picture's
// address with "t=" and a new random number as one more query parameter.
QString captchaReloadAddress(const QString& pictureAddress);

// How the core talks to the person. The desktop program answers with dialogs;
// tests answer from a script and record every text shown.
class Interaction {
public:
    enum class Buttons { Ok, OkCancel, YesNo };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Interaction() = default;

    virtual void message(const QString& text) = 0;
    virtual Answer question(const QString& text, Buttons buttons) = 0;
    // Empty text when the person cancels.
    virtual QString openFile(const QString& caption, const QString& filter) = 0;
    virtual QString saveFile(const QString& caption, const QString& suggestedName, const QString& filter) = 0;
    virtual QString chooseFolder(const QString& caption) = 0;
    // Shows the captcha picture at the address (the person may load a fresh
    // one, see captchaReloadAddress) until a code is typed and confirmed.
    virtual CaptchaReply captcha(const QString& pictureAddress) = 0;
    // Opens an address or a local folder with the system's handler.
    virtual void openExternal(const QString& addressOrPath) = 0;
};

} // namespace velmora
