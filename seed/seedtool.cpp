// velmora-seed: writes the shipped databases, templates and sample pictures
// of a program folder from the text seeds of this folder.
//
//   velmora-seed <seed folder> <category list json> <program folder>

#include "backoffice/attrtree.h"
#include "common/charset.h"
#include "common/json.h"
#include "startup/settings.h"
#include "storage/database.h"
#include "storage/productindexes.h"
#include "storage/recordrow.h"
#include "storage/records.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

using namespace velmora;

namespace {

// One stream on standard error, shared by every report of the tool; the function-local static is
// built on first use.
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// A missing or unreadable file gives an empty text, so callers see a missing seed as empty input
// rather than as an error.
QString readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

// Succeeds only when the file opened and every byte was written. The file is truncated first, so a
// shorter text leaves no old tail.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A fresh database at path from the schema scripts; an older file is replaced.
bool createDatabase(Database& db, const QString& path, const QString& password, const QStringList& scripts) {
    // The old file is deleted first, so the Create mode starts from an empty database instead of
    // adding the schema to old tables.
    QFile::remove(path);
    if (!db.open(path, password, Database::OpenMode::Create)) {
        err() << "cannot create " << path << ": " << db.lastError() << Qt::endl;
        return false;
    }
    // Scripts run in the given order, so a rows script can rely on the tables made by the script
    // before it. The first failing script stops the rest and its error is printed.
    for (const QString& script : scripts) {
        if (!db.execScript(readUtf8(script))) {
            err() << script << ": " << db.lastError() << Qt::endl;
            return false;
        }
    }
    return true;
}

// Fills a row of table from the record's keys through writeRecord and stores it. Any failure
// prints the table and the database's last error and returns false, without stopping the caller.
bool writeRow(Database& db, const QString& table, const Dict& record) {
    RecordRow row(db, table);
    if (!writeRecord(row, record) || !row.write()) {
        err() << "row of " << table << " rejected: " << db.lastError() << Qt::endl;
        return false;
    }
    return true;
}

// ---- attribute trees ----

// Expands the seed's shorthand into the back office's node format.
List attributeNodes(const List& attributes) {
    // Each attribute becomes a name node whose child nodes are its values. Each value node in turn
    // holds the nodes this function builds from that value's sub list, so the seed's nesting depth
    // is kept.
    List nodes;
    for (const Value& item : attributes.items()) {
        const Dict& attribute = item.toDict();
        List values;
        for (const Value& v : attribute.value(QStringLiteral("values")).toList().items()) {
            const Dict& value = v.toDict();
            values.append(
                Dict{{QStringLiteral("data"),
                      Dict{{QStringLiteral("nodeType"), QStringLiteral("value")},
                           {QStringLiteral("id"), value.text(QStringLiteral("id"))},
                           {QStringLiteral("value"), value.text(QStringLiteral("value"))}}},
                     {QStringLiteral("nodes"), attributeNodes(value.value(QStringLiteral("sub")).toList())}});
        }
        // rules stays an empty list unless the attribute is marked required; then it holds the
        // single text required.
        List rules;
        if (attribute.value(QStringLiteral("required")).toBool()) rules.append(QStringLiteral("required"));
        Dict data{{QStringLiteral("nodeType"), QStringLiteral("name")},
                  {QStringLiteral("id"), attribute.text(QStringLiteral("id"))},
                  {QStringLiteral("value"), attribute.text(QStringLiteral("name"))},
                  {QStringLiteral("showType"), attribute.text(QStringLiteral("showType"))},
                  {QStringLiteral("rules"), rules},
                  {QStringLiteral("errorMessage"), QString()}};
        nodes.append(Dict{{QStringLiteral("data"), data}, {QStringLiteral("nodes"), values}});
    }
    return nodes;
}

// The name is cut to 255 characters. isyz is 1 exactly when a path is given, and the caller passes
// a path only to categories with nothing below them. For a top Home with a child Kitchen and no
// leaves, Kitchen gets Home >> Kitchen and isyz 1, while Home gets an empty path and isyz 0.
Dict categoryRow(const QString& id, const QString& name, const QString& father, const QString& path) {
    return Dict{{QStringLiteral("txt"), name.left(255)},
                {QStringLiteral("lang"), QStringLiteral("0")},
                {QStringLiteral("val"), id},
                {QStringLiteral("pathtxt"), path},
                {QStringLiteral("fatherval"), father},
                {QStringLiteral("isyz"), path.isEmpty() ? u"0" : u"1"}};
}

bool writeCategories(Database& db, const QString& seedDir, const QString& categoryList) {
    const Dict seed = json::parseDict(readUtf8(seedDir + QStringLiteral("/categories.json")));
    const Dict ownLeaves = seed.value(QStringLiteral("leaves")).toDict();
    const Dict templates = json::parseDict(readUtf8(seedDir + QStringLiteral("/attributes.json")));
    // Tops come from result.resultList of the category list. Any missing level gives an empty
    // list, which ends the step with a message.
    const List tops = json::parseDict(readUtf8(categoryList))
                          .value(QStringLiteral("result"))
                          .toDict()
                          .value(QStringLiteral("resultList"))
                          .toList();
    if (tops.isEmpty()) {
        err() << "no categories in " << categoryList << Qt::endl;
        return false;
    }
    // Ids can be numbers or texts in the list. A number goes through qint64 so it is written as
    // plain digits: 1234567 gives 1234567 rather than 1.23457e+06.
    const auto idText = [](const Value& v) {
        return v.isText() ? v.toText() : QString::number(qint64(v.toNumber()));
    };
    const QString sep = QStringLiteral(" >> ");

    // All category rows go into one transaction. The commit below runs whatever ok holds, so
    // accepted rows are kept even when another row is rejected.
    db.beginTransaction();
    int count = 0;
    bool ok = true;
    for (const Value& t : tops.items()) {
        const Dict& top = t.toDict();
        const QString topId = idText(top.value(QStringLiteral("id")));
        const QString topName = top.text(QStringLiteral("name"));
        // Children without a name are broken entries of the source list.
        List children;
        for (const Value& c : top.value(QStringLiteral("list")).toList().items()) {
            if (!c.toDict().text(QStringLiteral("name")).isEmpty()) children.append(c);
        }
        // A top without named children is itself a last level: it gets its own name as path and an
        // empty attrjson. A top with children gets no path and attrjson [].
        Dict row = categoryRow(topId, topName, QString(), children.isEmpty() ? topName : QString());
        row.set(QStringLiteral("attrjson"), children.isEmpty() ? QString() : QStringLiteral("[]"));
        // writeRow comes before && ok, so every row is still tried after a rejection; the other
        // way round, a first failure would skip all later rows.
        ok = writeRow(db, QStringLiteral("cate"), row) && ok;
        ++count;
        for (const Value& c : children.items()) {
            const Dict& child = c.toDict();
            const QString childId = idText(child.value(QStringLiteral("id")));
            const QString childName = child.text(QStringLiteral("name"));
            // The leaves below a child come from the seed's own leaves dictionary, keyed by the
            // child's id text, not from the category list.
            const List leaves = ownLeaves.value(childId).toList();
            Dict childRow = categoryRow(childId, childName, topId,
                                        leaves.isEmpty() ? topName + sep + childName : QString());
            childRow.set(QStringLiteral("attrjson"), leaves.isEmpty() ? QString() : QStringLiteral("[]"));
            ok = writeRow(db, QStringLiteral("cate"), childRow) && ok;
            ++count;
            for (const Value& l : leaves.items()) {
                const Dict& leaf = l.toDict();
                Dict leafRow =
                    categoryRow(leaf.text(QStringLiteral("id")), leaf.text(QStringLiteral("name")), childId,
                                topName + sep + childName + sep + leaf.text(QStringLiteral("name")));
                // A leaf names an attribute template of attributes.json; a leaf without one gets
                // no attrjson, nam or va key at all.
                const QString templateName = leaf.text(QStringLiteral("attributes"));
                if (!templateName.isEmpty()) {
                    const List nodes = attributeNodes(templates.value(templateName).toList());
                    Dict nam;
                    Dict va;
                    // splitAttrTree fills nam and va from the expanded nodes; the nodes and both
                    // dictionaries are stored as raw JSON text in the leaf's row.
                    splitAttrTree(nodes, nam, va);
                    leafRow.set(QStringLiteral("attrjson"), json::toJson(nodes, json::TextMode::Raw));
                    leafRow.set(QStringLiteral("nam"), json::toJson(nam, json::TextMode::Raw));
                    leafRow.set(QStringLiteral("va"), json::toJson(va, json::TextMode::Raw));
                }
                ok = writeRow(db, QStringLiteral("cate"), leafRow) && ok;
                ++count;
            }
        }
    }
    db.commit();
    err() << "categories: " << count << Qt::endl;
    return ok;
}

// Each unit of units.json becomes a valtxt row with key unit and lang 0. An empty or unreadable
// units file fails the step; a rejected row also fails it, without stopping the others.
bool writeUnits(Database& db, const QString& seedDir) {
    const List units = json::parse(readUtf8(seedDir + QStringLiteral("/units.json"))).toList();
    bool ok = !units.isEmpty();
    for (const Value& u : units.items()) {
        Dict row{{QStringLiteral("txt"), u.toDict().text(QStringLiteral("txt"))},
                 {QStringLiteral("lang"), QStringLiteral("0")},
                 {QStringLiteral("val"), u.toDict().text(QStringLiteral("val"))},
                 {QStringLiteral("key"), QStringLiteral("unit")}};
        ok = writeRow(db, QStringLiteral("valtxt"), row) && ok;
    }
    return ok;
}

// ---- sample pictures ----

// A product photo stand-in: a lit backdrop in the product's colour with a
// rounded shape in the middle, different for every picture number.
QImage drawPicture(const QColor& color, int number) {
    // Every picture is 480 by 480. The shape's centre and size change with the number: number 1
    // gives centre (240, 270) and radius 145, and number 2 gives (280, 240) and radius 170.
    const int size = 480;
    QImage image(size, size, QImage::Format_RGB32);
    const double cx = size / 2.0 + (number % 3 - 1) * 40;
    const double cy = size / 2.0 + (number % 2) * 30;
    const double radius = 120 + 25 * (number % 4);
    for (int y = 0; y < size; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            // The light falls from 1.0 on the top row to just above 0.75 on the bottom row and
            // scales every channel, so backdrop and shape are lit from the top.
            const double light = 0.75 + 0.25 * (1.0 - double(y) / size);
            const double dx = (x - cx) / radius;
            const double dy = (y - cy) / (radius * 1.2);
            // d is below 1 inside a superellipse with exponent 2.5 whose vertical half-axis is 1.2
            // times the radius, so the shape is a rounded square that is taller than it is wide.
            const double d = std::pow(std::abs(dx), 2.5) + std::pow(std::abs(dy), 2.5);
            // Inside the shape the colour is lightened with factor 140 at the centre, where d is
            // 0, falling towards 100, which means unchanged, at the edge. Outside the shape the
            // backdrop is a fixed warm grey.
            QColor c = d < 1.0 ? color.lighter(100 + int(40 * (1.0 - d))) : QColor(245, 243, 240);
            line[x] = qRgb(int(c.red() * light), int(c.green() * light), int(c.blue() * light));
        }
    }
    return image;
}

QString pictureExtension(const QString& source) {
    // The greedy .* makes the extension the last run of a dot and letters that comes before the
    // end, a query or a fragment. A source ending in /a.png?w=1 gives .png; one ending in /photo
    // has no such run and gives .jpg.
    static const QRegularExpression extension(QStringLiteral(".*(\\.[a-z]+)($|\\?.*|#.*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = extension.match(source);
    return m.hasMatch() ? m.captured(1) : QStringLiteral(".jpg");
}

// Fills the test account's product file and picture file from test-account.json: the valtxt rows
// first, then each product with its drawn pictures.
bool writeTestAccount(Database& prod, Database& pic, const QString& seedDir, const QString& imageDir) {
    const Dict seed = json::parseDict(readUtf8(seedDir + QStringLiteral("/test-account.json")));
    bool ok = true;
    for (const Value& v : seed.value(QStringLiteral("valtxt")).toList().items()) {
        Dict row = v.toDict();
        row.set(QStringLiteral("lang"), QStringLiteral("0"));
        row.set(QStringLiteral("other"), QString());
        ok = writeRow(prod, QStringLiteral("valtxt"), row) && ok;
    }
    const List products = seed.value(QStringLiteral("products")).toList();
    for (const Value& p : products.items()) {
        Dict product = p.toDict();
        List names;
        QString des = product.text(QStringLiteral("des"));
        const List pictures = product.value(QStringLiteral("pictures")).toList();
        for (qsizetype n = 1; n <= pictures.count(); ++n) {
            const Dict& picture = pictures.at(n).toDict();
            const QString source = picture.text(QStringLiteral("source"));
            // A picture's file name is crc32Hex of its source text plus the source's extension, so
            // equal sources give equal names.
            const QString name = crc32Hex(source) + pictureExtension(source);
            const QString file = imageDir + u'/' + name;
            // Only a name ending in .png is saved as PNG; every other extension gets JPEG data at
            // quality 85.
            const char* format = name.endsWith(QLatin1StringView(".png")) ? "PNG" : "JPEG";
            if (!drawPicture(QColor(picture.text(QStringLiteral("color"))), int(n)).save(file, format, 85)) {
                err() << "cannot write " << file << Qt::endl;
                ok = false;
            }
            names.append(name);
            // Placeholders in the description are numbered like the pictures: {pic:2} is replaced
            // by the name written for picture 2.
            des.replace(QStringLiteral("{pic:%1}").arg(n), name);
            // As if the picture had come down from the back office.
            ok = writeRow(pic, QStringLiteral("pic"),
                          Dict{{QStringLiteral("crc32"), fileCrc32(file)},
                               {QStringLiteral("serverpath"), source},
                               {QStringLiteral("filename"), name}}) &&
                 ok;
        }
        // The picture list is dropped from the row and replaced by pic, the JSON list of the file
        // names in the order they were written.
        product.remove(QStringLiteral("pictures"));
        product.set(QStringLiteral("pic"), json::toJson(names));
        product.set(QStringLiteral("des"), des);
        // attr, custom, price and ship hold nested values in the seed; their columns take text, so
        // each is stored as its raw JSON text.
        for (const QString& key : {QStringLiteral("attr"), QStringLiteral("custom"), QStringLiteral("price"),
                                   QStringLiteral("ship")})
            product.set(key, json::toJson(product.value(key), json::TextMode::Raw));
        ok = writeRow(prod, QStringLiteral("prod"), product) && ok;
    }
    // The step counts as done only when every write succeeded and the seed held exactly five
    // products.
    return ok && products.count() == 5;
}

// ---- CSV templates ----

bool writeCsvTemplates(const QString& seedDir, const QString& dataDir) {
    // The header is the whole product CSV template. Trailing line breaks are removed so the file
    // ends right after the last column name; an empty header fails the step.
    QString header = readUtf8(seedDir + QStringLiteral("/product-header.txt"));
    while (header.endsWith(u'\n') || header.endsWith(u'\r'))
        header.chop(1);
    QString schema = readUtf8(seedDir + QStringLiteral("/schema.ini"));
    // Line ends are first made LF so that text already using CRLF does not become CR CR LF; then
    // every LF becomes CRLF.
    schema.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    schema.replace(u'\n', QStringLiteral("\r\n"));
    // product.csv is written in GBK and schema.ini as Latin-1 bytes. The header check comes first,
    // so an empty header writes neither file.
    return !header.isEmpty() &&
           writeBytes(dataDir + QStringLiteral("/product.csv"), textToBytes(header, QStringLiteral("GBK"))) &&
           writeBytes(dataDir + QStringLiteral("/schema.ini"), schema.toLatin1());
}

} // namespace

// Exits with 2 on a wrong argument count, 1 when any step failed and 0 otherwise; a failed step
// does not stop the later ones.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        err() << "usage: velmora-seed <seed folder> <category list json> <program folder>" << Qt::endl;
        return 2;
    }
    const QString seedDir = args.at(1);
    const QString categoryList = args.at(2);
    const QDir stage(args.at(3));
    const QString dataDir = stage.filePath(QStringLiteral("data"));
    const QString testDir = stage.filePath(QStringLiteral("data/test"));
    const QString imageDir = stage.filePath(QStringLiteral("image/test"));
    // mkpath also creates any missing parent folders, so data and image exist before any file is
    // written.
    QDir().mkpath(testDir);
    QDir().mkpath(imageDir);
    // The databases are created with the password the program's settings hold for them, so the
    // program can open the files it finds.
    const QString password = Settings().value(Settings::databasePassword);
    const auto script = [&](const char* name) -> QString { return seedDir + u'/' + QLatin1StringView(name); };

    // Each database lives in its own block, so its connection ends before the next file is made;
    // ok collects the failures across the blocks.
    bool ok = true;
    {
        Database db;
        ok = createDatabase(db, dataDir + QStringLiteral("/sys.jpg"), password,
                            {script("sys.sql"), script("sys-rows.sql")}) &&
             ok;
    }
    {
        Database db;
        // Inside a block the steps short-circuit: a product file that could not be created is not
        // prepared.
        ok =
            createDatabase(db, dataDir + QStringLiteral("/product.jpg"), password, {script("product.sql")}) &&
            prepareProductFile(db) && ok;
    }
    {
        Database db;
        ok = createDatabase(db, dataDir + QStringLiteral("/pic.jpg"), password, {script("pic.sql")}) && ok;
    }
    {
        Database db;
        // Units are written before categories, and a failed units step skips the categories of
        // this file.
        ok = createDatabase(db, dataDir + QStringLiteral("/data.jpg"), password, {script("data.sql")}) &&
             writeUnits(db, seedDir) && writeCategories(db, seedDir, categoryList) && ok;
    }
    {
        // The test account gets its own product and picture files under data/test, with its drawn
        // pictures in image/test.
        Database prod;
        Database pic;
        ok = createDatabase(prod, testDir + QStringLiteral("/product.jpg"), password,
                            {script("product.sql")}) &&
             createDatabase(pic, testDir + QStringLiteral("/pic.jpg"), password, {script("pic.sql")}) &&
             prepareProductFile(prod) && writeTestAccount(prod, pic, seedDir, imageDir) && ok;
    }
    ok = writeCsvTemplates(seedDir, dataDir) && ok;
    if (!ok) {
        err() << "velmora-seed: the program folder is incomplete" << Qt::endl;
        return 1;
    }
    return 0;
}
