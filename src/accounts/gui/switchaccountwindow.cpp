/*
 * Builds the account picker from the active account names in the system database and, on
 * confirmation, copies the chosen row's trimmed account and password into the session before
 * signalling the choice. The window deletes itself on close, so each opening reads a fresh list.
 */
#include "accounts/gui/switchaccountwindow.h"

#include "common/text.h"
#include "startup/session.h"
#include "storage/queries.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace velmora {

SwitchAccountWindow::SwitchAccountWindow(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), accounts_(new QComboBox(this)),
      okButton_(new QPushButton(QStringLiteral("确定"), this)),
      cancelButton_(new QPushButton(QStringLiteral("取消"), this)) {
    setObjectName(QStringLiteral("accChange"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("切换账户"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("选择账户："), this), 0, 0);
    layout->addWidget(accounts_, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    layout->addLayout(buttons, 1, 0, 1, 2);
    accounts_->setMinimumWidth(200);

    for (const QString& name : activeAccountNames(session_.sysConn))
        accounts_->addItem(trimBlanks(name));
    // Preselects the last name listed; with no names this sets index -1, which accept treats as
    // nothing chosen.
    accounts_->setCurrentIndex(accounts_->count() - 1);

    connect(okButton_, &QPushButton::clicked, this, &SwitchAccountWindow::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QWidget::close);

    adjustSize();
    // Centres the sized window on the primary screen's work area; without a primary screen it
    // stays where Qt placed it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void SwitchAccountWindow::accept() {
    if (accounts_->currentIndex() < 0) return;
    // The leave check runs before the lookup, so a refusal keeps the session untouched and the
    // window open.
    if (leaveAccount && !leaveAccount()) return;
    RecordSet rs = accountByName(session_.sysConn, accounts_->currentText());
    // A name with no matching row leaves the session and the window as they are.
    if (rs.atEnd()) return;
    session_.curAccount = trimBlanks(rs.text(QStringLiteral("acc")));
    session_.curPassword = trimBlanks(rs.text(QStringLiteral("pwd")));
    // Hidden before the signal so it is out of sight while receivers of accountChosen run; close
    // afterwards deletes it through WA_DeleteOnClose.
    hide();
    Q_EMIT accountChosen();
    close();
}

} // namespace velmora
