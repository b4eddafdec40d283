/*
 * Exports the selected products to a chosen folder as product.csv and schema.ini plus an image
 * folder. exportProducts checks the selection and asks for the folder; exportProductsTo replaces
 * the CSV and schema from the program's template copies, reads the kept source prices, then reads
 * products a slice at a time, turning each into a row with exportRow and queueing its pictures
 * with ExportPictures. A slice's pictures are copied only after the CSV holding its rows was
 * saved, and dropped otherwise. The final message reports exported, failed and unwritten products
 * and lists picture failures.
 */
#include "productlist/productexport.h"

#include "productlist/exportpictures.h"

#include "backoffice/category.h"
#include "common/filewrite.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "pricing/sourceprice.h"
#include "startup/command.h"
#include "startup/session.h"
#include "storage/csvtable.h"
#include "storage/files.h"
#include "storage/productslices.h"
#include "storage/queries.h"
#include "storage/records.h"

#include <QDir>
#include <QFile>

namespace velmora {

namespace {

// Each name is used both for the template under data/ and for the file in the export folder.
const QString csvName = QStringLiteral("product.csv");
const QString schemaName = QStringLiteral("schema.ini");
// The local pictures of a description: sources of img tags.
const QString imgSourcePattern =
    QStringLiteral(R"(<img.*?src *= *['"]?([^"'>]*?)['"]?( [a-z]+.*?| *\/)? *>)");

// Pictures come from two places: the JSON list in "pic" and the img sources in the description.
void addPictures(const Dict& product, ExportPictures& pictures) {
    const Value names = json::parse(product.text(QStringLiteral("pic")));
    for (const Value& item : names.toList().items())
        pictures.add(item.toText());
    const QString des = product.text(QStringLiteral("des"));
    // A case-insensitive search for "<img" skips the pattern match for descriptions without
    // pictures.
    if (!des.contains(QLatin1StringView("<img"), Qt::CaseInsensitive)) return;
    for (const QStringList& match : regexMatches(des, imgSourcePattern, true)) {
        const QString source = match.value(0);
        if (!source.isEmpty() && !source.contains(QLatin1StringView("http"))) pictures.add(source);
    }
}

QString optionText(const Session& session, const QString& field, const QString& value) {
    // Looks the stored option value up in the session's cache for that field, giving its display
    // text.
    return session.basecache.value(field).toDict().text(value);
}

// The stored JSON object of a product field; empty for an empty or broken one.
Dict jsonObject(const QString& text) {
    return json::parseDict(text);
}

} // namespace

void exportRow(const Session& session, const Dict& product, Dict& row, ExportPictures* pictures) {
    // The settings document's "id" names the list whose entry in the same document gives the
    // exported fields in order.
    const QString listName = session.settingsDoc.text(QStringLiteral("id"));
    const List& fields = session.settingsDoc.value(listName).toList();
    const QString cate = product.text(QStringLiteral("cate"));
    for (const Value& item : fields.items()) {
        const QString field = item.toText();
        if (field == QLatin1StringView("unit") || field == QLatin1StringView("shiptemp")) {
            // unit and shiptemp are exported as their option texts rather than the stored values.
            row.set(field, optionText(session, field, product.text(field)));
        } else if (field == QLatin1StringView("keywords")) {
            // The three keyword fields become one JSON array, e.g. k1 "a", k2 "b", k3 empty give
            // ["a","b",""].
            row.set(field, json::toJson(Value(List{Value(product.text(QStringLiteral("k1"))),
                                                   Value(product.text(QStringLiteral("k2"))),
                                                   Value(product.text(QStringLiteral("k3")))})));
        } else if (field == QLatin1StringView("cate")) {
            // The category is exported as its text from the session's category cache.
            row.set(field, session.cateCache.text(cate));
        } else if (field == QLatin1StringView("attr")) {
            // The attributes and the custom attributes are described together, using the name and
            // value caches of the product's category.
            const Dict described = describeAttrs(jsonObject(product.text(QStringLiteral("attr"))),
                                                 jsonObject(product.text(QStringLiteral("custom"))),
                                                 session.attrnamecache.value(cate).toDict(),
                                                 session.attrvaluecache.value(cate).toDict());
            row.set(field, json::toJson(Value(described)));
        } else {
            row.set(field, product.text(field));
        }
    }
    // id, site and accname are set after the loop, so they replace any configured field of the
    // same name.
    row.set(QStringLiteral("id"), product.text(QStringLiteral("id")));
    row.set(QStringLiteral("site"), listName);
    row.set(QStringLiteral("accname"), session.curAccount);
    // With no ExportPictures only the row is filled.
    if (pictures) addPictures(product, *pictures);
}

ExportResult exportProducts(CommandContext& cx) {
    Session& session = cx.session;
    Interaction& interaction = cx.interaction;
    ExportResult result;
    // An empty selection is reported and returns the default result.
    if (session.selIdDic.isEmpty()) {
        result.message = QStringLiteral("请选择要导出的产品");
        interaction.message(result.message);
        return result;
    }
    const QString folder =
        interaction.saveFile(QStringLiteral("请选择存放文件的文件夹"), QStringLiteral("Products"), QString());
    // A cancelled dialog returns the default result without a message.
    if (folder.isEmpty()) return result;
    QList<qint64> ids = session.selIdDic.ids();
    // Ids of zero or below are dropped before export.
    ids.removeIf([](qint64 id) { return id <= 0; });
    return exportProductsTo(cx, folder, ids);
}

ExportResult exportProductsTo(CommandContext& cx, const QString& folder, const QList<qint64>& ids) {
    Session& session = cx.session;
    Interaction& interaction = cx.interaction;
    Progress& progress = cx.progress;
    ExportResult result;
    // The progress range is the number of products, one step per row.
    progress.showProgress(QStringLiteral("正在导出产品数据，请稍候…"), int(ids.size()), 0);

    const QString imageFolder = QDir(folder).absoluteFilePath(QStringLiteral("image"));
    // The file and schema come from the program's empty copies, replaced in one step.
    const auto replaceFromTemplate = [&](const QString& name) {
        return copyWholeFile(session.path(QStringLiteral("data/") + name),
                             QDir(folder).absoluteFilePath(name));
    };
    CsvTable table;
    // Each setup step runs only when the one before succeeded, so failure holds the first problem.
    QString failure = QDir().mkpath(imageFolder)
                          ? QString()
                          : QStringLiteral("无法创建文件夹") + QDir::toNativeSeparators(imageFolder);
    if (failure.isEmpty()) failure = replaceFromTemplate(csvName);
    if (failure.isEmpty()) failure = replaceFromTemplate(schemaName);
    if (failure.isEmpty() && !table.open(folder, csvName))
        failure =
            QStringLiteral("无法读取") + QDir::toNativeSeparators(QDir(folder).absoluteFilePath(csvName));
    if (!failure.isEmpty()) {
        progress.hideProgress();
        result.message = QStringLiteral("导出失败：") + failure;
        interaction.message(result.message);
        return result;
    }

    // The kept source prices go along, a slice of ids at a time.
    QHash<qint64, SourcePrice> sources;
    // Source prices are read in slices of productsPerSlice ids and merged into one hash.
    for (qsizetype from = 0; from < ids.size(); from += productsPerSlice)
        sources.insert(keptSourcePrices(session.prodConn, ids.mid(from, productsPerSlice)));
    // Pictures are read from the account's folder under image/ and written to the export's image
    // folder.
    ExportPictures pictures(session.path(QStringLiteral("image/") + session.curAccount + u'/'), imageFolder);
    const ExportKeys keys = session.settings.exportKeys();
    // Written a slice at a time, as they are read.
    result.done = true;
    readProductSlices(session.prodConn, ids, [&](RecordSet& products) {
        // An unreadable slice records the database failure and marks the export unfinished.
        if (!products.isValid()) {
            failure = databaseReadFailure(session.prodConn);
            result.done = false;
            return false;
        }
        int appended = 0;
        for (; !products.atEnd(); products.next()) {
            Dict row;
            exportRow(session, readRecord(products), row, &pictures);
            // A kept source price, when the product has one, adds its fields to the row.
            if (const auto source = sources.constFind(products.number(QStringLiteral("id"))); source != sources.cend())
                sourcePriceToRow(*source, row);
            CsvRecordRow csvRow(table.columns());
            // A row that writeRecord rejects is counted as failed and left out of the table.
            if (writeRecord(csvRow, row, &keys)) {
                table.append(csvRow.fields());
                ++appended;
            } else {
                ++result.failed;
            }
            progress.stepProgress(0.01);
        }
        // The table is saved after every slice, so rows of earlier slices are already on disk when
        // a later one fails.
        result.done = table.save(&failure);
        if (result.done) {
            // Products count as exported only once their slice is saved, and only then are its
            // pictures copied.
            result.exported += appended;
            pictures.copyQueued();
        } else {
            // The pictures of an unsaved slice are dropped, as no saved row names them.
            pictures.dropQueued();
        }
        return result.done;
    });
    pictures.finish();
    progress.hideProgress();
    result.pictures = pictures.copied();
    result.pictureFailures = pictures.failures();
    // Whatever was neither exported nor failed was not written: 100 ids, 60 exported and 2 failed
    // leave 38.
    result.notWritten = int(ids.size()) - result.exported - result.failed;
    if (!result.done) {
        // An unfinished export names the failure and gives both the exported and the unwritten
        // counts.
        result.message = QStringLiteral("导出未完成：") + failure + QStringLiteral("\r\n已导出") +
                         QString::number(result.exported) + QStringLiteral("个产品，") +
                         QString::number(result.notWritten) + QStringLiteral("个产品未导出。");
    } else if (result.exported == 0 && result.pictureFailures.isEmpty()) {
        result.message = QStringLiteral("没有导出任何产品");
    } else if (result.pictureFailures.isEmpty()) {
        result.message =
            QStringLiteral("成功导出") + QString::number(result.exported) + QStringLiteral("个产品");
    } else {
        // With picture failures the count ends in a comma, and the list of failed pictures follows
        // below.
        result.message =
            QStringLiteral("已导出") + QString::number(result.exported) + QStringLiteral("个产品，");
    }
    if (!result.pictureFailures.isEmpty()) {
        // Only the unfinished message needs a line break here, since the others end with the
        // product count.
        result.message += (result.done ? QString() : QStringLiteral("\r\n")) + QStringLiteral("有") +
                          QString::number(result.pictureFailures.size()) +
                          QStringLiteral("张图片无法写入：\r\n") +
                          result.pictureFailures.join(QStringLiteral("\r\n"));
    }
    interaction.message(result.message);
    return result;
}

} // namespace velmora
