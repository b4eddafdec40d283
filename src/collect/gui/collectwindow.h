#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace velmora {

class Session;

// "采集产品数据" (grap): the site, the addresses to collect, and the button
// that starts the collection run. Hidden while the run reads the addresses;
// closed when the run ends with every address collected, else shown again
// with the addresses that failed and why. The browser choice (per site) and
// the data wait are kept for the next collect window of the session.
class CollectWindow : public QWidget {
    Q_OBJECT
public:
    explicit CollectWindow(Session& session, QWidget* parent = nullptr);

    // Title of the site to preselect.
    QString curtitle;
    // Fills the site list from the sites document.
    void refre();

    QComboBox* website() const { return website_; }
    QPlainTextEdit* urls() const { return urls_; }
    QPushButton* startButton() const { return startButton_; }
    QCheckBox* collectAgain() const { return collectAgain_; }
    // Whether product pages are read in the embedded browser; set to the
    // seller's last choice for the site whenever the site changes, else to
    // the site's own choice.
    QCheckBox* inBrowser() const { return inBrowser_; }
    // Seconds the browser waits for a page's product data.
    QSpinBox* dataWait() const { return dataWait_; }
    // The addresses of the last run that gave no product, with why; hidden
    // until a run has some.
    QPlainTextEdit* result() const { return result_; }

    // "开始采集"
    void startRun();

private:
    Session& session_;
    QComboBox* website_;
    QPlainTextEdit* urls_;
    QPushButton* startButton_;
    QCheckBox* inBrowser_;
    QSpinBox* dataWait_;
    QCheckBox* collectAgain_;
    QPlainTextEdit* result_;
};

} // namespace velmora
