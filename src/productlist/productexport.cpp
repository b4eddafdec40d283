#include "productlist/productexport.h"

#include "productlist/exportpictures.h"

#include "backoffice/category.h"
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

const QString csvName = QStringLiteral("product.csv");
const QString schemaName = QStringLiteral("schema.ini");
// The local pictures of a description: sources of img tags.
const QString imgSourcePattern =
    QStringLiteral(R"(<img.*?src *= *['"]?([^"'>]*?)['"]?( [a-z]+.*?| *\/)? *>)");

void addPictures(const Dict& product, ExportPictures& pictures) {
    const Value names = json::parse(product.text(QStringLiteral("pic")));
    for (const Value& item : names.toList().items())
        pictures.add(item.toText());
    const QString des = product.text(QStringLiteral("des"));
    if (!des.contains(QLatin1StringView("<img"), Qt::CaseInsensitive)) return;
    for (const QStringList& match : regexMatches(des, imgSourcePattern, true)) {
        const QString source = match.value(0);
        if (!source.isEmpty() && !source.contains(QLatin1StringView("http"))) pictures.add(source);
    }
}

QString optionText(const Session& session, const QString& field, const QString& value) {
    return session.basecache.value(field).toDict().text(value);
}

// The stored JSON object of a product field; empty for an empty or broken one.
Dict jsonObject(const QString& text) {
    return json::parseDict(text);
}

} // namespace

void exportRow(const Session& session, const Dict& product, Dict& row, ExportPictures* pictures) {
    const QString listName = session.settingsDoc.text(QStringLiteral("id"));
    const List& fields = session.settingsDoc.value(listName).toList();
    const QString cate = product.text(QStringLiteral("cate"));
    for (const Value& item : fields.items()) {
        const QString field = item.toText();
        if (field == QLatin1StringView("unit") || field == QLatin1StringView("shiptemp")) {
            row.set(field, optionText(session, field, product.text(field)));
        } else if (field == QLatin1StringView("keywords")) {
            row.set(field, json::toJson(Value(List{Value(product.text(QStringLiteral("k1"))),
                                                   Value(product.text(QStringLiteral("k2"))),
                                                   Value(product.text(QStringLiteral("k3")))})));
        } else if (field == QLatin1StringView("cate")) {
            row.set(field, session.cateCache.text(cate));
        } else if (field == QLatin1StringView("attr")) {
            const Dict described = describeAttrs(jsonObject(product.text(QStringLiteral("attr"))),
                                                 jsonObject(product.text(QStringLiteral("custom"))),
                                                 session.attrnamecache.value(cate).toDict(),
                                                 session.attrvaluecache.value(cate).toDict());
            row.set(field, json::toJson(Value(described)));
        } else {
            row.set(field, product.text(field));
        }
    }
    row.set(QStringLiteral("id"), product.text(QStringLiteral("id")));
    row.set(QStringLiteral("site"), listName);
    row.set(QStringLiteral("accname"), session.curAccount);
    if (pictures) addPictures(product, *pictures);
}

ExportResult exportProducts(CommandContext& cx) {
    Session& session = cx.session;
    Interaction& interaction = cx.interaction;
    ExportResult result;
    if (session.selIdDic.isEmpty()) {
        result.message = QStringLiteral("请选择要导出的产品");
        interaction.message(result.message);
        return result;
    }
    const QString folder =
        interaction.saveFile(QStringLiteral("请选择存放文件的文件夹"), QStringLiteral("Products"), QString());
    if (folder.isEmpty()) return result;
    QList<qint64> ids = session.selIdDic.ids();
    ids.removeIf([](qint64 id) { return id <= 0; });
    return exportProductsTo(cx, folder, ids);
}

ExportResult exportProductsTo(CommandContext& cx, const QString& folder, const QList<qint64>& ids) {
    Session& session = cx.session;
    Interaction& interaction = cx.interaction;
    Progress& progress = cx.progress;
    ExportResult result;
    progress.showProgress(QStringLiteral("正在导出产品数据，请稍候…"), int(ids.size()), 0);

    const QString imageFolder = QDir(folder).absoluteFilePath(QStringLiteral("image"));
    const auto replaceFromTemplate = [&](const QString& name) {
        const QString target = QDir(folder).absoluteFilePath(name);
        QFile::remove(target);
        return QFile::copy(session.path(QStringLiteral("data/") + name), target);
    };
    CsvTable table;
    const bool ready = QDir().mkpath(imageFolder) && replaceFromTemplate(csvName) &&
                       replaceFromTemplate(schemaName) && table.open(folder, csvName);
    if (!ready) {
        progress.hideProgress();
        result.message = QStringLiteral("无法写入导出文件夹");
        interaction.message(result.message);
        return result;
    }

    // The kept source prices go along, a slice of ids at a time.
    QHash<qint64, SourcePrice> sources;
    for (qsizetype from = 0; from < ids.size(); from += productsPerSlice)
        sources.insert(keptSourcePrices(session.prodConn, ids.mid(from, productsPerSlice)));
    ExportPictures pictures(session.path(QStringLiteral("image/") + session.curAccount + u'/'), imageFolder);
    const ExportKeys keys = session.settings.exportKeys();
    // Written a slice at a time, as they are read.
    result.done = true;
    QString readFailure;
    readProductSlices(session.prodConn, ids, [&](RecordSet& products) {
        if (!products.isValid()) {
            readFailure = databaseReadFailure(session.prodConn);
            result.done = false;
            return false;
        }
        for (; !products.atEnd(); products.next()) {
            Dict row;
            exportRow(session, readRecord(products), row, &pictures);
            if (const auto source = sources.constFind(products.number(QStringLiteral("id"))); source != sources.cend())
                sourcePriceToRow(*source, row);
            CsvRecordRow csvRow(table.columns());
            if (writeRecord(csvRow, row, &keys)) {
                table.append(csvRow.fields());
                ++result.exported;
            } else {
                ++result.failed;
            }
            progress.stepProgress(0.01);
        }
        result.done = table.save();
        return result.done;
    });
    pictures.finish();
    progress.hideProgress();
    if (!result.done) {
        result.exported = 0;
        result.message = readFailure.isEmpty() ? QStringLiteral("无法写入导出文件夹") : readFailure;
    } else {
        result.message =
            QStringLiteral("成功导出") + QString::number(result.exported) + QStringLiteral("个产品");
    }
    interaction.message(result.message);
    return result;
}

} // namespace velmora
