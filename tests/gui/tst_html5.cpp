/*
 * Tests Html5, the description field that shows a web page holding a CKEditor instance named des
 * inside a browser view. initTestCase builds one fixture and one Html5, which the tests needing a
 * working page share. The failure tests build their own fixture and Html5. runInPage drives
 * JavaScript in the page and waits for its answer, and traces reads the marks a description's
 * script would leave. main sets the browser flags before the application exists.
 */
#include "editor/editorfixture.h"
#include "backoffice/picturestore.h"
#include "editor/gui/html5.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include <unistd.h>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

namespace {

// runJavaScript answers asynchronously, so the event loop turns in 20 ms steps until the callback
// has run or 10 s have passed. On timeout the result is an empty QVariant.
QVariant runInPage(Html5& html, const QString& script) {
    QVariant result;
    bool done = false;
    html.view()->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QTest::qWait(20);
    return result;
}

// What a description's script would leave behind if it ever ran, in the page
// or in the editor's own frame.
QString traces(Html5& html) {
    // Gives "undefined/undefined/undefined" only when none of the page window, the editor's
    // document window and the top window carries pwned.
    return runInPage(
               html,
               u"(function(){ var f = CKEDITOR.instances.des.document.$.defaultView;"
               " return String(window.pwned) + '/' + String(f.pwned) + '/' + String(window.top.pwned); })()"_s)
        .toString();
}

struct DescriptionFixture : EditorFixture {
    // Also copies the staged web folder into the fixture's folder, and ready turns false if that
    // copy fails.
    DescriptionFixture() { ready = ready && copyStagedFolders(dir.path(), {QStringLiteral("web")}); }
};

} // namespace

class TestHtml5 : public QObject {
    Q_OBJECT

    // One program folder and one editor page for the tests that need a working
    // page: starting the browser is the slow part.
    std::unique_ptr<DescriptionFixture> shared_;
    std::unique_ptr<Html5> html_;

private Q_SLOTS:
    // The shared fixture must be ready before Html5 is built on its session.
    void initTestCase() {
        shared_ = std::make_unique<DescriptionFixture>();
        QVERIFY(shared_->ready);
        html_ = std::make_unique<Html5>(shared_->session);
        html_->init(shared_->def(u"des"_s), {}, 9);
    }

    void cleanupTestCase() {
        // The editor goes first, before the session it was built on.
        html_.reset();
        shared_.reset();
    }

    void layoutAndReadiness() {
        DescriptionFixture& f = *shared_;
        Html5& html = *html_;
        // The height is 8500 twips plus 252 for the hint line, the same hint height the other
        // field controls add. The width comes from the definition's "e".
        QCOMPARE(html.heightTwips(), 8500 + 252);
        QCOMPARE(html.widthTwips(), f.def(u"des"_s).value(u"e"_s).toInt());
        QVERIFY(html.waitReady());
        QVERIFY(html.isReady());
        // Both page functions, getdes and setdes, must exist once the page is ready.
        QCOMPARE(runInPage(html, u"typeof getdes + typeof setdes"_s).toString(), u"functionfunction"_s);
        // The editor runs with its toolbar.
        QVERIFY(runInPage(html, u"document.querySelectorAll('.cke_toolbar').length"_s).toInt() > 0);
    }

    void descriptionRoundTrip() {
        DescriptionFixture& f = *shared_;
        const QString folder = pictureFolder(f.session.programFolder, u"test"_s);
        // Takes the first jpg by name in the picture folder for "test", and the test fails if
        // there is none.
        const QString picture = QDir(folder).entryList({u"*.jpg"_s}, QDir::Files, QDir::Name).value(0);
        QVERIFY(!picture.isEmpty());
        Html5& html = *html_;
        const QString description =
            u"<p style=\"color:#ff0000;\">Red <strong>steel</strong> watch</p>"
            "<table border=\"1\"><tbody><tr><td>Size</td><td>40 mm</td></tr></tbody></table>"
            "<p><img src=\""_s +
            picture + u"\" /></p>"_s;
        // setValue takes stored names. value2 gives the page-side form with the full path, and
        // value turns that back into the bare name.
        html.setValue(description);
        // The page sees the full path of the picture...
        const QString shown = html.value2();
        QVERIFY2(shown.contains(folder + picture), qPrintable(shown));
        // ...and the value gives the stored name back, with the table and the style kept.
        const QString stored = html.value().toText();
        QVERIFY2(stored.contains(u"src=\""_s + picture + u"\""_s), qPrintable(stored));
        QVERIFY(!stored.contains(folder));
        QVERIFY(stored.contains(u"<table"_s));
        QVERIFY(stored.contains(u"<td>40 mm</td>"_s));
        QVERIFY(stored.contains(u"color:#ff0000"_s));
        QVERIFY(stored.contains(u"<strong>steel</strong>"_s));
    }

    void scriptsNeverRun_data() {
        // Each row hides a script a different way: inside a tag name, in event handlers, in a link
        // with a leading space, in a frame's srcdoc and in svg. Each writes its own number, so a
        // failing trace shows which one ran.
        QTest::addColumn<QString>("description");
        QTest::newRow("script over several lines")
            << u"<p>a</p><script type=\"text/javascript\">\nwindow.pwned = 1;\n"
               "window.top.pwned = 1;\n</script><p>b</p>"_s;
        QTest::newRow("script inside a script name")
            << u"<p>a</p><scr<script>x</script>ipt>window.top.pwned=2</script>"_s;
        QTest::newRow("event handler")
            << u"<img src=\"nothing.jpg\" onerror=\"window.top.pwned=3\"><p onclick=\"x()\">b</p>"_s;
        QTest::newRow("script address") << u"<a href=\" javascript:window.top.pwned=4\">link</a>"_s;
        QTest::newRow("frame") << u"<iframe srcdoc=\"<script>top.pwned=5</script>\"></iframe><p>c</p>"_s;
        QTest::newRow("svg")
            << u"<svg><script>top.pwned=6</script></svg><svg onload=\"top.pwned=7\"></svg>"_s;
    }
    void scriptsNeverRun() {
        QFETCH(QString, description);
        Html5& html = *html_;
        // setValue2 hands the raw description to the page side. The 1 s wait leaves time for any
        // handler to fire, and then the page's HTML must hold none of the script forms.
        html.setValue2(description);
        QTest::qWait(1000); // time for a handler that would fire
        QCOMPARE(traces(html), u"undefined/undefined/undefined"_s);
        const QString back = html.value2();
        QVERIFY2(!back.contains(u"<script"_s, Qt::CaseInsensitive), qPrintable(back));
        QVERIFY2(!back.contains(u"javascript:"_s, Qt::CaseInsensitive), qPrintable(back));
        QVERIFY2(!back.contains(u"onerror"_s, Qt::CaseInsensitive), qPrintable(back));
        QVERIFY2(!back.contains(u"onclick"_s, Qt::CaseInsensitive), qPrintable(back));
        QVERIFY2(!back.contains(u"<iframe"_s, Qt::CaseInsensitive), qPrintable(back));
        QVERIFY2(!back.contains(u"onload"_s, Qt::CaseInsensitive), qPrintable(back));
        // Clicking the link does nothing either.
        runInPage(html, u"(function(){ var a = CKEDITOR.instances.des.document.$.querySelector('a');"
                        " if (a) a.click(); })()"_s);
        // The click on the link, if one remains, gets 300 ms before the traces are read again.
        QTest::qWait(300);
        QCOMPARE(traces(html), u"undefined/undefined/undefined"_s);
    }

    void missingPageFailsQuickly() {
        // Without the web folder the page cannot load. waitReady must fail within 5 s, setValue is
        // then ignored so the value stays empty, and pageFailed is emitted exactly once.
        EditorFixture f; // no web/ folder
        Html5 html(f.session);
        QSignalSpy failed(&html, &Html5::pageFailed);
        html.init(f.def(u"des"_s));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!html.waitReady());
        html.setValue(u"<p>x</p>"_s);
        QCOMPARE(html.value(), Value(QString()));
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(html.hasFailed());
        QTRY_COMPARE(failed.count(), 1);
    }

    void pageWithoutEditorTimesOut() {
        DescriptionFixture f;
        // A page that never announces its editor.
        QFile page(f.session.path(u"web/window.html"_s));
        QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        page.write("<html><body>nothing here</body></html>");
        page.close();
        Html5 html(f.session);
        // A page that loads but never announces an editor must still end waitReady, here with a
        // timeout of 2 and within 6 s.
        html.setReadyTimeout(2);
        html.init(f.def(u"des"_s));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!html.waitReady());
        QVERIFY(clock.elapsed() < 6000);
    }
};

int main(int argc, char** argv) {
    // The browser's sandbox cannot start as root, and there is no GPU here.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                geteuid() == 0 ? "--no-sandbox --disable-gpu" : "--disable-gpu");
    QApplication app(argc, argv);
    TestHtml5 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_html5.moc"
