/*
 * Brings description HTML into the form the browser engine writes. It loads the HTML into an
 * off-screen document, reads the body back, then strips the about:blank prefixes the engine puts
 * on relative addresses.
 */
#include "backoffice/descriptionpass.h"

#include "backoffice/browser.h"
#include "common/text.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace velmora {

QString normalizeDescriptionHtml(Browser* browser, const QString& html, const DocumentWaits& waits) {
    if (!browser) return html;
    browser->writeDocument(html);
    QElapsedTimer clock;
    clock.start();
    // Polls until the document is complete or the limit passes (with 5 and 1, about five waits);
    // the body is read either way.
    while (!browser->documentComplete() && clock.elapsed() < qint64(waits.limitSeconds * 1000))
        waitSeconds(waits.pollSeconds);
    return removeBlankPageAddresses(browser->documentBody());
}

QString removeBlankPageAddresses(const QString& html) {
    // An attribute name, "=", an optional quote, then the prefix.
    static const QRegularExpression prefix(
        QStringLiteral(R"~((\s(?:src|href|background)\s*=\s*["']?)about:blank/?)~"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = html;
    out.replace(prefix, QStringLiteral("\\1"));
    return out;
}

} // namespace velmora
