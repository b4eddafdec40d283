/*
 * Shows the account table in a grid window and writes the edits back through saveAccounts. Each
 * row keeps five cells: the name, a masked password cell, the default and delete ticks, and a
 * hidden cell holding the real password. A password is typed in a line edit laid over the masked
 * cell. Its text moves into the hidden cell when the current cell changes, when another password
 * edit or a new account starts, or when saving begins. Ticking one default unticks the others.
 * Saving asks for confirmation, passes every row in grid order, emits saved and closes the window,
 * which then deletes itself.
 */
#include "accounts/gui/accountsettingswindow.h"

#include "accounts/accounts.h"
#include "common/gui/twips.h"
#include "common/interaction.h"
#include "startup/session.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Height of the header and of every row, in twips; twipsToPixels turns it into pixels wherever it
// is applied.
constexpr int rowHeightTwips = 300;

// The tick items carry no editable flag, so only their check state can change, through the
// delegate below.
QTableWidgetItem* tickItem(bool ticked) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Draws the tick boxes of the two tick columns centred in their cells.
class CentredTickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the cell without its own check indicator or text; the indicator is then
    // drawn alone in the centred rect, ticked or not from the item's check state.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        cell.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

        QStyleOptionViewItem tick(option);
        tick.rect = tickRect(option);
        tick.state &= ~QStyle::State_HasFocus;
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        tick.state |= ticked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &tick, painter, widget);
    }

    // Toggles on a left-button release inside the tick or on Space or Select. It writes the
    // flipped state through setData, which fires the grid's itemChanged and so keepOneDefault. Any
    // other event returns false and gets no toggle.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            toggle =
                mouse->button() == Qt::LeftButton && tickRect(option).contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            return true; // a double click must not toggle twice
        }
        if (!toggle) return false;
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    // Painting and hit-testing use this same rect: the style's indicator size centred in the cell,
    // honouring the layout direction, so a click counts only where the tick is drawn.
    static QRect tickRect(const QStyleOptionViewItem& option) {
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget),
                         style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget));
        return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
    }
};

// The password column is never edited in place: starting to edit it opens
// the password box over the cell instead.
class AccountGrid : public QTableWidget {
public:
    AccountGrid(int rows, int columns, AccountSettingsWindow* window)
        : QTableWidget(rows, columns), window_(window) {}

protected:
    // A double click or the edit key on a password cell opens the password box and returns false,
    // so no in-place editor appears. The check comes before the base class, which looks at the
    // item's flags; the masked item is not editable, so only this path lets those triggers reach
    // the box.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        if (index.column() == AccountSettingsWindow::PasswordColumn && (editTriggers() & trigger)) {
            window_->editPassword(index.row());
            return false;
        }
        return QTableWidget::edit(index, trigger, event);
    }

private:
    AccountSettingsWindow* window_;
};

} // namespace

AccountSettingsWindow::AccountSettingsWindow(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), grid_(new AccountGrid(0, 5, this)),
      passwordBox_(new QLineEdit(grid_->viewport())),
      addButton_(new QPushButton(QStringLiteral("新增账户"), this)),
      saveButton_(new QPushButton(QStringLiteral("保存更改"), this)) {
    setObjectName(QStringLiteral("accgrid"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("账户管理"));

    grid_->setHorizontalHeaderLabels({QStringLiteral("输入账户"), QStringLiteral("输入密码"),
                                      QStringLiteral("是否默认"), QStringLiteral("是否删除"), QString()});
    // Widths are in twips; the fifth column is hidden because it holds the real passwords.
    const int widths[] = {2200, 2000, 900, 900, 900};
    for (int column = 0; column < 5; ++column)
        grid_->setColumnWidth(column, twipsToPixels(widths[column]));
    grid_->setColumnHidden(HiddenPasswordColumn, true);
    auto* ticks = new CentredTickDelegate(grid_);
    grid_->setItemDelegateForColumn(DefaultColumn, ticks);
    grid_->setItemDelegateForColumn(DeleteColumn, ticks);
    grid_->horizontalHeader()->setFixedHeight(twipsToPixels(rowHeightTwips));
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setParent(this);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    passwordBox_->setFrame(false);
    // The stored password is typed over, never shown.
    passwordBox_->setEchoMode(QLineEdit::Password);
    passwordBox_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(addButton_);
    buttons->addWidget(saveButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);

    // Leaving a cell stores the typed password in the hidden cell of the row being edited and
    // hides the box.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { storeWaitingPassword(); });
    // Only a default tick that is turned on acts. addRow blocks these signals, so rows loaded with
    // several defaults keep them all until one is ticked here.
    connect(grid_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { keepOneDefault(item->row(), item->column()); });
    connect(addButton_, &QPushButton::clicked, this, &AccountSettingsWindow::addAccount);
    connect(saveButton_, &QPushButton::clicked, this, &AccountSettingsWindow::saveChanges);

    loadRows();

    // The window is as wide as the four visible columns plus 40 pixels, and 4800 twips high.
    int width = 0;
    for (int column = 0; column < 4; ++column)
        width += grid_->columnWidth(column);
    resize(width + 40, twipsToPixels(4800));
    // Centred on the primary screen's available area; with no screen the window keeps its default
    // place.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Rows come from loadAccounts in table order; a failed read leaves the grid empty, and no message
// is shown here.
void AccountSettingsWindow::loadRows() {
    for (const AccountRow& account : loadAccounts(session_.sysConn))
        addRow(account.name, account.password, account.isDefault);
}

int AccountSettingsWindow::addRow(const QString& name, const QString& password, bool isDefault) {
    // The blocker keeps the new items from emitting itemChanged, so filling a row never runs
    // keepOneDefault. Every new row starts with delete unticked, and the masked cell shows the
    // same fixed text whatever the password's length.
    const QSignalBlocker blocker(grid_);
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    grid_->setRowHeight(row, twipsToPixels(rowHeightTwips));
    grid_->setItem(row, NameColumn, new QTableWidgetItem(name));
    auto* masked = new QTableWidgetItem(QString::fromUtf16(maskedPassword));
    masked->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_->setItem(row, PasswordColumn, masked);
    grid_->setItem(row, DefaultColumn, tickItem(isDefault));
    grid_->setItem(row, DeleteColumn, tickItem(false));
    grid_->setItem(row, HiddenPasswordColumn, new QTableWidgetItem(password));
    return row;
}

// An empty box leaves the stored password as it was, so emptying the box cannot clear a password.
// The box is always cleared and hidden, so a second call stores nothing; the row check skips an
// index that is no longer in the grid.
void AccountSettingsWindow::storeWaitingPassword() {
    if (passwordRow_ >= 0 && passwordRow_ < grid_->rowCount() && !passwordBox_->text().isEmpty())
        grid_->item(passwordRow_, HiddenPasswordColumn)->setText(passwordBox_->text());
    passwordBox_->clear();
    passwordBox_->hide();
}

// Records the row so storeWaitingPassword knows which hidden cell the typed text belongs to.
void AccountSettingsWindow::placePasswordBox(int row) {
    passwordBox_->setGeometry(grid_->visualItemRect(grid_->item(row, PasswordColumn)));
    passwordBox_->show();
    passwordBox_->setFocus();
    passwordRow_ = row;
}

// A password still waiting for another row is stored first. The box then opens prefilled with this
// row's stored password, shown masked.
void AccountSettingsWindow::editPassword(int row) {
    if (row < 0 || row >= grid_->rowCount()) return;
    storeWaitingPassword();
    passwordBox_->setText(grid_->item(row, HiddenPasswordColumn)->text());
    placePasswordBox(row);
}

// updatingTicks_ stops re-entry, since each setCheckState on another row emits itemChanged again.
// Unticking a default leaves no row ticked. With rows 0 to 2 and row 0 ticked, ticking row 2
// unticks rows 0 and 1.
void AccountSettingsWindow::keepOneDefault(int row, int column) {
    if (updatingTicks_ || column != DefaultColumn || grid_->item(row, column)->checkState() != Qt::Checked)
        return;
    updatingTicks_ = true;
    for (int other = 0; other < grid_->rowCount(); ++other) {
        if (other != row) grid_->item(other, DefaultColumn)->setCheckState(Qt::Unchecked);
    }
    updatingTicks_ = false;
}

// The new row gets the placeholder name and an empty password. It is scrolled into view before the
// box is placed, so the box covers a visible cell.
void AccountSettingsWindow::addAccount() {
    storeWaitingPassword();
    const int row = addRow(QString::fromUtf16(newAccountText), QString(), false);
    grid_->scrollToItem(grid_->item(row, PasswordColumn));
    placePasswordBox(row);
}

// The waiting password is stored before the cells are read, so text still in the box is saved.
// Cancelling returns false and leaves the window open; without an interaction object no question
// is asked.
bool AccountSettingsWindow::saveChanges() {
    storeWaitingPassword();
    if (session_.interaction &&
        session_.interaction->question(QStringLiteral("确定要保存账户更改吗？"),
                                       Interaction::Buttons::OkCancel) != Interaction::Answer::Ok)
        return false;
    QList<AccountRow> rows;
    // Every row is passed, delete-ticked ones included with isDelete set; saveAccounts drops rows
    // whose cleaned name is not an account name.
    for (int row = 0; row < grid_->rowCount(); ++row) {
        AccountRow account;
        account.name = grid_->item(row, NameColumn)->text();
        account.password = grid_->item(row, HiddenPasswordColumn)->text();
        account.isDefault = grid_->item(row, DefaultColumn)->checkState() == Qt::Checked;
        account.isDelete = grid_->item(row, DeleteColumn)->checkState() == Qt::Checked;
        rows.append(account);
    }
    saveAccounts(session_, rows);
    Q_EMIT saved();
    // WA_DeleteOnClose was set in the constructor, so closing also deletes the window.
    close();
    return true;
}

} // namespace velmora
