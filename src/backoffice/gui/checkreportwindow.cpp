/*
 * Shows pre-publish check results as a sortable list under a summary line. showChecks refills the
 * list with one CheckItem per product, sorts it by problem count from most to fewest, and builds
 * the summary from checkSummaryText and failedChecks. A double-click passes the row's id, read as
 * a number, to openProduct when it is set.
 */
#include "backoffice/gui/checkreportwindow.h"

#include "common/gui/twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

enum Column { IdColumn, TitleColumn, CountColumn, ProblemsColumn };

// Sorts the id and count columns as numbers.
class CheckItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Numeric comparison puts "9" before "10", where text order would put "10" first; text that is
    // not a number counts as 0.
    bool operator<(const QTreeWidgetItem& other) const override {
        // An item that is not in a tree compares by column 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == IdColumn || column == CountColumn)
            return text(column).toLongLong() < other.text(column).toLongLong();
        return QTreeWidgetItem::operator<(other);
    }
};

} // namespace

CheckReportWindow::CheckReportWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), summary_(new QLabel), list_(new QTreeWidget) {
    setObjectName(u"checkReport"_s);
    setWindowTitle(u"检查产品"_s);
    summary_->setObjectName(u"checkSummary"_s);
    list_->setObjectName(u"checkList"_s);
    list_->setHeaderLabels({u"ID"_s, u"产品标题"_s, u"问题数"_s, u"问题"_s});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(false);
    list_->setWordWrap(true);
    list_->setSortingEnabled(true);
    list_->header()->setSortIndicatorShown(true);
    list_->setColumnWidth(IdColumn, twipsToPixels(900));
    list_->setColumnWidth(TitleColumn, twipsToPixels(4200));
    list_->setColumnWidth(CountColumn, twipsToPixels(800));
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && openProduct) openProduct(item->text(IdColumn).toLongLong());
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(list_, 1);
    resize(twipsToPixels(14400), twipsToPixels(7200));
}

void CheckReportWindow::showChecks(const QList<ProductCheck>& checks) {
    // Sorting is off while filling, so rows are not placed one by one by the old sort order.
    list_->setSortingEnabled(false);
    list_->clear();
    for (const ProductCheck& check : checks) {
        auto* item = new CheckItem(list_);
        item->setText(IdColumn, QString::number(check.id));
        item->setText(TitleColumn, check.title);
        item->setText(CountColumn, QString::number(check.problems.size()));
        item->setText(ProblemsColumn, check.passed() ? u"通过"_s : check.problems.join(u'\n'));
        item->setToolTip(TitleColumn, check.title);
    }
    // Failing products first, the most problems on top.
    list_->setSortingEnabled(true);
    // Descending problem count puts products with problems first and the most problems on top.
    list_->sortByColumn(CountColumn, Qt::DescendingOrder);
    summary_->setText(checkSummaryText(int(checks.size()), failedChecks(checks)) +
                      u"双击一行可打开产品编辑窗口。"_s);
}

QString CheckReportWindow::summary() const {
    return summary_->text();
}

} // namespace velmora
