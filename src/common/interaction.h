#pragma once

#include <QString>

namespace velmora {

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
    // Shows the captcha picture and returns what the person typed (empty: cancelled).
    virtual QString captcha(const QString& picturePath) = 0;
    // Opens an address or a local folder with the system's handler.
    virtual void openExternal(const QString& addressOrPath) = 0;
};

} // namespace velmora
