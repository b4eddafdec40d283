// The grid's view of products that look like one another: which products
// group together, how the view pages and ticks, and what the seller is told
// when there are none.

#include "backoffice/twins.h"
#include "productlist/gridfixture.h"
#include "productlist/productlist.h"
#include "storage/queries.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestTwinView : public QObject {
    Q_OBJECT

private:
    static Dict product(const QString& url, const QString& picture) {
        Dict record{{u"url"_s, url}};
        if (!picture.isEmpty()) record.set(u"pic"_s, QString(u"[\""_s + picture + u"\"]"_s));
        return record;
    }
    static qint64 add(test::GridFixture& f, const QString& title, const Dict& extra) {
        Dict record = extra;
        record.set(u"name1"_s, title);
        return saveProduct(f.session.prodConn, QString(), record, false);
    }

private Q_SLOTS:
    void groups() {
        test::GridFixture f;
        QVERIFY(f.ready);
        // The same Taobao item by two address forms and its Tmall address.
        const qint64 a1 = add(f, u"Linen Dress"_s, product(u"https://item.taobao.com/item.htm?id=620013358999"_s, u"a.jpg"_s));
        add(f, u"Silk Scarf"_s, product(u"https://item.taobao.com/item.htm?id=111"_s, u"s.jpg"_s));
        const qint64 a2 = add(f, u"Linen Dress (copy)"_s,
                              product(u"https://detail.tmall.com/item.htm?spm=a1&id=620013358999"_s, u"b.jpg"_s));
        // Another address but the same title and main picture as a2: a chain.
        const qint64 a3 = add(f, u"Linen Dress (copy)"_s, product(u"https://www.ebay.com/itm/9"_s, u"b.jpg"_s));
        // Same title, another picture: not a twin.
        add(f, u"Linen Dress"_s, product(u"https://www.ebay.com/itm/10"_s, u"c.jpg"_s));
        // Same AliExpress item, newer than everything else.
        const qint64 b1 = add(f, u"Watch"_s, product(u"https://www.aliexpress.com/item/1005001.html"_s, QString()));
        const qint64 b2 = add(f, u"Watch 2"_s, product(u"https://aliexpress.ru/item/1005001.html?sku_id=3"_s, QString()));

        bool ok = false;
        const QList<QList<qint64>> groups = twinGroups(f.session.prodConn, &ok);
        QVERIFY(ok);
        QCOMPARE(groups, (QList<QList<qint64>>{{b2, b1}, {a3, a2, a1}}));
    }

    void gridShowsGroupsThenAllAgain() {
        test::GridFixture f;
        QVERIFY(f.ready);
        ProductList list(f.session);
        list.refreshBasedic();
        QList<qint64> twins = f.addProducts(u"Same"_s, 1, product(u"https://www.dhgate.com/product/x/77.html"_s, u"p.jpg"_s));
        twins += f.addProducts(u"Copy"_s, 1, product(u"https://www.dhgate.com/product/y/77.html"_s, u"q.jpg"_s));
        f.addProducts(u"Filler"_s, 40);
        list.setTicked(twins.first(), true);

        QVERIFY(list.showTwins());
        QVERIFY(f.ui.shown.isEmpty());
        QCOMPARE(list.tickedCount(), 0);
        GridPage page = list.loadPage();
        QCOMPARE(page.pages.products, 2);
        QCOMPARE(page.pages.count, 1);
        QCOMPARE(page.rows.size(), 2);
        QCOMPARE(page.rows.at(0).id, twins.at(1));
        QCOMPARE(page.rows.at(1).id, twins.at(0));
        // Select all ticks the view's products only.
        list.selectAll();
        QCOMPARE(list.tickedCount(), 2);
        // A deleted twin leaves the view.
        QVERIFY(deleteProducts(f.session.prodConn, {twins.at(1)}));
        page = list.loadPage();
        QCOMPARE(page.pages.products, 1);
        QCOMPARE(page.rows.size(), 1);

        // A search shows every product again.
        list.search(QString(), QString(), QString(), QString(), QString());
        QCOMPARE(list.loadPage().pages.products, 5 + 1 + 40);
    }

    void noTwins() {
        test::GridFixture f;
        QVERIFY(f.ready);
        ProductList list(f.session);
        list.refreshBasedic();
        f.session.curPage = 2;
        QVERIFY(!list.showTwins());
        QCOMPARE(f.ui.shown, QStringList{u"没有发现重复的产品。"_s});
        QCOMPARE(f.session.curPage, 2); // the grid stays as it was
        QVERIFY(!f.session.whereSql.twinsOnly);
    }
};

QTEST_GUILESS_MAIN(TestTwinView)
#include "tst_twinview.moc"
