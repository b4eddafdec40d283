// The CSV reader on any file: the bytes are read in the files' charset as an
// exported file is; the rows it keeps, written by our writer in that charset
// and read again, are the same rows. Run with the default bounds and with
// small ones, so the rows kept out as too large are reached as well.

#include "common/charset.h"
#include "storage/csv.h"
#include "fuzzinput.h"

#include <cstdlib>

using namespace velmora;

namespace {

QList<QStringList> usableRows(QStringView text, const csv::Limits& limits) {
    QList<QStringList> rows;
    for (const csv::Row& row : csv::parse(text, limits)) {
        if (row.usable()) rows.append(row.fields);
    }
    return rows;
}

void checkRoundTrip(const QString& text, const csv::Limits& limits) {
    const QList<QStringList> rows = usableRows(text, limits);
    QString written;
    for (const QStringList& fields : rows)
        written += csv::line(fields);
    const QString readBack = bytesToText(textToBytes(written, csv::fileCharset), csv::fileCharset);
    if (readBack != written) std::abort();
    if (usableRows(readBack, limits) != rows) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = bytesToText(fuzz::bytes(data, size), csv::fileCharset);
    checkRoundTrip(text, csv::Limits{});
    checkRoundTrip(text, csv::Limits{.maxFieldChars = 8, .maxFields = 4, .maxRowChars = 16});
    return 0;
}
