#pragma once

#include "collect/sourcerefresh.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace velmora {

// "跟踪货源": what a reading of the products' sources found (each change and
// each source that could not be read), and the button that prices the
// products whose source price moved anew from their new cost.
class SourcesWindow : public QWidget {
    Q_OBJECT
public:
    explicit SourcesWindow(QWidget* parent = nullptr);

    // Runs the re-price under the caller's guard; the outcome is said by it.
    std::function<void(const SourceReading& reading)> reprice;

    void showReading(const SourceReading& reading);

    QLabel* summary() const { return summary_; }
    QListWidget* changes() const { return changes_; }
    QPushButton* repriceButton() const { return repriceButton_; }

private:
    SourceReading reading_;
    QLabel* summary_;
    QListWidget* changes_;
    QPushButton* repriceButton_;
};

} // namespace velmora
