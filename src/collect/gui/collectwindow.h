#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

class Session;

// "采集产品数据" (grap): the site, the addresses to collect, and the button
// that starts the collection run. Hidden while the run reads the addresses;
// closed when the run ends.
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
    // site's own choice whenever the site changes.
    QCheckBox* inBrowser() const { return inBrowser_; }
    // How long the browser waits for a page's product data.
    int dataWaitMs = 30000;

    // "开始采集"
    void startRun();

private:
    Session& session_;
    QComboBox* website_;
    QPlainTextEdit* urls_;
    QPushButton* startButton_;
    QCheckBox* inBrowser_;
    QCheckBox* collectAgain_;
};

} // namespace velmora
