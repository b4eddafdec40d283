/*
 * Shows one SourceReading: a summary, each change (gone and out-of-stock ones in dark red), each
 * unreadable source in gray, and a button labelled with the number of price changes. showReading
 * keeps a copy of the reading, so the button hands the caller's reprice callback exactly the
 * reading last shown.
 */
#include "collect/gui/sourceswindow.h"

#include <QBrush>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

SourcesWindow::SourcesWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), summary_(new QLabel), changes_(new QListWidget),
      repriceButton_(new QPushButton) {
    setObjectName(u"sources"_s);
    setWindowTitle(u"跟踪货源"_s);
    summary_->setWordWrap(true);
    auto* closeButton = new QPushButton(u"关闭"_s);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // The button is disabled before the callback so a second click cannot start a second re-price.
    // Only a later showReading with price changes enables it again, and with no callback set a
    // click just disables it.
    connect(repriceButton_, &QPushButton::clicked, this, [this] {
        repriceButton_->setEnabled(false);
        if (reprice) reprice(reading_);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(repriceButton_);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(changes_, 1);
    layout->addWidget(new QLabel(u"重新定价后可用批量修改中的“撤销上次批量修改”撤销。"_s));
    layout->addLayout(buttons);
    resize(560, 360);
}

void SourcesWindow::showReading(const SourceReading& reading) {
    reading_ = reading;
    summary_->setText(sourceReadingSummary(reading));
    changes_->clear();
    for (const SourceChange& change : reading.changes) {
        auto* item = new QListWidgetItem(sourceChangeText(change), changes_);
        if (change.kind == SourceChangeKind::Gone || change.kind == SourceChangeKind::OutOfStock)
            item->setForeground(QBrush(Qt::darkRed));
    }
    for (const SourceFailure& failure : reading.failures) {
        auto* item = new QListWidgetItem(sourceFailureText(failure), changes_);
        item->setForeground(QBrush(Qt::gray));
    }
    const int priced = priceChangeCount(reading);
    // For example, 3 price changes give "按新成本重新定价3个产品".
    repriceButton_->setText(u"按新成本重新定价"_s + QString::number(priced) + u"个产品"_s);
    // A reading with no price change leaves the button disabled.
    repriceButton_->setEnabled(priced > 0);
}

} // namespace velmora
