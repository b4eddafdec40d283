// The description's pass through the off-screen HTML document and the
// cleaning of the blank-page prefixes the engine writes.

#include "backoffice/descriptionpass.h"
#include "common/network.h"
#include "support/scriptedbrowser.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestDescriptionPass : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleaning_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("cleaned");
        // Each row gives what the engine wrote and what cleaning must leave: the about:blank
        // prefix goes from src and href values in either quote style, unquoted and in any case,
        // along with a slash right after it; web addresses and the same words in text stay.
        QTest::newRow("bare name") << u"<img src=\"about:blanka.jpg\">"_s << u"<img src=\"a.jpg\">"_s;
        QTest::newRow("with slash") << u"<img src=\"about:blank/B0F1.jpg\">"_s << u"<img src=\"B0F1.jpg\">"_s;
        QTest::newRow("single quotes, upper case")
            << u"<IMG SRC='ABOUT:BLANKa.jpg' alt=x>"_s << u"<IMG SRC='a.jpg' alt=x>"_s;
        QTest::newRow("unquoted") << u"<img src=about:blanka.jpg>"_s << u"<img src=a.jpg>"_s;
        QTest::newRow("link") << u"<a href=\"about:blank#top\">up</a>"_s << u"<a href=\"#top\">up</a>"_s;
        QTest::newRow("web address intact") << u"<img src=\"http://ae01.alicdn.com/kf/a.jpg\">"_s
                                            << u"<img src=\"http://ae01.alicdn.com/kf/a.jpg\">"_s;
        QTest::newRow("text untouched")
            << u"<p>open about:blank to test</p>"_s << u"<p>open about:blank to test</p>"_s;
        // Several attributes in one element are all cleaned, and a web address between them is
        // kept.
        QTest::newRow("two pictures")
            << u"<p><img src=\"about:blanka.jpg\"><img src=\"http://x/b.jpg\"><img src=\"about:blankc.jpg\"></p>"_s
            << u"<p><img src=\"a.jpg\"><img src=\"http://x/b.jpg\"><img src=\"c.jpg\"></p>"_s;
    }
    void cleaning() {
        QFETCH(QString, written);
        QFETCH(QString, cleaned);
        QCOMPARE(removeBlankPageAddresses(written), cleaned);
    }

    void passReadsTheBodyBackClean() {
        Network network;
        test::ScriptedBrowser browser(network);
        // With documentReadyAfter 2 the document is first complete on the third look, which
        // documentLooks checks below.
        browser.documentReadyAfter = 2;
        const QString html =
            u"<p>Dress</p><img src=\"B0F19570.jpg\" /><img src=\"https://x.test/a.jpg\" />"_s;
        QCOMPARE(normalizeDescriptionHtml(&browser, html, DocumentWaits{5, 0.001}), html);
        // The browser was given the description as its document exactly once.
        QCOMPARE(browser.documents, QStringList{html});
        // It looked until the document was complete.
        QCOMPARE(browser.documentLooks, 3);
    }

    void passGivesUpAtTheLimit() {
        Network network;
        test::ScriptedBrowser browser(network);
        // A count far beyond what the wait allows keeps the document incomplete, so only the limit
        // ends the looking.
        browser.documentReadyAfter = 1000000;
        const QString html = u"<img src=\"a.jpg\">"_s;
        // Read back as it stands when the limit has passed.
        QCOMPARE(normalizeDescriptionHtml(&browser, html, DocumentWaits{0.05, 0.01}), html);
        QVERIFY(browser.documentLooks > 1);
    }

    void noBrowserKeepsTheDescription() {
        // Without a browser the pass returns the description unchanged, using the default waits.
        QCOMPARE(normalizeDescriptionHtml(nullptr, u"<p>x</p>"_s), u"<p>x</p>"_s);
    }
};

QTEST_GUILESS_MAIN(TestDescriptionPass)
#include "tst_descriptionpass.moc"
