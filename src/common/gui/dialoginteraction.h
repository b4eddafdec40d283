#pragma once

#include "common/interaction.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace velmora {

class WindowInUse;

// Answers the core's questions with the standard dialogs of the desktop. A
// dialog belongs to the window the seller last clicked or typed in, whose
// command asked; it shows over that window and gives it the focus back.
class DialogInteraction : public Interaction {
public:
    explicit DialogInteraction(QWidget* parent = nullptr);
    ~DialogInteraction() override;
    void setParent(QWidget* parent) { parent_ = parent; }
    // While set and shown, every dialog goes over this window, whichever
    // window is active: a window running a command owns its messages.
    void setOwner(QWidget* owner) { owner_ = owner; }
    QWidget* owner() const { return owner_; }

    void message(const QString& text) override;
    Answer question(const QString& text, Buttons buttons) override;
    QString openFile(const QString& caption, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& suggestedName, const QString& filter) override;
    QString chooseFolder(const QString& caption) override;
    CaptchaReply captcha(const QString& pictureAddress) override;
    // Asks for a verification code over the given window. The program sets
    // it (the back office's captcha window); without one a code request ends
    // as if the window were closed.
    using CaptchaPrompt = std::function<CaptchaReply(QWidget* parent, const QString& pictureAddress)>;
    void setCaptchaPrompt(CaptchaPrompt prompt) { captchaPrompt_ = std::move(prompt); }
    void openExternal(const QString& addressOrPath) override;

private:
    QWidget* dialogParent() const;
    QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) const;

    QPointer<QWidget> parent_;
    QPointer<QWidget> owner_;
    CaptchaPrompt captchaPrompt_;
    std::unique_ptr<WindowInUse> inUse_;
};

} // namespace velmora
