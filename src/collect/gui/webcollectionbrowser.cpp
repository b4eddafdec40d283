/*
 * Opens product pages in an embedded web engine for one collection run. The object's single
 * profile is off the record, with a memory cache capped at 16 MiB and no persistent cookies. Every
 * page opened shares that profile, so a check passed on one page holds for later pages of the run.
 * openPage copies the jar's cookies for the address into the profile and builds a WebBrowser with
 * scripts on but new windows, clipboard, plugins and local file access off. It then tops the
 * window with instructions and a skip button that closes it.
 */
#include "collect/gui/webcollectionbrowser.h"

#include "backoffice/gui/webbrowser.h"
#include "common/network.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace velmora {

WebCollectionBrowser::WebCollectionBrowser(CookieJar& jar, QObject* parent)
    : QObject(parent), jar_(jar), profile_(new QWebEngineProfile(this)) {
    // No storage name: off the record. The cache is kept small so that a
    // long run's memory stays level.
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // 16 * 1024 * 1024 is 16,777,216 bytes.
    profile_->setHttpCacheMaximumSize(16 * 1024 * 1024);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
}

WebCollectionBrowser::~WebCollectionBrowser() = default;

std::unique_ptr<Browser> WebCollectionBrowser::openPage(const QString& address) {
    // The marketplace's own cookies, and no other host's.
    const QUrl url(address);
    // The jar yields only the cookies matching this address, and each one is set for that same
    // URL.
    for (const QNetworkCookie& cookie : jar_.cookiesForUrl(url))
        profile_->cookieStore()->setCookie(cookie, url);

    auto page = std::make_unique<WebBrowser>(profile_);
    QWebEngineSettings* settings = page->view()->page()->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);

    QWidget* window = page->window();
    window->setObjectName(QStringLiteral("wall"));
    window->setWindowTitle(QStringLiteral("验证 - 采集产品数据"));
    auto* text = new QLabel(QStringLiteral("此页面要求先通过验证：请在下面的页面上完成验证（例如按住滑块拖到最右边）。"
                                           "通过后采集自动继续；关闭此窗口则跳过这个地址。"),
                            window);
    text->setObjectName(QStringLiteral("wallText"));
    text->setWordWrap(true);
    auto* skip = new QPushButton(QStringLiteral("跳过此地址"), window);
    skip->setObjectName(QStringLiteral("skipWall"));
    // Closing the verification window is how the run skips this address.
    connect(skip, &QPushButton::clicked, window, &QWidget::close);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 6, 8, 6);
    header->addWidget(text, 1);
    header->addWidget(skip);
    // Inserted at index 0 so the header sits above the page view.
    static_cast<QVBoxLayout*>(window->layout())->insertLayout(0, header);
    // The caller owns the returned page; the profile stays with this object.
    return page;
}

} // namespace velmora
