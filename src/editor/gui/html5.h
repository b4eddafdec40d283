#pragma once

#include "editor/gui/fieldcontrol.h"

class QWebEngineView;

namespace velmora {

class Session;

// The product description in a rich-text editor page (web/window.html of the
// program folder, on CKEditor) hosted in an embedded browser. The value is
// the description with its pictures as bare names of the account's picture
// folder; the page sees full paths. The page cleans every description it is
// given or gives back, so no script of a description runs here.
class Html5 : public FieldControl {
    Q_OBJECT

public:
    explicit Html5(Session& session, QWidget* parent = nullptr);

    // Lays the control out and loads the editor page.
    void init(const Dict& d, const Dict& baseData = Dict(), int orderNum = 0, int titleWidth = 1500,
              bool showTips = true, int titleAlign = 1) override;

    // Waits for the page (at most readyTimeout) when it is not ready yet; a
    // control whose page failed reads empty text and ignores writes.
    Value value() const override;
    void setValue(const Value& value) override;
    // The page's HTML as it is, without turning picture names into paths.
    QString value2() const;
    void setValue2(const QString& html);

    bool isReady() const { return ready_; }
    bool hasFailed() const { return failed_; }
    // Waits, with events processed, until the page is ready or has failed or
    // the time is up. True when ready.
    bool waitReady() const;
    void setReadyTimeout(int seconds) { readyTimeout_ = seconds; }

    QWebEngineView* view() const { return view_; }

Q_SIGNALS:
    // The editor page has loaded its editor, or will never do so.
    void pageReady();
    void pageFailed();

private:
    void titleChanged(const QString& title);
    void loadFinished(bool ok);
    void fail();
    // Runs a script in the page and waits for its result, at most a few seconds.
    QVariant runScript(const QString& script) const;
    QString pictureFolder() const;

    Session& session_;
    QWebEngineView* view_;
    bool ready_ = false;
    bool failed_ = false;
    int readyTimeout_ = 30;
    mutable QString stored_;
};

} // namespace velmora
