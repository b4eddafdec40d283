#pragma once

#include <QString>

#include <functional>

namespace velmora {

// The embedded web browser the back-office login drives: the desktop program
// shows a web view in the login window, the command line runs the same view
// off-screen, tests use a scripted double. Its cookies are the program's
// cookies (Network's jar), both ways.
class Browser {
public:
    virtual ~Browser() = default;

    virtual void navigate(const QString& url) = 0;
    virtual void stop() = 0;
    // The address of the current document.
    virtual QString url() const = 0;

    // Acting on elements of the current document by id. A value is set as
    // text, never run as script.
    virtual void setElementValue(const QString& id, const QString& value) = 0;
    virtual void setElementReadOnly(const QString& id) = 0;
    virtual void clickElement(const QString& id) = 0;
    virtual void runScript(const QString& script) = 0;
    // Runs a script in the current document beside the page's own scripts
    // (it sees their variables) and hands the script's value, as text, to
    // answer; empty when the script failed or its value is no text.
    virtual void evaluateScript(const QString& script, std::function<void(const QString& value)> answer) = 0;

    // An off-screen HTML document, apart from the page shown: descriptions
    // are put into it as its body and read back in the engine's own writing.
    // Page scripts do not run in it and it loads no pictures.
    virtual void writeDocument(const QString& bodyHtml) = 0;
    // Whether the document written last has finished loading.
    virtual bool documentComplete() const = 0;
    // The body's HTML as the engine writes it now.
    virtual QString documentBody() = 0;

    // The window that holds the browser (nothing for an off-screen browser).
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;

    // Told the address reached at the end of every completed navigation.
    std::function<void(const QString& address)> navigationFinished;
    // Told when the person closes the window that holds the browser.
    std::function<void()> windowClosed;
};

} // namespace velmora
