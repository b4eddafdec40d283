#include "backoffice/gui/webbrowser.h"

#include "common/network.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <memory>

namespace velmora {

namespace {

// The description document is only read, never fetched for: every request
// it would make (a frame, a style sheet, a plug-in, a picture, a refresh)
// is refused before it leaves. Only the data: address the document itself
// is written as passes; it never reaches a network.
class RefuseEveryRequest : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.requestUrl().scheme() != QLatin1StringView("data")) info.block(true);
    }
};

// The page of the description document: it loads what writeDocument puts
// into it and goes nowhere else, so a refresh, a frame or a form cannot
// replace the description with another page.
class DescriptionPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    // The next navigation is the document being written.
    void expectDocument() { expecting_ = true; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame || !expecting_ || url.scheme() != QLatin1StringView("data")) return false;
        expecting_ = false;
        return true;
    }

private:
    bool expecting_ = false;
};

} // namespace

QString javaScriptString(const QString& text) {
    // A JSON array of one string, without its brackets, is a valid JS literal;
    // U+2028/2029 are escaped by Qt's JSON writer as well.
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return json.mid(1, json.size() - 2);
}

void WebBrowser::makeWindow(QWebEngineProfile* profile) {
    window_ = new QWidget(nullptr, Qt::Window); // owned here, closed with the browser
    window_->setObjectName(QStringLiteral("web"));
    window_->setWindowTitle(QStringLiteral("Internet Explorer"));
    window_->installEventFilter(this);
    // No storage name: an off-the-record profile, so no cookie reaches the disk.
    profile_ = profile ? profile : new QWebEngineProfile(window_);
    view_ = new QWebEngineView(profile_, window_);
    view_->setObjectName(QStringLiteral("wb"));
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool) {
        if (navigationFinished) navigationFinished(view_->url().toString());
    });
}

WebBrowser::WebBrowser(QWebEngineProfile* profile, QObject* parent) : QObject(parent), fillsWorkArea_(false) {
    makeWindow(profile);
    window_->resize(1100, 760);
}

WebBrowser::WebBrowser(CookieJar& jar, QObject* parent) : QObject(parent) {
    makeWindow(nullptr);

    // One cookie store: what the browser receives goes into the jar, what an
    // HTTP answer brings goes into the browser.
    QWebEngineCookieStore* store = profile_->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [&jar](const QNetworkCookie& cookie) { jar.importCookie(cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [&jar](const QNetworkCookie& cookie) { jar.forgetCookie(cookie); });
    connect(&jar, &CookieJar::cookieStored, this, [store](const QNetworkCookie& cookie) { store->setCookie(cookie); });
    for (const QNetworkCookie& cookie : jar.exportCookies())
        store->setCookie(cookie);
}

WebBrowser::~WebBrowser() {
    navigationFinished = nullptr;
    windowClosed = nullptr;
    // The view and the document must go before their profile.
    delete document_;
    if (view_) delete view_;
    delete window_;
}

void WebBrowser::navigate(const QString& url) {
    view_->load(QUrl(url));
}

void WebBrowser::stop() {
    view_->stop();
}

QString WebBrowser::url() const {
    return view_->url().toString();
}

void WebBrowser::setElementValue(const QString& id, const QString& value) {
    runScript(QStringLiteral("(function(){var e=document.getElementById(%1);if(e)e.value=%2;})();")
                  .arg(javaScriptString(id), javaScriptString(value)));
}

void WebBrowser::setElementReadOnly(const QString& id) {
    runScript(QStringLiteral("(function(){var e=document.getElementById(%1);if(e)e.readOnly=true;})();")
                  .arg(javaScriptString(id)));
}

void WebBrowser::clickElement(const QString& id) {
    runScript(QStringLiteral("(function(){var e=document.getElementById(%1);if(e)e.click();})();")
                  .arg(javaScriptString(id)));
}

void WebBrowser::runScript(const QString& script) {
    view_->page()->runJavaScript(script);
}

void WebBrowser::evaluateScript(const QString& script, std::function<void(const QString& value)> answer) {
    view_->page()->runJavaScript(script, QWebEngineScript::MainWorld,
                                 [answer = std::move(answer)](const QVariant& value) {
                                     if (answer) answer(value.typeId() == QMetaType::QString ? value.toString() : QString());
                                 });
}

bool WebBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close && windowClosed) windowClosed();
    return QObject::eventFilter(watched, event);
}

void WebBrowser::writeDocument(const QString& bodyHtml) {
    if (!document_) {
        // Off the record and apart from the login's profile: the document
        // sees no cookie of the back office.
        documentProfile_ = new QWebEngineProfile(window_);
        documentProfile_->setUrlRequestInterceptor(new RefuseEveryRequest(this));
        document_ = new DescriptionPage(documentProfile_);
        // A description is only read here: its scripts and plug-ins never
        // run and its pictures are not fetched.
        QWebEngineSettings* settings = document_->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        connect(document_, &QWebEnginePage::loadFinished, this, [this](bool) { documentLoaded_ = true; });
    }
    documentLoaded_ = false;
    static_cast<DescriptionPage*>(document_)->expectDocument();
    document_->setHtml(QStringLiteral("<html><head></head><body>") + bodyHtml + QStringLiteral("</body></html>"),
                       QUrl(QStringLiteral("about:blank")));
}

bool WebBrowser::documentComplete() const {
    return documentLoaded_;
}

QString WebBrowser::documentBody() {
    if (!document_) return {};
    // The page's own scripts are off; the host's script runs in a world of
    // its own. The answer comes back by callback, which may come after the
    // wait has given up, so it only touches state it shares.
    struct Answer {
        QString body;
        bool answered = false;
        QEventLoop* loop = nullptr;
    };
    auto answer = std::make_shared<Answer>();
    document_->runJavaScript(QStringLiteral("document.body ? document.body.innerHTML : ''"),
                             QWebEngineScript::ApplicationWorld, [answer](const QVariant& result) {
                                 answer->body = result.toString();
                                 answer->answered = true;
                                 if (answer->loop) answer->loop->quit();
                             });
    if (!answer->answered) {
        QEventLoop loop;
        answer->loop = &loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        answer->loop = nullptr;
    }
    return answer->body;
}

void WebBrowser::showWindow() {
    // The full width of the screen and its height less the taskbar.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        if (fillsWorkArea_) {
            window_->setGeometry(area);
        } else {
            window_->resize(window_->size().boundedTo(area.size()));
            window_->move(area.center() - window_->rect().center());
        }
    }
    window_->show();
}

void WebBrowser::hideWindow() {
    window_->hide();
}

} // namespace velmora
