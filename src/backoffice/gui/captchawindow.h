#pragma once

#include "common/gui/dialoginteraction.h"
#include "common/interaction.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QWebEngineProfile;
class QWebEngineView;

namespace velmora {

inline constexpr auto enterCodeText = u"请输入验证码";

// The captcha window "vcode": the picture the back office asks about, the
// code input and the upload interval. Esc loads a fresh picture; only a
// code (or closing the window) ends it.
class CaptchaWindow : public QDialog {
    Q_OBJECT
public:
    // profile: the login browser's, so that the picture is asked within the login.
    explicit CaptchaWindow(QWidget* parent = nullptr, QWebEngineProfile* profile = nullptr);

    // Shows the picture, empties the input and runs the window modally until
    // a code is confirmed or the window is closed.
    CaptchaReply showPic(const QString& pictureAddress);
    QString code() const { return code_; }

    // The address the picture area shows last.
    QString shownAddress() const { return shownAddress_; }
    QLineEdit* input() const { return input_; }
    QComboBox* intervalBox() const { return interval_; }

    // How "请输入验证码" is told; a message box unless replaced.
    std::function<void(const QString&)> showMessage;

    void accept() override;  // OK, Enter
    void reject() override;  // 更换图片, Esc: a fresh picture, the window stays

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void load(const QString& address);

    QWebEngineView* picture_;
    QLineEdit* input_;
    QComboBox* interval_;
    QString address_;
    QString shownAddress_;
    QString code_;
    double chosenInterval_ = 0;
    bool closed_ = false;
};

// The number a text stands for; 0 when it is empty or no number.
double intervalValue(const QString& text);

// The desktop's captcha prompt: one captcha window kept for the run, made over
// the window that first asks. profile: the login browser's, so that the
// picture carries the login; the window goes when the prompt is replaced.
DialogInteraction::CaptchaPrompt captchaWindowPrompt(QWebEngineProfile* profile);

} // namespace velmora
