#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace velmora {

class Session;

// Where accounts are added, edited, marked default or deleted. The
// password column never shows a password: an edit box laid over the cell
// takes it, and the text lives in a hidden column.
class AccountSettingsWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { NameColumn, PasswordColumn, DefaultColumn, DeleteColumn, HiddenPasswordColumn };
    static constexpr auto maskedPassword = u"**********";
    static constexpr auto newAccountText = u"双击这里输入帐号";

    explicit AccountSettingsWindow(Session& session, QWidget* parent = nullptr);

    QTableWidget* grid() const { return grid_; }
    QLineEdit* passwordBox() const { return passwordBox_; }

    // Starts editing the password of a row: the box is laid over its cell.
    void editPassword(int row);
    // "新增账户"
    void addAccount();
    // "保存更改"; false when the person cancelled.
    bool saveChanges();

Q_SIGNALS:
    // The list was saved; the switch-account window comes next.
    void saved();

private:
    void loadRows();
    int addRow(const QString& name, const QString& password, bool isDefault);
    void storeWaitingPassword();
    void placePasswordBox(int row);
    void keepOneDefault(int row, int column);

    Session& session_;
    QTableWidget* grid_;
    QLineEdit* passwordBox_;
    QPushButton* addButton_;
    QPushButton* saveButton_;
    int passwordRow_ = -1;
    bool updatingTicks_ = false;
};

} // namespace velmora
