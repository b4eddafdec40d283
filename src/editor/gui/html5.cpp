#include "editor/gui/html5.h"

#include "backoffice/picturestore.h"
#include "startup/session.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
constexpr int browserHeight = 8500;
constexpr int tipHeight = 252;
constexpr int scriptTimeoutMs = 10000;

// A JavaScript string literal holding text.
QString scriptText(const QString& text) {
    return json::toJson(Value(text));
}
} // namespace

Html5::Html5(Session& session, QWidget* parent)
    : FieldControl(parent), session_(session), view_(new QWebEngineView(this)) {
    view_->setObjectName(u"browser"_s);
    QWebEngineSettings* settings = view_->settings();
    // The page is our own; descriptions are data. Nothing opens windows or
    // reaches other sites on the page's behalf.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    connect(view_, &QWebEngineView::titleChanged, this, &Html5::titleChanged);
    connect(view_, &QWebEngineView::loadFinished, this, &Html5::loadFinished);
}

void Html5::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                 int titleAlign) {
    Q_UNUSED(baseData);
    setUpCommon(d, orderNum, titleWidth, showTips, titleAlign);
    const int width = d.value(u"e"_s).toInt();
    place(view_, titleWidth, 0, width - titleWidth, browserHeight);
    placeTip(titleWidth, browserHeight, width - titleWidth, true);
    setSizeTwips(width, browserHeight + tipHeight);
    ready_ = false;
    failed_ = false;
    const QString page = session_.path(u"web/window.html"_s);
    if (!QFileInfo(page).isFile()) {
        // Fails after the caller has had the chance to connect.
        QTimer::singleShot(0, this, &Html5::fail);
        failed_ = true;
        return;
    }
    view_->load(QUrl::fromLocalFile(page));
}

void Html5::titleChanged(const QString& title) {
    // The page announces its editor by a title naming it.
    if (ready_ || !title.contains(u"fckeditor"_s, Qt::CaseInsensitive)) return;
    ready_ = true;
    Q_EMIT pageReady();
}

void Html5::loadFinished(bool ok) {
    if (!ok && !ready_) fail();
}

void Html5::fail() {
    failed_ = true;
    Q_EMIT pageFailed();
}

bool Html5::waitReady() const {
    if (ready_) return true;
    if (failed_) return false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &Html5::pageReady, &loop, &QEventLoop::quit);
    connect(this, &Html5::pageFailed, &loop, &QEventLoop::quit);
    timer.start(readyTimeout_ * 1000);
    loop.exec();
    return ready_;
}

QVariant Html5::runScript(const QString& script) const {
    struct Answer {
        QVariant result;
        bool done = false;
        QEventLoop loop;
    };
    // The answer may come after a time-out; it then finds the shared state alive.
    auto answer = std::make_shared<Answer>();
    std::weak_ptr<Answer> waiting = answer;
    view_->page()->runJavaScript(script, [waiting](const QVariant& result) {
        if (auto a = waiting.lock()) {
            a->result = result;
            a->done = true;
            a->loop.quit();
        }
    });
    if (!answer->done) {
        QTimer::singleShot(scriptTimeoutMs, &answer->loop, &QEventLoop::quit);
        answer->loop.exec();
    }
    return answer->result;
}

QString Html5::pictureFolder() const {
    return velmora::pictureFolder(session_.programFolder, session_.curAccount);
}

Value Html5::value() const {
    if (!waitReady()) return QString();
    stored_ = runScript(u"getdes()"_s).toString();
    // Only pictures of the account's folder stay local: a path in the page
    // never has a file of the machine copied in, and web pictures stay on the web.
    PictureStore store = pictureStore(session_, session_.curAccount);
    stored_ = storeHtmlPictures(store, stored_, false, LocalFiles::Refused, RemotePictures::Kept);
    return stored_;
}

void Html5::setValue(const Value& value) {
    stored_ = showHtmlPictures(value.toText(), pictureFolder());
    if (!waitReady()) return;
    runScript(u"setdes("_s + scriptText(stored_) + u");"_s);
}

QString Html5::value2() const {
    if (!waitReady()) return {};
    stored_ = runScript(u"getdes()"_s).toString();
    return stored_;
}

void Html5::setValue2(const QString& html) {
    if (!waitReady()) return;
    stored_ = html;
    runScript(u"setdes("_s + scriptText(stored_) + u");"_s);
}

} // namespace velmora
