#pragma once

#include "common/json.h"

#include <QWidget>

class QToolButton;

namespace velmora {

class Combo3;
class Input1;
class Session;

// The search bar above the grid: a title fragment and four drop-downs
// (product group, audit status, upload status, category), each starting on
// an entry that filters nothing.
class SearchBar : public QWidget {
    Q_OBJECT

public:
    // Option value of the entries that filter nothing.
    static constexpr auto noFilter = u"_";

    explicit SearchBar(Session& session, QWidget* parent = nullptr);

    // Sets the bar up from the field definitions and option lists;
    // categories maps the categories in use to their path texts.
    void init(const Dict& categories);

    Input1* titleBox() const { return title_; }
    Combo3* groupBox() const { return group_; }
    Combo3* checkStatusBox() const { return checkStatus_; }
    Combo3* uploadStatusBox() const { return uploadStatus_; }
    Combo3* categoryBox() const { return category_; }
    QToolButton* searchButton() const { return button_; }

    // What the search button does: searchClick with the fields as they are.
    void search();

Q_SIGNALS:
    void searchClick(const QString& fragment, const QString& group, const QString& checkStatus,
                     const QString& uploadStatus, const QString& category);

private:
    // Sets up one drop-down with the no-filter entry first, then the options.
    void initCombo(Combo3* combo, const QString& fieldId, const QString& noFilterText, const Dict& options,
                   int titleWidth, int boxWidth, int left, int top);

    Session& session_;
    Input1* title_;
    Combo3* group_;
    Combo3* checkStatus_;
    Combo3* uploadStatus_;
    Combo3* category_;
    QToolButton* button_;
};

} // namespace velmora
