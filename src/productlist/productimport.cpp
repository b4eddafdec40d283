#include "productlist/productimport.h"

#include "productlist/importpictures.h"

#include "backoffice/catematch.h"
#include "backoffice/picturestore.h"
#include "collect/normalize.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "pricing/sourceprice.h"
#include "startup/command.h"
#include "startup/session.h"
#include "storage/csv.h"
#include "storage/csvtable.h"
#include "storage/files.h"
#include "storage/records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <exception>

namespace velmora {

namespace {

const QString notAProductFile = QStringLiteral("所选文件不是导出的产品文件，没有导入任何产品");
const QString noSuchFile = QStringLiteral("所选文件不存在，没有导入任何产品");
const QString notAFile = QStringLiteral("所选路径不是文件，没有导入任何产品");
const QString wrongEncoding =
    QStringLiteral("所选文件的编码不是导出时的GB18030编码（可能被另存为UTF-8），没有导入任何产品");
const QString imgSourcePattern =
    QStringLiteral(R"(<img.*?src *= *['"]?([^"'>]*?)['"]?( [a-z]+.*?| *\/)? *>)");

// The program's own layout of product.csv and its title row: a chosen file is
// read with these columns whatever schema.ini lies beside it, and a file
// whose title row differs is not a product file.
struct ProductFileLayout {
    CsvLayout layout;
    QStringList titles;
};

ProductFileLayout productFileLayout(const Session& session) {
    ProductFileLayout result;
    QFile schema(session.path(QStringLiteral("data/schema.ini")));
    if (schema.open(QIODevice::ReadOnly))
        result.layout =
            readCsvLayout(QString::fromLatin1(schema.read(64 * 1024)), QStringLiteral("product.csv"));
    const QList<csv::Row> header =
        csv::parse(csv::readFile(session.path(QStringLiteral("data/product.csv"))));
    if (!header.isEmpty()) result.titles = header.first().fields;
    return result;
}

// Whether the file's title row is the expected one once the file is read as
// UTF-8, as a spreadsheet may save it.
bool titlesMatchAsUtf8(const QString& path, const QStringList& titles) {
    QFile file(path);
    if (titles.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.read(1024 * 1024));
    if (decoder.hasError()) return false;
    csv::Reader reader(text);
    csv::Row row;
    return reader.next(row) && row.fields == titles;
}

// Why the file cannot be read as a product file; empty when it can.
QString unreadableReason(const QFileInfo& file, const QStringList& titles, bool opened, const CsvTable& table) {
    if (!file.exists()) return noSuchFile;
    if (!file.isFile()) return notAFile;
    // Files written before the source price columns end at "accname".
    const qsizetype older = titles.indexOf(QStringLiteral("accname")) + 1;
    if (opened && !titles.isEmpty() && (table.titles() == titles || (older > 0 && table.titles() == titles.first(older))))
        return {};
    if (titlesMatchAsUtf8(file.absoluteFilePath(), titles)) return wrongEncoding;
    return notAProductFile;
}

// Whether a descrambled row fits the declared widths of its columns.
bool fitsWidths(const Dict& row, const CsvTable& table) {
    const QStringList& columns = table.columns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int width = table.widths().value(i);
        if (width > 0 && row.text(columns.at(i)).size() > width) return false;
    }
    return true;
}

// The pictures a row names: the "pic" list's names and the local sources of
// the description. Names that are not bare file names are refused and
// counted.
struct RowPictures {
    QStringList names;
    int unsafe = 0;
};

RowPictures rowPictures(const Dict& row) {
    RowPictures result;
    const auto take = [&result](const QString& name) {
        if (isBarePictureName(name)) result.names.append(name);
        else ++result.unsafe;
    };
    const Value pictures = json::parse(row.text(QStringLiteral("pic")));
    for (const Value& entry : pictures.toList().items()) take(entry.toText());
    const QString des = row.text(QStringLiteral("des"));
    if (!des.contains(QLatin1StringView("<img"), Qt::CaseInsensitive)) return result;
    for (const QStringList& match : regexMatches(des, imgSourcePattern, true)) {
        const QString source = match.value(0);
        if (!source.isEmpty() && !source.contains(QLatin1StringView("http"))) take(source);
    }
    return result;
}

// Files written before exported cells were kept from looking like formulas
// hold such cells; since then no cell starts like one.
bool writtenWithoutFormulaGuard(CsvTable& table) {
    bool found = false;
    for (table.rewind(); !found && !table.atEnd(); table.next()) {
        for (int i = 0; !found && i < table.columns().size(); ++i)
            found = csv::startsLikeFormula(trimBlanks(table.fieldText(i)));
    }
    table.rewind();
    return found;
}

// The categories of the file (path texts) mapped to this account's leaves.
CollectedCates matchFileCategories(Session& session, CsvTable& table, const ExportKeys& keys) {
    CollectedCates cates;
    const int cateColumn = int(table.columns().indexOf(QStringLiteral("cate")));
    if (cateColumn < 0) return cates;
    for (table.rewind(); !table.atEnd(); table.next()) {
        const QString text = descrambleExported(trimBlanks(table.fieldText(cateColumn)), keys);
        if (!text.isEmpty() && !cates.cateMap.contains(text)) cates.cateMap.set(text, Value(text));
    }
    table.rewind();
    if (cates.cateMap.isEmpty()) return cates;
    const LeafMatcher leaves(session.dataConn);
    matchCollectedCates(session.dataConn, &leaves, cates.cateMap, cates.namPerCate, cates.vaPerCate, nullptr);
    return cates;
}

QString importMessage(const ImportResult& result) {
    QString text = QStringLiteral("成功导入") + QString::number(result.imported) + QStringLiteral("个产品");
    if (result.skipped > 0)
        text +=
            QStringLiteral("，跳过") + QString::number(result.skipped) + QStringLiteral("行无法导入的数据");
    if (result.unsafeNames > 0)
        text += QStringLiteral("，忽略") + QString::number(result.unsafeNames) +
                QStringLiteral("个不安全的图片名");
    return text;
}

} // namespace

ImportResult importProducts(CommandContext& cx) {
    const QString path =
        cx.interaction.openFile(QStringLiteral("请选择要导入的csv文件"), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return {};
    return importProductsFrom(cx, path);
}

ImportResult importProductsFrom(CommandContext& cx, const QString& csvPath, const ImportCommitted& committed) {
    Session& session = cx.session;
    ImportResult result;
    cx.progress.showProgress(QStringLiteral("正在导入产品数据，请稍候…"), 1, 0);

    const QFileInfo file(csvPath);
    const QString importFolder = file.absolutePath();
    const QString pictureFolder = QDir(importFolder).absoluteFilePath(QStringLiteral("image"));
    const ProductFileLayout expected = productFileLayout(session);
    CsvTable table;
    const bool opened = file.isFile() &&
                        file.suffix().compare(QLatin1StringView("csv"), Qt::CaseInsensitive) == 0 &&
                        table.open(file.absoluteFilePath(), expected.layout);
    const QString unreadable = unreadableReason(file, expected.titles, opened, table);
    if (!unreadable.isEmpty()) {
        cx.progress.hideProgress();
        result.message = unreadable;
        cx.interaction.message(result.message);
        return result;
    }

    ExportKeys keys = session.settings.exportKeys();
    keys.unguardedCells = writtenWithoutFormulaGuard(table);
    const CollectedCates cates = matchFileCategories(session, table, keys);
    result.rows = int(table.count()) + table.skippedRows();
    result.skipped = table.skippedRows();
    cx.progress.showProgress(QStringLiteral("正在导入产品，请稍候…"), int(table.count()), 0);

    const QString site = session.settingsDoc.text(QStringLiteral("id"));
    ImportPictures pictures(pictureFolder, velmora::pictureFolder(session.programFolder, session.curAccount));
    // Rows are saved in large groups, one transaction each: every commit
    // waits on the disk for the group's pictures and its rows. A group's
    // pictures are synced before the commit that names them, so no
    // committed product names a picture the disk may not hold.
    constexpr int rowsPerCommit = 2000;
    int uncommitted = 0;
    int rowsDone = 0;
    // Products count as imported once their group is committed. A file that
    // cannot be written (read-only, full, damaged) stops the import: the
    // fault is the file's, not the rows'.
    int savedInGroup = 0;
    QString fileFailure;
    const auto commit = [&] {
        fileFailure = pictures.settle();
        if (fileFailure.isEmpty() && !session.prodConn.commit()) fileFailure = databaseWriteFailure(session.prodConn);
        if (!fileFailure.isEmpty()) {
            session.prodConn.rollback();
            pictures.discard();
            return;
        }
        pictures.keep();
        rowsDone += uncommitted;
        uncommitted = 0;
        result.imported += savedInGroup;
        savedInGroup = 0;
        if (committed) committed(rowsDone, int(table.count()));
    };
    for (; fileFailure.isEmpty() && !table.atEnd(); table.next()) {
        if (uncommitted == 0) session.prodConn.beginTransaction();
        try {
            const Dict row = readRecord(table, &keys);
            if (!fitsWidths(row, table)) {
                ++result.skipped;
            } else {
                const RowPictures named = rowPictures(row);
                result.unsafeNames += named.unsafe;
                Dict product;
                normalizeCollected(session, row, product, cates, true);
                // Pairs compared, not joined texts, so no site and account can pose as another.
                const bool update = !site.isEmpty() && row.text(QStringLiteral("site")) == site &&
                                    row.text(QStringLiteral("accname")) == session.curAccount;
                const qint64 saved = saveProduct(session.prodConn, row.text(QStringLiteral("id")), product, update);
                const std::optional<SourcePrice> source = sourcePriceFromRow(row);
                if (saved > 0 && source && !keepSourcePrice(session.prodConn, saved, *source)) {
                    fileFailure = databaseWriteFailure(session.prodConn);
                } else if (saved > 0) {
                    ++savedInGroup;
                    for (const QString& name : named.names) pictures.add(name);
                } else if (session.prodConn.lastErrorIsFileFault()) {
                    fileFailure = databaseWriteFailure(session.prodConn);
                } else {
                    ++result.skipped;
                }
            }
        } catch (const std::exception&) {
            ++result.skipped;
        }
        if (fileFailure.isEmpty() && pictures.failed()) fileFailure = pictures.settle();
        if (!fileFailure.isEmpty()) {
            session.prodConn.rollback();
            pictures.discard();
            break;
        }
        if (++uncommitted == rowsPerCommit) commit();
        cx.progress.stepProgress(0.01);
    }
    if (fileFailure.isEmpty() && uncommitted > 0) commit();

    cx.progress.hideProgress();
    result.done = fileFailure.isEmpty();
    result.message = importMessage(result);
    if (!fileFailure.isEmpty()) result.message = fileFailure + u'\n' + result.message;
    cx.interaction.message(result.message);
    cx.grid.clearFilter();
    cx.grid.refreshBasedic();
    cx.grid.loadData();
    return result;
}

} // namespace velmora
