/*
 * Reads a CSV file into memory under a column layout, which comes from a schema.ini text or from
 * the caller, and appends new rows to the file. readCsvLayout builds the layout. CsvTable::open
 * reads every usable row into rows_, which is walked through current_. save writes the rows
 * collected by append to the end of the file in one write. CsvRecordRow fills such a row by column
 * name.
 */
#include "storage/csvtable.h"

#include <QFile>
#include <QFileInfo>

#include <map>
#include <utility>

namespace velmora {

namespace {

// schema.ini is a few lines; anything larger is not one.
constexpr qint64 maxSchemaBytes = 64 * 1024;

} // namespace

CsvLayout readCsvLayout(const QString& schemaText, const QString& fileName) {
    CsvLayout layout;
    std::map<int, QString> byNumber;
    std::map<int, int> widthByNumber;
    bool inSection = false;
    const QStringList lines = schemaText.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            // Section names match case-insensitively. Each section header switches reading on or
            // off, so only keys inside the file's own section count.
            inSection = line.compare(u'[' + fileName + u']', Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // ColNameHeader is tested before the general Col<n> keys, because it also starts with
        // "Col".
        if (key.compare(QLatin1StringView("ColNameHeader"), Qt::CaseInsensitive) == 0) {
            layout.header = value.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
        } else if (key.startsWith(QLatin1StringView("Col"), Qt::CaseInsensitive)) {
            bool ok = false;
            const int number = key.mid(3).toInt(&ok);
            const QString name = value.section(u' ', 0, 0);
            // Column numbers above the reader's default field limit are dropped, so a layout names
            // no more columns than that limit.
            if (ok && number >= 1 && number <= csv::Limits().maxFields && !name.isEmpty()) {
                byNumber[number] = name;
                // "<name> Char width <n>"
                const QStringList words = value.simplified().split(u' ');
                const qsizetype at = words.indexOf(QStringLiteral("width"), 0);
                // For example, "Col2=price Char width 12" stores the name price and width 12 for
                // column 2. A missing "width" word, or no number after it, gives 0, and a negative
                // width also gives 0.
                widthByNumber[number] = at > 0 ? qMax(0, words.value(at + 1).toInt()) : 0;
            }
        }
    }
    // Columns are numbered from 1 without gaps; a gap ends the layout.
    for (int n = 1; byNumber.count(n); ++n) {
        layout.columns.append(byNumber[n]);
        layout.widths.append(widthByNumber[n]);
    }
    return layout;
}

bool CsvTable::open(const QString& folder, const QString& fileName, csv::Limits limits) {
    *this = CsvTable();
    // path_ is set before the schema is read, so a table whose schema cannot be read still holds
    // its path.
    path_ = folder + u'/' + fileName;
    QFile schema(folder + QStringLiteral("/schema.ini"));
    if (!schema.open(QIODevice::ReadOnly) || schema.size() > maxSchemaBytes) return false;
    const CsvLayout layout = readCsvLayout(QString::fromLatin1(schema.readAll()), fileName);
    return open(folder + u'/' + fileName, layout, limits);
}

bool CsvTable::open(const QString& path, const CsvLayout& layout, csv::Limits limits) {
    *this = CsvTable();
    path_ = path;
    if (layout.columns.isEmpty()) return false;
    columns_ = layout.columns;
    widths_ = layout.widths;
    if (!QFileInfo(path_).isFile()) return false;

    const QString text = csv::readFile(path_);
    csv::Reader reader(text, limits);
    csv::Row row;
    bool first = true;
    while (reader.next(row)) {
        // Only the very first row can be titles, and it is taken whatever its state; an unusable
        // first row leaves the titles empty.
        if (std::exchange(first, false) && layout.header) {
            titles_ = row.fields;
            continue;
        }
        if (!row.usable()) {
            ++skipped_;
            continue;
        }
        rows_.append(std::move(row.fields));
    }
    return true;
}

QString CsvTable::fieldText(int i) const {
    if (atEnd()) return {};
    const QStringList& row = rows_.at(current_);
    return i >= 0 && i < row.size() ? row.at(i) : QString();
}

bool CsvTable::save(QString* failure) {
    const qint64 before = QFileInfo(path_).size();
    QString text;
    {
        QFile file(path_);
        // The file's last byte decides whether the appended rows need a leading line break; an
        // empty or missing file needs none.
        if (file.open(QIODevice::ReadOnly) && file.size() > 0 && file.seek(file.size() - 1)) {
            const QByteArray lastByte = file.read(1);
            const char last = lastByte.isEmpty() ? '\n' : lastByte.front();
            if (last != '\n' && last != '\r') text += QStringLiteral("\r\n");
        }
    }
    for (const QStringList& fields : std::as_const(added_))
        text += csv::line(fields);
    added_.clear();
    if (text.isEmpty() || csv::writeFile(path_, text, true, failure)) return true;
    // Cutting the file back to its earlier size removes whatever part of the new rows reached the
    // disk.
    QFile::resize(path_, before);
    return false;
}

bool CsvRecordRow::set(const QString& column, const QString& text) {
    // The first column with that name, compared case-insensitively, takes the text; an unknown
    // column name changes nothing.
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        if (columns_.at(i).compare(column, Qt::CaseInsensitive) == 0) {
            fields_[i] = text;
            return true;
        }
    }
    return false;
}

} // namespace velmora
