#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;

namespace velmora {

class Session;

// "切换账户": picks one of the accounts not marked deleted.
class SwitchAccountWindow : public QWidget {
    Q_OBJECT
public:
    explicit SwitchAccountWindow(Session& session, QWidget* parent = nullptr);

    QComboBox* accounts() const { return accounts_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // "确定": makes the chosen account current in the session and reports it.
    // Nothing changes when leaveAccount says the current account may not be left now.
    void accept();

    // Asked before the account changes; none: it may always be left.
    std::function<bool()> leaveAccount;

Q_SIGNALS:
    // curAccount and curPassword hold the chosen account; the main window
    // makes it the working account.
    void accountChosen();

private:
    Session& session_;
    QComboBox* accounts_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

} // namespace velmora
