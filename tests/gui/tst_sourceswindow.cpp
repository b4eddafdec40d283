// The window of "跟踪货源": a reading of sandbox pages that moved, listed
// with its summary; the re-price button offered for the price changes only.
#include "collect/gui/sourceswindow.h"
#include "pricing/pricingrules.h"
#include "support/collecteditems.h"
#include "support/screenshot.h"

#include <QDate>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::sandbox;
using namespace Qt::StringLiterals;

class TestSourcesWindow : public QObject {
    Q_OBJECT

private:
    test::CollectFixture fx_;
    QList<qint64> ids_;

private Q_SLOTS:
    // Runs once: sets up the fixture, saves pricing rules with a CNY rate for today, and collects
    // five sandbox items whose ids land in ids_ in the order 3, 7, 11, 15, 19.
    void initTestCase() {
        QVERIFY(fx_.setUp());
        PricingRules rules = PricingRules::defaults(QDate::currentDate());
        rules.setRate(u"CNY"_s, 0.14, QDate::currentDate());
        QVERIFY(savePricingRules(fx_.session->prodConn, rules));
        ids_ = test::collectTaobaoItems(fx_, {3, 7, 11, 15, 19});
        QCOMPARE(ids_.size(), 5);
    }

    void showsChangesAndOffersRepricing() {
        // Changes four of the five sandbox pages. The expected lines below show how each must
        // read; for example, 13.5 to 16.2 is a 20% rise because 2.7 / 13.5 = 0.2, and 17.5 to 14
        // is a 20% fall.
        fx_.sandbox.setMarketItem(Host::Taobao, 3, MarketItem{16.2, -1, 0});
        fx_.sandbox.setMarketItem(Host::Taobao, 7, MarketItem{14, 8, 0});
        fx_.sandbox.setMarketItem(Host::Taobao, 11, MarketItem{0, 0, 0});
        fx_.sandbox.setMarketItem(Host::Taobao, 15, MarketItem{0, -1, 410});
        CommandContext cx = fx_.context();
        // Points the fifth product's source address at a page that is not among the collected
        // items; its line expects a failed read, and the summary counts it apart from the four
        // that were read.
        QVERIFY(fx_.session->prodConn.exec(u"update prod set url=? where id=?"_s,
                                           {fx_.url(Host::Taobao, u"/item.htm?id=9001"_s), ids_[4]}));
        const SourceReading reading = readSources(cx, ids_);

        SourcesWindow window;
        QList<int> asked;
        // The callback records how many price changes the reading it receives holds; only the rise
        // and the fall count, so 2 is expected.
        window.reprice = [&](const SourceReading& changed) { asked.append(priceChangeCount(changed)); };
        window.showReading(reading);
        window.show();
        QCOMPARE(window.windowTitle(), u"跟踪货源"_s);
        QCOMPARE(window.summary()->text(), u"已读取4个产品的货源：涨价1个，降价1个，缺货1个，已下架1个；1个读取失败。"_s);
        QStringList lines;
        for (int i = 0; i < window.changes()->count(); ++i) lines.append(window.changes()->item(i)->text());
        const auto p = [this](int n) -> QString { return u"产品"_s + QString::number(ids_[n]) + u"："_s; };
        QCOMPARE(lines, (QStringList{p(0) + u"采集价格上涨20%（13.5 → 16.2 CNY）"_s,
                                     p(1) + u"采集价格下降20%（17.5 → 14 CNY）"_s, p(2) + u"货源缺货"_s,
                                     p(3) + u"货源已下架（HTTP 410）"_s,
                                     p(4) + u"无法读取货源（货源网站要求验证，未能读取）"_s}));
        QCOMPARE(window.repriceButton()->text(), u"按新成本重新定价2个产品"_s);
        test::saveScreenshot(&window, u"source-changes"_s);

        QTest::mouseClick(window.repriceButton(), Qt::LeftButton);
        QCOMPARE(asked, QList<int>{2});
        // After one click the button stays disabled, so a reading is repriced at most once.
        QVERIFY(!window.repriceButton()->isEnabled()); // once

        // Nothing priced moved: nothing to reprice.
        window.showReading(SourceReading{});
        // An empty reading gives the no-change summary and leaves the button disabled.
        QCOMPARE(window.summary()->text(), u"已读取0个产品的货源：没有变化。"_s);
        QVERIFY(!window.repriceButton()->isEnabled());
    }
};

QTEST_MAIN(TestSourcesWindow)
#include "tst_sourceswindow.moc"
