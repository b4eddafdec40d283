// The download conditions window "down": its lists, and how it hides, stays
// or comes back around a download against the sandbox.

#include "backoffice/gui/downloadwindow.h"
#include "support/officefixture.h"

#include "support/screenshot.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace velmora;
using namespace Qt::StringLiterals;

// Each test slot runs between init() and cleanup(), so every test gets a fresh sandbox fixture and
// a fresh window; the window is built over the fixture's session and reads its lists from it.
class TestDownloadWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::OfficeFixture> f;
    std::unique_ptr<DownloadWindow> window;
    // Every DownloadRequest the window hands to its download callback, in order, so a test can
    // check what the form turned into.
    QList<DownloadRequest> requests;

    // Lists a combo box as "text=data" entries, such as "审核中=1"; a combo that is not found gives
    // an empty list, because the loop tests the pointer before counting.
    QStringList items(const char* name) {
        QStringList out;
        auto* combo = window->findChild<QComboBox*>(QLatin1StringView(name));
        for (int i = 0; combo && i < combo->count(); ++i)
            out.append(combo->itemText(i) + u'=' + combo->itemData(i).toString());
        return out;
    }
    // Selects the entry whose item data equals data; findData gives -1 when there is none, which
    // leaves the combo with no selection.
    void choose(const char* name, const QString& data) {
        auto* combo = window->findChild<QComboBox*>(QLatin1StringView(name));
        QVERIFY(combo);
        combo->setCurrentIndex(combo->findData(data));
    }
    // PushButton1 is the button that starts a download, beside PushButton2 "关闭".
    void start() { window->findChild<QPushButton*>(u"PushButton1"_s)->click(); }

private Q_SLOTS:
    void init() {
        f = std::make_unique<test::OfficeFixture>();
        QVERIFY(f->setUp());
        requests.clear();
        // The callback records the request, then runs the real download with the fixture's command
        // context, so the result comes from the sandbox.
        window = std::make_unique<DownloadWindow>(*f->session, [this](const DownloadRequest& request) {
            requests.append(request);
            CommandContext cx = f->context();
            return downloadProducts(cx, request, LoginWaits{5, 0.01});
        });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The window goes first because it holds a reference to the fixture's session.
    void cleanup() {
        window.reset();
        f.reset();
    }

    void controls() {
        QCOMPARE(window->objectName(), u"down"_s);
        QCOMPARE(window->windowTitle(), u"设置下载后台产品的条件"_s);
        QCOMPARE(items("combo32"), QStringList({u"所有状态="_s, u"审核中=1"_s, u"点击查看失败原因=2"_s,
                                                u"已下架=3"_s, u"正在销售=4"_s}));
        const QStringList groups = items("combo31");
        QVERIFY(groups.size() > 1);
        QCOMPARE(groups.first(), u"所有产品组="_s);
        QCOMPARE(window->findChild<QPushButton*>(u"PushButton2"_s)->text(), u"关闭"_s);
        QVERIFY(window->findChild<QLineEdit*>(u"input1"_s));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QStringList captions;
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            captions.append(label->text());
            // A caption narrower than its text in its own font would be clipped on screen.
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        }
        QCOMPARE(captions, (QStringList{u"产品标题："_s, u"产品组："_s, u"审核状态："_s}));
        test::saveScreenshot(window.get(), u"download"_s);
    }

    // Status 1 is refused by the window itself: the seller is told and the window stays visible.
    void auditingIsRefusedInPlace() {
        choose("combo32", u"1"_s);
        start();
        QCOMPARE(f->interaction.shown, QStringList{u"不能下载审核中的产品"_s});
        QVERIFY(window->isVisible());
    }

    // The title goes out trimmed of its spaces; with no match the window comes back so the
    // conditions can be changed.
    void nothingFoundBringsTheWindowBack() {
        window->findChild<QLineEdit*>(u"input1"_s)->setText(u"  no such title "_s);
        start();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().name, u"no such title"_s);
        QCOMPARE(f->interaction.shown, QStringList{u"没有发现产品"_s});
        QVERIFY(window->isVisible());
    }

    // With the first group entry, whose data is empty, groupId goes out empty; after a download
    // the window stays hidden.
    void downloadLeavesTheWindowHidden() {
        choose("combo32", u"3"_s);
        start();
        QCOMPARE(requests.first().status, u"3"_s);
        QCOMPARE(requests.first().groupId, QString());
        QCOMPARE(f->interaction.shown, QStringList{u"产品下载完成"_s});
        QVERIFY(!window->isVisible());
        // The sandbox product with this pid is stored with the status it was downloaded under.
        RecordSet rs =
            f->session->prodConn.query(u"select checkstatus from prod where pid='1005003300000001'"_s);
        QCOMPARE(rs.count(), 1);
        QCOMPARE(rs.text(u"checkstatus"_s), u"3"_s);
    }
};

QTEST_MAIN(TestDownloadWindow)
#include "tst_downloadwindow.moc"
