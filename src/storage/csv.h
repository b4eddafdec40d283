#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmora {

// Delimited text files as RFC 4180 has them: fields separated by commas,
// rows by line breaks (CR LF, LF or CR); a field in double quotes may hold
// commas, line breaks and doubled quotes. The files are GB18030, which is
// GBK for every character GBK has and keeps the few it has not.
namespace csv {

inline const QString fileCharset = QStringLiteral("GB18030");

// Bounds that keep a hostile file from taking all memory: a row beyond them
// is read to its end, kept out and marked.
struct Limits {
    qsizetype maxFieldChars = 4 * 1024 * 1024;
    qsizetype maxFields = 256;
    qsizetype maxRowChars = 16 * 1024 * 1024;
};

struct Row {
    QStringList fields;
    qsizetype line = 0;        // 1-based line where the row starts
    bool tooLarge = false;     // a field or the field count was beyond the limits; fields is empty
    bool unterminated = false; // a quoted field ran to the end of the text; fields is empty
    bool usable() const { return !tooLarge && !unterminated; }
};

// Reads rows one after the other from a text. Blank lines are no rows.
// Lenient where the standard leaves a file malformed: a quote inside an
// unquoted field is taken as it is, and text after a closing quote belongs
// to the same field.
class Reader {
public:
    // The text must outlive the reader.
    explicit Reader(QStringView text, Limits limits = {});
    // The next row; false at the end of the text.
    bool next(Row& row);

private:
    QStringView text_;
    Limits limits_;
    qsizetype pos_ = 0;
    qsizetype line_ = 1;
};

// Every row of a text.
QList<Row> parse(QStringView text, Limits limits = {});

// A field as written: in quotes (inner quotes doubled) when it holds a
// comma, a quote or a line break, or starts or ends with a blank.
QString field(const QString& value);
// One row: the fields joined by commas, ending in CR LF. A row of one empty
// field is written as a quoted empty field, so that it reads back as a row.
QString line(const QStringList& fields);

// Whether a spreadsheet would take a cell starting so for a formula: "=",
// "+", "-", "@", a tab or a carriage return first.
bool startsLikeFormula(QStringView cell);
// A cell a spreadsheet shows as text: one that starts like a formula, or
// whose apostrophes stand before such a start, gets one more apostrophe in
// front, so that cellText reads exactly the cell back.
QString formulaSafeCell(const QString& cell);
QString cellText(const QString& formulaSafe);

// The text of a file in the files' charset; empty when the file is missing,
// unreadable or larger than maxBytes.
QString readFile(const QString& path, qint64 maxBytes = qint64(256) << 20);
// The text in the files' charset, appended to the file or replacing it.
// False when it could not be written; *failure, when given, then says why,
// naming the file ("磁盘空间不足" for a full disk).
bool writeFile(const QString& path, const QString& text, bool append, QString* failure = nullptr);

} // namespace csv
} // namespace velmora
