#pragma once

#include <QString>
#include <QVariantList>

namespace velmora {

// The product grid's search condition in structured form. Every member left
// empty tests nothing. The title fragment is matched with "like", so its "%"
// and "_" still act as wildcards; its value is always bound, never written
// into the statement.
struct ProductFilter {
    QString title;        // fragment of name1, any letter case
    QString group;        // group1 =
    QString checkStatus;  // checkstatus =
    QString uploadStatus; // uploadstatus =
    QString category;     // cate =
    // Only the products of the twin view (see twinview.h), grouped as it
    // holds them; set alone, never with the search bar's tests.
    bool twinsOnly = false;

    // From the search bar's fields: the fragment is trimmed; a drop-down on
    // "_" (and the group on "所有产品组") adds no test.
    static ProductFilter fromSearch(const QString& fragment, const QString& group, const QString& checkStatus,
                                    const QString& uploadStatus, const QString& category);

    bool isEmpty() const;
    // " where " + the tests joined by " and ", or empty text; the values to
    // bind are appended to params in the order of their markers.
    QString whereClause(QVariantList& params) const;

    bool operator==(const ProductFilter&) const = default;
};

} // namespace velmora
