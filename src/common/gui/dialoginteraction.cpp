#include "common/gui/dialoginteraction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString messageTitle() {
    return QApplication::applicationDisplayName();
}

} // namespace

QWidget* DialogInteraction::dialogParent() const {
    // A hidden parent (the main window during a long run) would hide the dialog too.
    if (parent_ && parent_->isVisible()) return parent_;
    return QApplication::activeWindow();
}

QMessageBox::StandardButton DialogInteraction::showBox(QMessageBox::Icon icon, const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton) const {
    QWidget* parent = dialogParent();
    QMessageBox box(icon, messageTitle(), text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // Over a window that stays on top (the splash while the program starts),
    // or with none behind it, a message must stay on top as well, or it opens
    // hidden behind the splash.
    if (!parent || parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return QMessageBox::StandardButton(box.exec());
}

void DialogInteraction::message(const QString& text) {
    showBox(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

Interaction::Answer DialogInteraction::question(const QString& text, Buttons buttons) {
    if (buttons == Buttons::YesNo) {
        const auto chosen =
            showBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        return chosen == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    if (buttons == Buttons::Ok) {
        message(text);
        return Answer::Ok;
    }
    const auto chosen =
        showBox(QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    return chosen == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

QString DialogInteraction::openFile(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(dialogParent(), caption, QString(), filter);
}

QString DialogInteraction::saveFile(const QString& caption, const QString& suggestedName,
                                    const QString& filter) {
    return QFileDialog::getSaveFileName(dialogParent(), caption, suggestedName, filter);
}

QString DialogInteraction::chooseFolder(const QString& caption) {
    return QFileDialog::getExistingDirectory(dialogParent(), caption);
}

QString DialogInteraction::captcha(const QString& picturePath) {
    QDialog dialog(dialogParent());
    dialog.setWindowTitle(QStringLiteral("请输入验证码"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* picture = new QLabel(&dialog);
    picture->setPixmap(QPixmap(picturePath));
    picture->setAlignment(Qt::AlignCenter);
    auto* input = new QLineEdit(&dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(picture);
    layout->addWidget(input);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    input->setFocus();
    if (dialog.exec() != QDialog::Accepted) return QString();
    return input->text();
}

void DialogInteraction::openExternal(const QString& addressOrPath) {
    const QFileInfo local(addressOrPath);
    if (local.isAbsolute() && local.exists())
        QDesktopServices::openUrl(QUrl::fromLocalFile(addressOrPath));
    else
        QDesktopServices::openUrl(QUrl(addressOrPath));
}

} // namespace velmora
