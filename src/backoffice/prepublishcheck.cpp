/*
 * Checks products before publishing and reports why each would fail. checkProducts sorts and
 * deduplicates the ids, reads the checked columns slice by slice and passes each row to a
 * ProductChecker. The checker adds its own category, attribute, text, freight, group, unit and lot
 * checks to the PostRules the upload shares, and LossGuard's problems follow; afterwards, ticked
 * twins are marked. Large runs hand the reading to two SliceReaders threads with their own
 * read-only connections, while the calling thread takes the slices in order. The resulting list
 * feeds a summary sentence, a text report of failures and a JSON report of every product.
 */
#include "backoffice/prepublishcheck.h"

#include "backoffice/attrtree.h"
#include "backoffice/category.h"
#include "backoffice/postrules.h"
#include "backoffice/twins.h"
#include "common/number.h"
#include "common/text.h"
#include "pricing/productcost.h"
#include "startup/fieldrules.h"
#include "startup/session.h"
#include "storage/productslices.h"
#include "storage/queries.h"
#include "storage/records.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Joins several values in one column, as in check-list attributes and product groups.
const QString multiSeparator = u"|||"_s;

QString quoted(const QString& text) {
    return u"“"_s + text + u"”"_s;
}

// The text the seller sees for an attribute value: the option's text, or
// the typed text itself; values of a check list joined by "、".
QString attrValueText(const Dict& definition, const QString& value) {
    // Options map a stored value to its text; e.g. value a|||b with options {a: 红} gives 红、b.
    const Dict& options = definition.value(u"bb"_s).toDict();
    QStringList texts;
    for (const QString& part : value.split(multiSeparator)) {
        const QString text = options.text(part);
        texts.append(text.isEmpty() ? part : text);
    }
    return texts.join(u"、"_s);
}

} // namespace

QStringList checkedColumns() {
    // The columns read for a check, both on the calling thread and in the reader threads.
    return {u"name1"_s, u"k1"_s,     u"k2"_s,       u"k3"_s,     u"summary"_s, u"pic"_s,
            u"cate"_s,  u"attr"_s,   u"group1"_s,   u"unit"_s,   u"salemethod"_s, u"lotnum"_s,
            u"price"_s, u"shiptemp"_s, u"ship"_s, u"custom"_s, u"des"_s};
}

ProductChecker::ProductChecker(Session& session)
    : session_(session), rules_(session), leaves_(getLeafCates(session.dataConn)) {
    // Group names are the values, not the keys, of basecache group1, which is what checkGroups
    // matches against.
    const Dict& groups = session.basecache.value(u"group1"_s).toDict();
    for (qsizetype i = 0; i < groups.count(); ++i)
        groupNames_.insert(groups.valueAt(i).toText());
}

QStringList ProductChecker::check(const Dict& row) {
    QStringList problems;
    const QString cate = trimBlanks(row.text(u"cate"_s));
    // The category is checked first, because the attribute check depends on its outcome.
    checkCategory(cate, problems);
    // Attributes only mean something on a category the account still has.
    if (problems.isEmpty()) checkAttributes(cate, trimBlanks(row.text(u"attr"_s)), problems);
    checkTexts(row, problems);
    // What the upload itself refuses, in its own words.
    problems += rules_.pictures(trimBlanks(row.text(u"pic"_s)));
    problems += rules_.descriptionPictures(row.text(u"des"_s));
    problems += rules_.customAttributes(row.text(u"custom"_s));
    problems += rules_.prices(trimBlanks(row.text(u"price"_s)));
    checkFreight(trimBlanks(row.text(u"shiptemp"_s)), trimBlanks(row.text(u"ship"_s)), problems);
    checkGroups(trimBlanks(row.text(u"group1"_s)), problems);
    checkUnitAndLot(row, problems);
    return problems;
}

void ProductChecker::checkCategory(const QString& cate, QStringList& problems) {
    if (cate.isEmpty()) {
        problems.append(u"未选择产品类目"_s);
        return;
    }
    // The tree the back office sent at the last login counts as well, when
    // this run has one.
    const bool current = leaves_.contains(cate) && (session_.newCate.isEmpty() || session_.newCate.contains(cate));
    // For example, a category in leaves_ but absent from a non-empty newCate is reported as
    // outdated.
    if (!current) problems.append(u"类目已失效，请更新类目数据后重新选择类目（类目ID："_s + cate + u"）"_s);
}

void ProductChecker::checkAttributes(const QString& cate, const QString& attrText, QStringList& problems) {
    // A row's attribute verdict depends only on category and attribute text, so products sharing
    // both reuse one result; the newline keeps the two from running together.
    const QString memo = cate + u'\n' + attrText;
    auto known = attrProblems_.constFind(memo);
    if (known == attrProblems_.cend()) {
        auto tree = attrTrees_.constFind(cate);
        // Attribute trees are cached per category for the checker's life.
        if (tree == attrTrees_.cend()) tree = attrTrees_.insert(cate, getAttrTree(session_.dataConn, cate));
        const Dict chosen = json::parseDict(attrText.isEmpty() ? u"{}"_s : attrText);
        // The upload fills an empty required attribute itself; name the value
        // it would post.
        Dict posted = chosen;
        Dict definitions;
        // resolveAttrValues fills posted with what the upload would send and definitions with the
        // attribute definitions it used.
        resolveAttrValues(posted, *tree, definitions);
        QStringList found;
        for (qsizetype i = 0; i < definitions.count(); ++i) {
            const Dict& definition = definitions.valueAt(i).toDict();
            // Only definitions whose n is 1, which the text calls required, and which are blank in
            // the chosen values are reported, each naming the value the upload would use.
            if (definition.value(u"n"_s).toInt() != 1) continue;
            const QString& key = definitions.keyAt(i);
            if (!trimBlanks(chosen.text(key)).isEmpty()) continue;
            found.append(u"必填属性"_s + quoted(definition.text(u"c"_s)) + u"未选择，上传时将使用"_s +
                         quoted(attrValueText(definition, posted.text(key))));
        }
        known = attrProblems_.insert(memo, found);
    }
    // The cached list is appended even when empty.
    problems.append(*known);
}

void ProductChecker::checkTexts(const Dict& row, QStringList& problems) {
    for (const QString& field : {u"name1"_s, u"k1"_s, u"k2"_s, u"k3"_s, u"summary"_s}) {
        const Dict& definition = session_.fieldDefs.value(field).toDict();
        // Each of the five text fields is checked with checkValue against its definition and
        // prefixed with the field's c text.
        const QString problem = checkValue(trimBlanks(row.text(field)), definition);
        if (!problem.isEmpty()) problems.append(definition.text(u"c"_s) + problem);
    }
}

void ProductChecker::checkFreight(const QString& shiptemp, const QString& ship, QStringList& problems) {
    // Empty or -1 means no template was chosen; then a non-empty custom freight in ship is
    // required, and no template lookup happens.
    if (shiptemp.isEmpty() || shiptemp == u"-1"_s) {
        // The product's own freight goes into the working template.
        if (json::parseDict(ship.isEmpty() ? u"{}"_s : ship).isEmpty())
            problems.append(u"未选择运费模板，也没有设置自定义运费"_s);
        return;
    }
    // A chosen template must be a key of the template list cached in basecache.
    if (!session_.basecache.value(u"shiptemp"_s).toDict().contains(shiptemp))
        problems.append(u"运费模板不存在，请更新运费模板后重新选择（模板ID："_s + shiptemp + u"）"_s);
}

void ProductChecker::checkGroups(const QString& groups, QStringList& problems) {
    if (groups.isEmpty()) return;
    for (const QString& name : groups.split(multiSeparator)) {
        // Empty parts, as from a trailing separator, are skipped, and each unknown name is its own
        // problem.
        if (!name.isEmpty() && !groupNames_.contains(name))
            problems.append(u"产品组"_s + quoted(name) + u"不存在，请先在后台建立产品组并更新数据"_s);
    }
}

void ProductChecker::checkUnitAndLot(const Dict& row, QStringList& problems) {
    const QString unit = trimBlanks(row.text(u"unit"_s));
    if (!unit.isEmpty() && !session_.basecache.value(u"unit"_s).toDict().contains(unit))
        problems.append(u"计量单位不存在："_s + unit);

    const Dict& methods = session_.fieldDefs.value(u"salemethod"_s).toDict().value(u"bb"_s).toDict();
    QString method = trimBlanks(row.text(u"salemethod"_s));
    // A blank sale method falls back to the field's z value, which must then be a key of its bb
    // options when any are defined.
    if (method.isEmpty()) method = session_.fieldDefs.value(u"salemethod"_s).toDict().text(u"z"_s);
    if (!methods.isEmpty() && !methods.contains(method)) {
        problems.append(u"销售方式不正确："_s + method);
        // The lot rules depend on the method, so an unknown method ends the check here.
        return;
    }
    const QString lot = trimBlanks(row.text(u"lotnum"_s));
    if (method == u"sell_by_lot"_s) {
        const Dict& definition = session_.fieldDefs.value(u"lotnum"_s).toDict();
        if (lot.isEmpty()) {
            problems.append(u"打包出售的产品须填写每包数量"_s);
        } else {
            const QString problem = checkValue(lot, definition);
            if (!problem.isEmpty()) problems.append(definition.text(u"c"_s) + problem);
        }
    } else if (!lot.isEmpty() && readNumber(lot) > 1) {
        problems.append(u"按件出售的产品每包数量应为1（现为"_s + lot + u"）"_s);
    }
}

namespace {

// Above this many products the rows are read on two connections of their
// own, in workers, while the calling thread checks what they have read:
// reading is most of the work (the checked columns lie past the description
// in each row), and each reader takes every other slice of ids.
constexpr qsizetype productsForReaders = 4000;
constexpr int readers = 2;
// Slices read ahead of the check at most, so memory stays bounded.
constexpr int slicesAhead = 8;

class SliceReaders {
public:
    // slices_ is the id count divided by productsPerSlice, rounded up; order is held by reference
    // and must stay alive and unchanged while the readers run.
    SliceReaders(const QString& path, const QString& password, const QList<qint64>& order)
        : order_(order), slices_((order.size() + productsPerSlice - 1) / productsPerSlice) {
        // Every slot exists before the workers start, so results_ never reallocates while they
        // write into it.
        for (qsizetype i = 0; i < slices_; ++i)
            results_.emplace_back();
        for (int r = 0; r < readers; ++r)
            workers_.push_back(std::async(std::launch::async, [this, path, password, r] { read(path, password, r); }));
    }
    // Setting stopped_ under the lock and waking every thread lets a reader waiting for room end
    // at once; waiting on each future keeps the members alive until no worker uses them, even when
    // the caller stops taking slices early.
    ~SliceReaders() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        for (std::future<void>& worker : workers_)
            worker.wait();
    }

    qsizetype slices() const { return slices_; }

    // Slice i's rows once read; nothing when its reader could not read it.
    std::optional<RecordSet> take(qsizetype i) {
        std::unique_lock lock(mutex_);
        // Blocks until slice i's reader has finished it, whether or not the read succeeded.
        changed_.wait(lock, [&] { return results_[size_t(i)].done; });
        // Advancing consumed_ lets waiting readers go on: with slicesAhead 8, taking slice 3
        // allows slices up to 11 to be read.
        consumed_ = i + 1;
        changed_.notify_all();
        Result& result = results_[size_t(i)];
        if (!result.rows) return std::nullopt;
        // The rows are moved out and the slot emptied, so a checked slice's memory is freed;
        // taking the same slice again gives nothing.
        std::optional<RecordSet> rows = std::move(result.rows);
        result.rows.reset();
        return rows;
    }

private:
    struct Result {
        bool done = false;
        std::optional<RecordSet> rows;
    };

    void read(const QString& path, const QString& password, int first) {
        Database db;
        // A failed open still marks every slice done with no rows, so the caller reads each of
        // them itself.
        const bool open = db.open(path, password);
        // query_only keeps this second connection from writing.
        if (open) db.exec(u"pragma query_only = 1"_s);
        for (qsizetype i = first; i < slices_; i += readers) {
            {
                std::unique_lock lock(mutex_);
                // A reader may run at most slicesAhead slices past the last one taken, which
                // bounds how many read slices wait in memory.
                changed_.wait(lock, [&] { return stopped_ || i < consumed_ + slicesAhead; });
                if (stopped_) return;
            }
            std::optional<RecordSet> rows;
            if (open) {
                RecordSet read = productColumns(db, checkedColumns(), order_.mid(i * productsPerSlice, productsPerSlice));
                // An invalid result leaves rows empty, and take then hands back nothing for this
                // slice.
                if (read.isValid()) rows = std::move(read);
            }
            {
                std::lock_guard lock(mutex_);
                // done is set together with the rows under the lock, so take never sees a
                // half-filled slot.
                results_[size_t(i)] = Result{true, std::move(rows)};
            }
            changed_.notify_all();
        }
    }

    const QList<qint64>& order_;
    const qsizetype slices_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Result> results_;
    // Number of slices taken so far, which is the index of the next slice the caller takes.
    qsizetype consumed_ = 0;
    bool stopped_ = false;
    std::vector<std::future<void>> workers_;
};

// Two products of one source item checked together would be listed twice:
// the newer one of them fails.
void addTickedTwins(Session& session, const QList<qint64>& order, QList<ProductCheck>& checks) {
    const QList<ListedTwin> twins = tickedTwins(session.prodConn, order);
    // at only moves forward, so the walk over both lists is linear; e.g. checks 3, 5, 9 and twins
    // 5, 9 append a problem to 5 and to 9.
    qsizetype at = 0;
    for (const ListedTwin& twin : twins) {
        // Both lists go up in id.
        while (at < checks.size() && checks.at(at).id < twin.id)
            ++at;
        // A twin id that is not among the checks is skipped.
        if (at < checks.size() && checks.at(at).id == twin.id) checks[at].problems.append(tickedTwinProblem(twin.twinId));
    }
}

} // namespace

QList<ProductCheck> checkProducts(Session& session, const QList<qint64>& ids) {
    // Sorting and removing duplicates checks each product once, makes slices follow id order and
    // gives the twin walk the ascending ids it relies on.
    QList<qint64> order = ids;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());

    ProductChecker checker(session);
    LossGuard loss(session.prodConn, order);
    QList<ProductCheck> checks;
    checks.reserve(order.size());
    const QStringList columns = checkedColumns();
    // Turns each row into a ProductCheck: the checker's problems, then LossGuard's, which get the
    // id, the price text and the category's cateCache text.
    const auto checkRows = [&](RecordSet& rows) {
        for (; !rows.atEnd(); rows.next()) {
            const Dict row = readRecord(rows);
            const qint64 id = rows.number(u"id"_s);
            checks.append(ProductCheck{id, row.text(u"name1"_s),
                                       checker.check(row) + loss.problems(id, row.text(u"price"_s),
                                                                          session.cateCache.text(row.text(u"cate"_s).trimmed()))});
        }
    };
    const auto readHere = [&](qsizetype slice) {
        RecordSet rows = productColumns(session.prodConn, columns, order.mid(slice * productsPerSlice, productsPerSlice));
        checkRows(rows);
    };
    // Below 4000 products, or when the connection has no file path a second connection could open,
    // every slice is read on this thread.
    if (order.size() < productsForReaders || session.prodConn.path().isEmpty()) {
        // The loop runs while the slice's first index is within order, so a final partial slice is
        // read too.
        for (qsizetype slice = 0; slice * productsPerSlice < order.size(); ++slice)
            readHere(slice);
    } else {
        // The readers open the same file with the session's database password.
        SliceReaders reader(session.prodConn.path(), session.dbPassword(), order);
        for (qsizetype slice = 0; slice < reader.slices(); ++slice) {
            // A slice its reader could not read is read here, as a smaller check would.
            std::optional<RecordSet> rows = reader.take(slice);
            if (rows)
                checkRows(*rows);
            else
                readHere(slice);
        }
    }
    // Twins are marked last, so their problem follows each row's own problems.
    addTickedTwins(session, order, checks);
    return checks;
}

int failedChecks(const QList<ProductCheck>& checks) {
    return int(std::count_if(checks.cbegin(), checks.cend(), [](const ProductCheck& c) { return !c.passed(); }));
}

QString checkSummaryText(int checked, int failed) {
    const QString start = u"检查了"_s + QString::number(checked) + u"个产品，"_s;
    // For example, 10 checked and 0 failed gives 检查了10个产品，全部通过检查。.
    if (failed == 0) return start + u"全部通过检查。"_s;
    return start + QString::number(failed) + u"个未通过检查。"_s;
}

QString checkReportText(const QList<ProductCheck>& checks) {
    QString text;
    for (const ProductCheck& check : checks) {
        // Only failed products appear: an id and title line, then each problem on its own line
        // after "  - ".
        if (check.passed()) continue;
        text += QString::number(check.id) + u' ' + check.title + u'\n';
        for (const QString& problem : check.problems)
            text += u"  - "_s + problem + u'\n';
    }
    return text;
}

QString checkReportJson(const QList<ProductCheck>& checks) {
    List products;
    for (const ProductCheck& check : checks) {
        List problems;
        for (const QString& problem : check.problems)
            problems.append(problem);
        // Every product is listed, passed or not, with its id as a JSON number.
        products.append(Dict{{u"id"_s, double(check.id)},
                             {u"title"_s, check.title},
                             {u"passed"_s, check.passed()},
                             {u"problems"_s, std::move(problems)}});
    }
    return json::toJson(products, json::TextMode::Raw);
}

} // namespace velmora
