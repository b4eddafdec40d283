#pragma once

#include "backoffice/browser.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace velmora {

class CookieJar;

// The login window "web": a web view filling a window of the full work
// area. The view's profile keeps its cookies in memory only, in step with
// the program's cookie jar both ways.
class WebBrowser : public QObject, public Browser {
    Q_OBJECT
public:
    explicit WebBrowser(CookieJar& jar, QObject* parent = nullptr);
    // A page in a profile the caller keeps (the collection's): its cookies
    // stay in that profile and never reach the jar.
    explicit WebBrowser(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~WebBrowser() override;

    void navigate(const QString& url) override;
    void stop() override;
    QString url() const override;
    void setElementValue(const QString& id, const QString& value) override;
    void setElementReadOnly(const QString& id) override;
    void clickElement(const QString& id) override;
    void runScript(const QString& script) override;
    void evaluateScript(const QString& script, std::function<void(const QString& value)> answer) override;
    void writeDocument(const QString& bodyHtml) override;
    bool documentComplete() const override;
    QString documentBody() override;
    void showWindow() override;
    void hideWindow() override;

    QWidget* window() const { return window_; }
    QWebEngineView* view() const { return view_; }
    QWebEngineProfile* profile() const { return profile_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window of the full work area holding the view.
    void makeWindow(QWebEngineProfile* profile);

    QPointer<QWidget> window_;
    // The login's window fills the work area; a page of a profile given
    // keeps its own size, centred.
    bool fillsWorkArea_ = true;
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
    // The off-screen description document, made on first use, in a profile
    // of its own that refuses every request.
    QWebEngineProfile* documentProfile_ = nullptr;
    QWebEnginePage* document_ = nullptr;
    bool documentLoaded_ = false;
};

// A text as a JavaScript string literal, so that it is never read as script.
QString javaScriptString(const QString& text);

} // namespace velmora
