// The collect window with the Alibaba and AliExpress sites: a store of three
// list pages collected into the grid, and the picture question's answer
// reaching the descriptions.

#include "collect/collectmessages.h"
#include "collect/gui/collectwindow.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/collectfixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

class RecordingGrid : public GridHooks {
public:
    QStringList calls;
    void clearFilter() override { calls.append(u"clearFilter"_s); }
    void refreshBasedic() override { calls.append(u"refreshBasedic"_s); }
    void loadData() override { calls.append(u"loadData"_s); }
};

} // namespace

class TestAlibabaWindow : public QObject {
    Q_OBJECT

private:
    // Set up once in initTestCase and shared by every data row, so collectsAStore clears its
    // recorded messages and grid calls before each row.
    test::CollectFixture fx_;
    RecordingGrid grid_;

private Q_SLOTS:
    // Runs once before all rows; hooking grid_ into the session makes the window's grid updates
    // land in grid_.calls for the check after each run.
    void initTestCase() {
        QVERIFY(fx_.setUp());
        fx_.session->grid = &grid_;
    }

    // Only the AliExpress rows expect the picture question, so only they carry an answer; the
    // Alibaba row has an empty answer and expects just the done message.
    void collectsAStore_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer"); // to the picture question; empty: none expected
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("remoteDescriptionPictures");
        const QStringList asked{messages::aliexpressPictureQuestion, messages::collectDone};
        QTest::newRow("aliexpress, answered no") << u"全球速卖通"_s << u"no"_s << asked << true;
        QTest::newRow("aliexpress, answered yes") << u"全球速卖通"_s << u"yes"_s << asked << false;
        QTest::newRow("alibaba") << u"阿里巴巴国际站"_s << QString() << QStringList{messages::collectDone}
                                 << false;
    }

    void collectsAStore() {
        QFETCH(QString, title);
        QFETCH(QString, answer);
        QFETCH(QStringList, shown);
        QFETCH(bool, remoteDescriptionPictures);
        fx_.interaction.shown.clear();
        grid_.calls.clear();
        // An answer is queued only when the row expects the question; the final isEmpty check
        // fails if a queued answer goes unused.
        if (!answer.isEmpty())
            fx_.interaction.answers.enqueue(answer == u"no"_s ? Interaction::Answer::No
                                                              : Interaction::Answer::Yes);
        // Each row collects the store afresh: products already in the account are skipped.
        for (const auto host : {sandbox::Host::AliExpress, sandbox::Host::Alibaba})
            QVERIFY(fx_.session->prodConn.exec(u"delete from prod where url like ?"_s, {QVariant(fx_.url(host, u"/"_s) + u'%')}));
        // The ids before the run let the test count exactly the products this run added.
        const QList<qint64> before = productIds(fx_.session->prodConn, ProductFilter());

        // A QPointer becomes null when the window is deleted, which QTRY_VERIFY below waits for
        // after the run.
        QPointer<CollectWindow> window = new CollectWindow(*fx_.session);
        window->curtitle = title;
        window->show();
        window->refre();
        const QString site = window->website()->currentData().toString();
        // Any combo value other than "alibaba" maps to the AliExpress host, so the store URL
        // matches the site the title selected.
        const auto host = site == u"alibaba"_s ? sandbox::Host::Alibaba : sandbox::Host::AliExpress;
        window->urls()->setPlainText(fx_.url(host, u"/store/1234/"_s));
        QTest::mouseClick(window->startButton(), Qt::LeftButton);

        // The last message goes on with the run's summary.
        QCOMPARE(fx_.interaction.shown.size(), shown.size());
        // Every message except the last must match exactly; for the Alibaba row shown.size() is 1,
        // so this compares two empty lists.
        QCOMPARE(fx_.interaction.shown.mid(0, shown.size() - 1), shown.mid(0, shown.size() - 1));
        // The last message must begin with the expected text followed by the summary line, which
        // reports 9 saved products.
        QVERIFY2(fx_.interaction.shown.constLast().startsWith(shown.constLast() +
                                                               u"\n共保存 9 个产品，其中\n缺少价格："_s),
                 qPrintable(fx_.interaction.shown.constLast()));
        // Each grid hook must be called exactly once, in this order, after the run.
        QCOMPARE(grid_.calls, (QStringList{u"clearFilter"_s, u"refreshBasedic"_s, u"loadData"_s}));
        QTRY_VERIFY(window.isNull()); // closed once the run ended
        const QList<qint64> after = productIds(fx_.session->prodConn, ProductFilter());
        QCOMPARE(after.size(), before.size() + 9);
        // The newest product is the store's last one.
        RecordSet row = productById(fx_.session->prodConn, after.constFirst());
        const Dict product = readRecord(row);
        QCOMPARE(product.text(u"name1"_s), u"TPU Phone Case for iPhone Style 109"_s);
        QCOMPARE(product.text(u"cate"_s), u"300003001"_s);
        QCOMPARE(product.text(u"group1"_s), u"Phone Cases"_s);
        // The pic field holds JSON, and its list must have 3 entries.
        QCOMPARE(json::parse(product.text(u"pic"_s)).toList().count(), 3);
        const QString remote = fx_.sandbox.baseUrl(host) + u"/kf/desc-109.jpg"_s;
        // The "no" row keeps the sandbox's remote description picture URL; the "yes" and Alibaba
        // rows must not contain it.
        QCOMPARE(product.text(u"des"_s).contains(remote), remoteDescriptionPictures);
        // Either way, the description still has image tags; only their sources differ.
        QVERIFY(product.text(u"des"_s).contains(u"<img src=\""_s));
        // The answer was taken by the question, and nothing else was asked.
        QVERIFY(fx_.interaction.answers.isEmpty());
    }
};

QTEST_MAIN(TestAlibabaWindow)
#include "tst_alibabawindow.moc"
