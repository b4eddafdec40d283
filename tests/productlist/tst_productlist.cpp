/*
 * Checks how ProductList turns a fixture's products into grid pages: column order, cell texts,
 * thirty rows a page with the newest first, ticking across pages, search filters, deletion behind
 * a confirmation, category lookups, cost and profit columns, and the reference caches. Each test
 * builds its own GridFixture, which starts with five sample products, and wraps its session in a
 * ProductList. The list keeps no page of its own: it reads `curPage` and `whereSql` from the
 * session on every `loadPage`, so tests change those fields and then load again. Prompts and
 * messages go through `f.ui`, whose queued answers reply to confirmations in order.
 */
#include "backoffice/category.h"
#include "pricing/pricingrules.h"
#include "pricing/sourceprice.h"
#include "productlist/gridfixture.h"
#include "productlist/productlist.h"
#include "storage/queries.h"

#include <QFileInfo>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Returns the first row on the page whose `name1` starts with the prefix, or null. The pointer
// points into `page.rows`, so it is only good while that page is alive.
const GridRow* rowTitled(const GridPage& page, const QString& prefix) {
    for (const GridRow& row : page.rows) {
        if (row.record.text(u"name1"_s).startsWith(prefix)) return &row;
    }
    return nullptr;
}

// Looks up the cell by the field's position in `columnIds()`, so it relies on each row's cells
// being in the same order as the list's columns.
QString cell(const ProductList& list, const GridRow& row, const QString& fieldId) {
    return row.cells.value(list.columnIds().indexOf(fieldId));
}

} // namespace

class TestProductList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void samplePage() {
        test::GridFixture f;
        QVERIFY(f.ready);
        ProductList list(f.session);
        // `refreshBasedic` fills the session caches (category paths, base texts, attribute names
        // and values) that the text cells below are built from.
        list.refreshBasedic();
        const QStringList columns = list.columnIds();
        QCOMPARE(columns.first(), u"pic"_s);
        QCOMPARE(columns.last(), u"id"_s);
        QCOMPARE(columns.at(columns.size() - 2), u"url"_s);

        const GridPage page = list.loadPage();
        QCOMPARE(page.pages.current, 1);
        QCOMPARE(page.pages.count, 1);
        QCOMPARE(page.pages.products, 5);
        QCOMPARE(page.rows.size(), 5);
        // Rows come in descending id order, so the most recently saved product is on top.
        QVERIFY(page.rows.first().id > page.rows.last().id); // newest first

        const GridRow* watch = rowTitled(page, u"Men Automatic Mechanical Watch"_s);
        QVERIFY(watch);
        // Each price tier takes its own line with the range, price and days in padded columns, and
        // a blank line ends the cell. Here quantities 1 to 5 cost $168.16 with 14 days, and 6 to
        // 15 cost $152.37 with 20 days.
        QCOMPARE(cell(list, *watch, u"price"_s),
                 u"1   - 5   $168.16   14天 \r\n6   - 15  $152.37   20天 \r\n\r\n"_s);
        QCOMPARE(cell(list, *watch, u"k1"_s), u"mechanical watch\r\nmen watch\r\nautomatic wristwatch"_s);
        QCOMPARE(cell(list, *watch, u"uploadstatus"_s), u"已上传"_s);
        QCOMPARE(cell(list, *watch, u"checkstatus"_s), u"正在销售"_s);
        QCOMPARE(cell(list, *watch, u"unit"_s), u"piece/pieces"_s);
        QCOMPARE(cell(list, *watch, u"id"_s), QString::number(watch->id));
        // The picture column stays empty in the cells. The picture is given as the row's
        // `picturePath` instead, which is checked at the end.
        QCOMPARE(cell(list, *watch, u"pic"_s), QString());
        QVERIFY(cell(list, *watch, u"cate"_s).contains(u" >> "_s));
        // The category cell is the text that `cateCache` holds for the record's raw `cate` id.
        QCOMPARE(cell(list, *watch, u"cate"_s), f.session.cateCache.text(watch->record.text(u"cate"_s)));
        const QString watchAttrs = cell(list, *watch, u"attr"_s);
        QVERIFY2(watchAttrs.startsWith(u"Brand Name: Velmora Time\r\n"_s), qPrintable(watchAttrs));
        QVERIFY(watchAttrs.endsWith(
            u"Band Material: Stainless Steel\r\nDial Window: Sapphire Crystal\r\nClasp: Folding Clasp\r\n"_s));

        const GridRow* phoneCase = rowTitled(page, u"Shockproof Clear Silicone Phone Case"_s);
        QVERIFY(phoneCase);
        // Prices below one dollar are shown without the leading zero, as in $.89.
        QCOMPARE(cell(list, *phoneCase, u"price"_s),
                 u"1   - 4   $.89      3 天 \r\n5   - 99  $.50      5 天 \r\n\r\n"_s);
        // The sale method cell carries the pack size in parentheses.
        QCOMPARE(cell(list, *phoneCase, u"salemethod"_s), u"打包出售(10)"_s);

        const GridRow* dress = rowTitled(page, u"Women Summer Floral"_s);
        QVERIFY(dress);
        // Value ids become their texts without the translation in parentheses.
        QVERIFY(cell(list, *dress, u"attr"_s).contains(u"Gender: Women\r\n"_s));
        QVERIFY(cell(list, *dress, u"attr"_s).contains(u"Color: Red,Multi\r\n"_s));

        const GridRow* boots = rowTitled(page, u"Women Ankle Boots"_s);
        QVERIFY(boots);
        QCOMPARE(cell(list, *boots, u"checkstatus"_s), u"点击查看失败原因"_s);

        for (const GridRow& row : page.rows) {
            // Each row's picture resolves to a file that exists under the fixture's image/test
            // folder.
            QVERIFY(row.picturePath.startsWith(f.dir.path() + u"/image/test/"_s));
            QVERIFY(QFileInfo(row.picturePath).isFile());
        }
    }

    void picturePaths() {
        test::GridFixture f;
        QVERIFY(f.ready);
        ProductList list(f.session);
        // An empty picture list and an empty field both give no path at all, not a fallback image.
        QCOMPARE(list.picturePath(json::parseDict(u"{\"pic\":\"[]\"}"_s)), QString());
        QCOMPARE(list.picturePath(json::parseDict(u"{\"pic\":\"\"}"_s)), QString());
        QCOMPARE(list.picturePath(json::parseDict(u"{\"pic\":\"[\\\"00000000.jpg\\\"]\"}"_s)),
                 f.dir.path() + u"/skin/nopic.jpg"_s);
    }

    // The 5 sample products plus 31 added make 36, which at 30 a page is 2 pages. Newest first,
    // page 1 opens with the last added product. Page 2 holds the remaining 6: the first added
    // product, then the 5 samples.
    void pagesOfThirty() {
        test::GridFixture f;
        QVERIFY(f.ready);
        const QList<qint64> added = f.addProducts(u"Paged"_s, 31);
        ProductList list(f.session);
        GridPage page = list.loadPage();
        QCOMPARE(page.pages.count, 2);
        QCOMPARE(page.pages.products, 36);
        QCOMPARE(page.rows.size(), 30);
        QCOMPARE(page.rows.first().id, added.last());

        // Setting the session's page is enough to move the list; `loadPage` takes no page
        // argument.
        f.session.curPage = 2;
        page = list.loadPage();
        QCOMPARE(page.pages.current, 2);
        QCOMPARE(page.rows.size(), 6);
        QCOMPARE(page.rows.first().id, added.first());
    }

    void selectAllAfterSearch() {
        test::GridFixture f;
        QVERIFY(f.ready);
        const QList<qint64> matches = f.addProducts(u"Match"_s, 40);
        ProductList list(f.session);
        list.setTicked(matches.first(), true);
        // As the data rows of searchConditions show, "_" leaves a search field unfiltered, so only
        // the fragment narrows the list here.
        list.search(u"match"_s, u"_"_s, u"_"_s, u"_"_s, u"_"_s);
        QCOMPARE(list.tickedCount(), 0); // a new search starts with nothing ticked
        list.selectAll();
        // Select all ticks every one of the 40 matches, not just the 30 on the current page.
        QCOMPARE(list.tickedCount(), 40);
        for (qint64 id : matches)
            QVERIFY(list.isTicked(id));
        // Ticks are mirrored into the session's `selIdDic`, keyed by the id as text with the value
        // "1".
        QCOMPARE(f.session.selIdDic.text(QString::number(matches.first())), u"1"_s);

        // Page 2 of the search shows its rows ticked as well; the other products are not.
        f.session.curPage = 2;
        const GridPage page = list.loadPage();
        // 40 matches at 30 a page leave 10 rows for page 2.
        QCOMPARE(page.rows.size(), 10);
        for (const GridRow& row : page.rows)
            QVERIFY(list.isTicked(row.id));
        // Clearing the filter and going back to page 1 shows every product again, with their ticks
        // unchanged.
        f.session.whereSql = ProductFilter();
        f.session.curPage = 1;
        for (const GridRow& row : list.loadPage().rows) {
            if (!row.record.text(u"name1"_s).startsWith(u"Match"_s)) QVERIFY(!list.isTicked(row.id));
        }

        // Unticks everything, including ticks on pages that are not shown.
        list.clearSelection();
        QCOMPARE(list.tickedCount(), 0);
    }

    // Each row gives the search fragment, check status and group, and the titles expected in the
    // order they were added. Both products are added under every row.
    void searchConditions_data() {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("checkStatus");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("titles");
        const QStringList all = {u"its ok"_s, u"it's a watch"_s};
        QTest::newRow("apostrophe") << u"it's"_s << u"_"_s << u"_"_s << QStringList{u"it's a watch"_s};
        QTest::newRow("letter case ignored")
            << u" IT'S "_s << u"_"_s << u"_"_s << QStringList{u"it's a watch"_s};
        QTest::newRow("underscore is a wildcard")
            << u"it_s"_s << u"_"_s << u"_"_s << QStringList{u"it's a watch"_s};
        QTest::newRow("percent is a wildcard")
            << u"it%watch"_s << u"_"_s << u"_"_s << QStringList{u"it's a watch"_s};
        // A fragment made of a quote, bracket and comment marker must still be matched as text,
        // which here finds nothing.
        QTest::newRow("quote and bracket") << u"')--"_s << u"_"_s << u"_"_s << QStringList{};
        QTest::newRow("status") << u"it"_s << u"4"_s << u"_"_s << QStringList{};
        // Passing the all-groups entry as the group behaves like no group filter, so both products
        // are listed.
        QTest::newRow("no-filter entries") << u"it"_s << u"_"_s << u"所有产品组"_s << all;
    }
    void searchConditions() {
        QFETCH(QString, fragment);
        QFETCH(QString, checkStatus);
        QFETCH(QString, group);
        QFETCH(QStringList, titles);
        test::GridFixture f;
        QVERIFY(f.ready);
        f.addProducts(u"its ok"_s, 1);
        f.addProducts(u"it's a watch"_s, 1);
        ProductList list(f.session);
        list.search(fragment, group, checkStatus, u"_"_s, u"_"_s);
        // Any search sends the grid back to page 1.
        QCOMPARE(f.session.curPage, 1);
        QStringList found;
        for (const GridRow& row : list.loadPage().rows)
            found.prepend(row.record.text(u"name1"_s).section(u' ', 0, -2));
        QCOMPARE(found, titles);
    }

    void emptySearchListsEverything() {
        test::GridFixture f;
        QVERIFY(f.ready);
        ProductList list(f.session);
        list.search(u"  "_s, u"_"_s, u"_"_s, u"_"_s, u"_"_s);
        // A fragment of only spaces sets no filter at all.
        QVERIFY(f.session.whereSql.isEmpty());
        QCOMPARE(list.loadPage().pages.products, 5);
        list.search(QString(), u"_"_s, u"4"_s, u"_"_s, u"_"_s);
        // Among the five samples, only one has check status "4".
        QCOMPARE(list.loadPage().pages.products, 1);
    }

    void deletion() {
        test::GridFixture f;
        QVERIFY(f.ready);
        const QList<qint64> ids = f.addProducts(u"Doomed"_s, 3);
        ProductList list(f.session);

        // With nothing ticked, deletion shows a prompt asking for a selection and returns false
        // without asking for confirmation.
        QVERIFY(!list.deleteTicked());
        QCOMPARE(f.ui.shown, QStringList{u"请选择要删除的产品"_s});

        for (qint64 id : ids)
            list.setTicked(id, true);
        f.ui.shown.clear();
        // Answers are taken from the queue in order, one for each confirmation the list asks.
        f.ui.answers.enqueue(Interaction::Answer::Cancel);
        QVERIFY(!list.deleteTicked());
        QCOMPARE(f.ui.shown, QStringList{u"确定要删除所选的3个产品吗？"_s});
        // Cancel deletes nothing: the 5 samples plus 3 added still make 8, and the ticks stay.
        QCOMPARE(countProducts(f.session.prodConn, ProductFilter()), 8);
        QCOMPARE(list.tickedCount(), 3);

        f.ui.shown.clear();
        f.ui.answers.enqueue(Interaction::Answer::Ok);
        QVERIFY(list.deleteTicked());
        // Ok deletes the 3 ticked products and then reports the count, leaving 5 products and no
        // ticks.
        QCOMPARE(f.ui.shown, (QStringList{u"确定要删除所选的3个产品吗？"_s, u"成功删除3个产品"_s}));
        QCOMPARE(countProducts(f.session.prodConn, ProductFilter()), 5);
        QCOMPARE(list.tickedCount(), 0);
    }

    void categoryInfo() {
        test::GridFixture f;
        QVERIFY(f.ready);
        Dict nam{{u"keep"_s, u"1"_s}};
        Dict va{{u"keep"_s, u"1"_s}};
        // An empty or unknown category returns an empty path and leaves both dictionaries as they
        // were.
        QCOMPARE(getCateInfo(f.session.dataConn, QString(), nam, va), QString());
        QCOMPARE(getCateInfo(f.session.dataConn, u"999999999"_s, nam, va), QString());
        QCOMPARE(nam.keys(), std::vector<QString>{u"keep"_s});
        QCOMPARE(va.keys(), std::vector<QString>{u"keep"_s});

        const QString path = getCateInfo(f.session.dataConn, u"300001001"_s, nam, va);
        QVERIFY2(path.endsWith(u" >> Casual Dresses"_s), qPrintable(path));
        // A known category replaces the dictionaries' earlier contents instead of merging into
        // them.
        QVERIFY(!nam.contains(u"keep"_s));
        bool gender = false;
        for (qsizetype i = 0; i < nam.count(); ++i) {
            if (nam.valueAt(i).toText() == u"Gender"_s) {
                gender = true;
                // Attribute names are stored under full keys; `shortAttrKey` reduces them to the
                // short id used in the caches.
                QCOMPARE(shortAttrKey(nam.keyAt(i)), u"s284"_s);
                QCOMPARE(va.value(nam.keyAt(i)).toDict().text(u"612"_s), u"Men"_s);
            }
        }
        QVERIFY(gender);
    }

    // "成本" and "利润" after the price: 23.5 yuan at 0.14 is 3.29, with the
    // rule's 0.71 shipping 4 dollars a piece; profit is the first tier's
    // price less 10% fees and that cost.
    void costAndProfitColumns_data() {
        QTest::addColumn<QString>("currency"); // empty: no kept source price
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("profit");
        QTest::newRow("profit") << u"CNY"_s << u"10"_s << u"4"_s << u"5"_s;
        // 4 less 10% fees is 3.6, and 3.6 minus the cost of 4 gives -0.4.
        QTest::newRow("a loss") << u"CNY"_s << u"4"_s << u"4"_s << u"-0.4"_s;
        QTest::newRow("no kept source price") << QString() << u"10"_s << QString() << QString();
        // With a currency that has no rate, no cost can be worked out, so both cells stay empty.
        QTest::newRow("no rate") << u"XAU"_s << u"10"_s << QString() << QString();
    }
    void costAndProfitColumns() {
        QFETCH(QString, currency);
        QFETCH(QString, price);
        QFETCH(QString, cost);
        QFETCH(QString, profit);
        test::GridFixture f;
        QVERIFY(f.ready);
        // Builds a one-tier price table for quantities 1 to 9 at the given price and 3 days, in
        // the form `saveProduct` and `keepSourcePrice` take.
        const auto table = [](const QString& pri) -> QString {
            return u"{\"\":[{\"min\":1,\"max\":9,\"pri\":"_s + pri + u",\"days\":3}]}"_s;
        };
        const qint64 id = f.addProducts(u"Costed"_s, 1, Dict{{u"price"_s, table(price)}}).constFirst();
        PricingRules rules = PricingRules::defaults(QDate(2026, 12, 14));
        // A single rule replaces the defaults, so the cost and profit depend on it alone.
        rules.rules = {PriceRule{0, 2, 0, PriceEnding::None, 0, 0.71, 10, 0}};
        QVERIFY(savePricingRules(f.session.prodConn, rules));
        if (!currency.isEmpty())
            QVERIFY(keepSourcePrice(f.session.prodConn, id, SourcePrice{currency, table(u"23.5"_s)}));

        ProductList list(f.session);
        const QStringList columns = list.columnIds();
        // The cost and profit columns sit right after price, in that order.
        QCOMPARE(columns.mid(columns.indexOf(u"price"_s), 3), (QStringList{u"price"_s, u"cost"_s, u"profit"_s}));
        QCOMPARE(list.columnCaption(u"cost"_s), u"成本"_s);
        QCOMPARE(list.columnCaption(u"profit"_s), u"利润"_s);
        const GridPage page = list.loadPage();
        const GridRow* row = rowTitled(page, u"Costed"_s);
        QVERIFY(row);
        QCOMPARE(cell(list, *row, u"cost"_s), cost);
        QCOMPARE(cell(list, *row, u"profit"_s), profit);
    }

    void referenceCaches() {
        test::GridFixture f;
        QVERIFY(f.ready);
        f.session.curPage = 4;
        ProductList list(f.session);
        list.refreshBasedic();
        // Refreshing the caches also resets the grid to page 1.
        QCOMPARE(f.session.curPage, 1);
        QCOMPARE(f.session.cateCache.count(), 5);
        QVERIFY(f.session.basecache.contains(u"uploadstatus"_s));
        const Dict& names = f.session.attrnamecache.value(u"300001001"_s).toDict();
        QCOMPARE(names.text(u"s284"_s), u"Gender"_s);
        QCOMPARE(
            f.session.attrvaluecache.value(u"300001001"_s).toDict().value(u"s284"_s).toDict().text(u"611"_s),
            u"Women"_s);
        // Name keys in the cache are the short form with no underscore, the same form
        // `shortAttrKey` gives.
        for (const QString& key : names.keys())
            QVERIFY2(!key.contains(u'_'), qPrintable(key));
    }
};

QTEST_GUILESS_MAIN(TestProductList)
#include "tst_productlist.moc"
