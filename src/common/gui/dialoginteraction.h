#pragma once

#include "common/interaction.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QWebEngineProfile;

namespace velmora {

class CaptchaWindow;

// Answers the core's questions with the standard dialogs of the desktop.
class DialogInteraction : public Interaction {
public:
    explicit DialogInteraction(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(const QString& text) override;
    Answer question(const QString& text, Buttons buttons) override;
    QString openFile(const QString& caption, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& suggestedName, const QString& filter) override;
    QString chooseFolder(const QString& caption) override;
    CaptchaReply captcha(const QString& pictureAddress) override;
    // The login browser's profile, so that the captcha picture carries the login.
    // The window made with the old profile goes with it.
    void setBrowserProfile(QWebEngineProfile* profile);
    void openExternal(const QString& addressOrPath) override;

private:
    QWidget* dialogParent() const;
    QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) const;

    QPointer<QWidget> parent_;
    QPointer<CaptchaWindow> vcode_; // made once, kept for the run
    QWebEngineProfile* profile_ = nullptr;
};

} // namespace velmora
