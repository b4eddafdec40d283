/*
 * Builds the download conditions dialog and turns its three controls into a DownloadRequest.
 * fillLists fills the group box from the session's cached group1 list and the status box from the
 * checkstatus option list; each box is led by an "all" entry whose data is empty. request reads
 * the chosen data and the trimmed name. start hands them to the runner, hiding the dialog during a
 * run and showing it again when the run did not start.
 */
#include "backoffice/gui/downloadwindow.h"

#include "startup/optionlists.h"
#include "startup/session.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The controls are 4500 twips wide, their captions 1100 (at 96 dpi).
constexpr int controlWidth = 300;
// 1100 twips at 15 twips per pixel (96 dpi) is about 73 pixels, and 4500 twips is 300.
constexpr int captionWidth = 73;

QLabel* caption(const Session& session, const QString& field) {
    auto* label =
        new QLabel(session.fieldDefs.value(field).toDict().text(QStringLiteral("c")) + QStringLiteral("："));
    // At least the nominal width; wider when the font needs it.
    label->setMinimumWidth(captionWidth);
    return label;
}

} // namespace

DownloadWindow::DownloadWindow(Session& session, Runner runner, QWidget* parent)
    : QDialog(parent), session_(session), runner_(std::move(runner)) {
    setObjectName(QStringLiteral("down"));
    setWindowTitle(QStringLiteral("设置下载后台产品的条件"));

    input1_ = new QLineEdit;
    input1_->setObjectName(QStringLiteral("input1"));
    combo31_ = new QComboBox;
    combo31_->setObjectName(QStringLiteral("combo31"));
    combo32_ = new QComboBox;
    combo32_->setObjectName(QStringLiteral("combo32"));
    for (QWidget* control :
         {static_cast<QWidget*>(input1_), static_cast<QWidget*>(combo31_), static_cast<QWidget*>(combo32_)})
        control->setFixedWidth(controlWidth);

    auto* form = new QFormLayout;
    form->addRow(caption(session_, QStringLiteral("name1")), input1_);
    form->addRow(caption(session_, QStringLiteral("group1")), combo31_);
    form->addRow(caption(session_, QStringLiteral("checkstatus")), combo32_);

    auto* start = new QPushButton(QStringLiteral("开始下载"));
    start->setObjectName(QStringLiteral("PushButton1"));
    start->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("PushButton2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(start, &QPushButton::clicked, this, &DownloadWindow::start);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    fillLists();
}

void DownloadWindow::fillLists() {
    combo31_->clear();
    // Empty data stands for any group and reaches the request as an empty groupId.
    combo31_->addItem(QStringLiteral("所有产品组"), QString());
    const Dict groups = session_.basecache.value(QStringLiteral("group1")).toDict();
    for (qsizetype i = 0; i < groups.count(); ++i)
        combo31_->addItem(groups.valueAt(i).toText(), groups.keyAt(i));

    combo32_->clear();
    combo32_->addItem(QStringLiteral("所有状态"), QString());
    const Dict states =
        readOptionList(session_, session_.fieldDefs.value(QStringLiteral("checkstatus")).toDict());
    for (qsizetype i = 0; i < states.count(); ++i) {
        const QString code = states.keyAt(i);
        // Empty and "0" codes are left out, so only real list codes and "all" can be chosen.
        if (code.isEmpty() || code == QLatin1StringView("0")) continue;
        combo32_->addItem(states.valueAt(i).toText(), code);
    }
    combo31_->setCurrentIndex(0);
    combo32_->setCurrentIndex(0);
}

DownloadRequest DownloadWindow::request() const {
    // The arguments follow the field order of DownloadRequest: status, name, then groupId.
    return DownloadRequest{combo32_->currentData().toString(), input1_->text().trimmed(),
                           combo31_->currentData().toString()};
}

void DownloadWindow::start() {
    const DownloadRequest conditions = request();
    // Refused at once: the window stays where it is.
    if (conditions.status == QLatin1StringView("1")) {
        runner_(conditions);
        return;
    }
    hide();
    const DownloadResult result = runner_(conditions);
    // After a run that started, the window stays hidden; it only comes back after a refusal or
    // when nothing was found.
    if (!result.started) show();
}

} // namespace velmora
