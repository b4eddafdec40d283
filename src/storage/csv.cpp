/*
 * Reads and writes the comma-separated files of the storage layer. Reader::next walks a borrowed
 * text, building one row per call under the Limits; its position and line counter are kept between
 * calls. parse collects every row. field and line write rows so that the reader gives the same
 * fields back. formulaSafeCell and cellText guard cells against spreadsheet formulas and undo that
 * exactly. readFile and writeFile convert between the text and GB18030 bytes on disk.
 */
#include "storage/csv.h"

#include "common/charset.h"
#include "common/filewrite.h"

#include <QFile>

namespace velmora::csv {

Reader::Reader(QStringView text, Limits limits) : text_(text), limits_(limits) {}

bool Reader::next(Row& row) {
    row = Row();
    const qsizetype n = text_.size();
    // Blank lines are no rows.
    while (pos_ < n && (text_[pos_] == u'\r' || text_[pos_] == u'\n')) {
        // A CR directly followed by LF counts as one line end, because only the LF adds to line_;
        // "\r\n\r\n" therefore adds 2.
        if (text_[pos_] == u'\n' || pos_ + 1 >= n || text_[pos_ + 1] != u'\n') ++line_;
        ++pos_;
    }
    if (pos_ >= n) return false;
    row.line = line_;

    QString field;
    bool inQuotes = false;
    bool fieldStart = true;
    bool keep = true; // false once the row is beyond the limits
    qsizetype rowChars = 0;
    auto append = [&](QChar c) {
        if (!keep) return;
        // Once a field or the row passes its limit, the rest of the row is still consumed
        // character by character, so the next call starts at the following row.
        if (field.size() >= limits_.maxFieldChars || ++rowChars > limits_.maxRowChars) {
            keep = false;
            row.tooLarge = true;
            return;
        }
        field.append(c);
    };
    auto endField = [&] {
        if (keep) {
            if (row.fields.size() >= limits_.maxFields) {
                keep = false;
                row.tooLarge = true;
            } else {
                row.fields.append(field);
            }
        }
        field.clear();
    };

    while (pos_ < n) {
        const QChar c = text_[pos_];
        if (inQuotes) {
            if (c == u'"') {
                if (pos_ + 1 < n && text_[pos_ + 1] == u'"') {
                    append(c);
                    pos_ += 2;
                    continue;
                }
                inQuotes = false;
            } else {
                if (c == u'\n' || (c == u'\r' && (pos_ + 1 >= n || text_[pos_ + 1] != u'\n'))) ++line_;
                append(c);
            }
            ++pos_;
            continue;
        }
        // A quote opens a quoted field only as the field's first character; anywhere else it falls
        // to the plain branch below and is kept as text.
        if (c == u'"' && fieldStart) {
            inQuotes = true;
            fieldStart = false;
        } else if (c == u',') {
            endField();
            fieldStart = true;
        } else if (c == u'\r' || c == u'\n') {
            ++pos_;
            // CR LF is consumed as one break, so it yields no extra blank line and the line
            // counter rises once.
            if (c == u'\r' && pos_ < n && text_[pos_] == u'\n') ++pos_;
            ++line_;
            break;
        } else {
            append(c);
            fieldStart = false;
        }
        ++pos_;
    }
    // An unclosed quote has consumed the text to its end, so this row is the last one, and its
    // partial field is not kept.
    if (inQuotes)
        row.unterminated = true;
    else
        endField();
    if (!row.usable()) row.fields.clear();
    return true;
}

QList<Row> parse(QStringView text, Limits limits) {
    QList<Row> rows;
    Reader reader(text, limits);
    Row row;
    while (reader.next(row))
        rows.append(row);
    return rows;
}

QString field(const QString& value) {
    // Leading or trailing blanks are quoted as well, so " a" is written in quotes. Inner quotes
    // are doubled, so a"b becomes "a""b".
    bool quote = !value.isEmpty() && (value.front() == u' ' || value.back() == u' ');
    for (const QChar c : value) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote) return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString line(const QStringList& fields) {
    // A row of one empty field written bare would be a blank line, which is
    // no row when read back.
    if (fields.size() == 1 && fields.constFirst().isEmpty()) return QStringLiteral("\"\"\r\n");
    QString text;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) text += u',';
        text += field(fields.at(i));
    }
    return text + QStringLiteral("\r\n");
}

bool startsLikeFormula(QStringView cell) {
    if (cell.isEmpty()) return false;
    const QChar first = cell.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

namespace {

// Whether the cell is apostrophes (at least minimum) before a formula start.
bool apostrophesBeforeFormula(QStringView cell, qsizetype minimum) {
    qsizetype i = 0;
    while (i < cell.size() && cell.at(i) == u'\'')
        ++i;
    return i >= minimum && startsLikeFormula(cell.mid(i));
}

} // namespace

QString formulaSafeCell(const QString& cell) {
    // The number of apostrophes is not checked here (minimum 0): "=1" becomes "'=1", "'=1" becomes
    // "''=1", and "'abc" stays as it is.
    return apostrophesBeforeFormula(cell, 0) ? u'\'' + cell : cell;
}

QString cellText(const QString& formulaSafe) {
    // Removes one apostrophe only where formulaSafeCell would have added one: "''=1" reads back as
    // "'=1", while "'abc" is returned unchanged.
    return apostrophesBeforeFormula(formulaSafe, 1) ? formulaSafe.mid(1) : formulaSafe;
}

QString readFile(const QString& path, qint64 maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes) return {};
    // Reading at most maxBytes keeps the bound even if the file grew after its size was checked.
    return bytesToText(file.read(maxBytes), fileCharset);
}

bool writeFile(const QString& path, const QString& text, bool append, QString* failure) {
    QFile file(path);
    const QByteArray bytes = textToBytes(text, fileCharset);
    const bool written = file.open((append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate) |
                                   QIODevice::Unbuffered) &&
                         writeAllBytes(file, bytes);
    if (!written && failure) *failure = writeFailureText(path, writeFailureReason(file));
    return written;
}

} // namespace velmora::csv
