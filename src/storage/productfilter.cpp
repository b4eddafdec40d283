/*
 * Turns the search bar's fields into a ProductFilter and the filter into a where clause plus its
 * bound values. fromSearch maps a drop-down's "_" (and the group's "所有产品组") to empty text, and
 * whereClause skips every empty member, so such fields add no test.
 */
#include "storage/productfilter.h"

#include "common/text.h"

namespace velmora {

ProductFilter ProductFilter::fromSearch(const QString& fragment, const QString& group,
                                        const QString& checkStatus, const QString& uploadStatus,
                                        const QString& category) {
    // "_" is the drop-down value that chooses nothing; any other value, empty included, is kept as
    // given.
    const auto chosen = [](const QString& value) {
        return value == QLatin1StringView("_") ? QString() : value;
    };
    ProductFilter filter;
    filter.title = trimBlanks(fragment);
    filter.group = group == QStringLiteral("所有产品组") ? QString() : chosen(group);
    filter.checkStatus = chosen(checkStatus);
    filter.uploadStatus = chosen(uploadStatus);
    filter.category = chosen(category);
    return filter;
}

bool ProductFilter::isEmpty() const {
    return title.isEmpty() && group.isEmpty() && checkStatus.isEmpty() && uploadStatus.isEmpty() &&
           category.isEmpty() && !twinsOnly;
}

QString ProductFilter::whereClause(QVariantList& params) const {
    QString tests;
    // Each non-empty value adds one marker and appends its value at once, so params stays in
    // marker order.
    const auto add = [&](const QString& test, const QString& value) {
        if (value.isEmpty()) return;
        if (!tests.isEmpty()) tests += QStringLiteral(" and ");
        tests += test;
        params.append(value);
    };
    // The fragment is wrapped on both sides, so "red" binds "%red%" and matches anywhere in name1.
    add(QStringLiteral("name1 like ?"), title.isEmpty() ? QString() : u'%' + title + u'%');
    add(QStringLiteral("group1 = ?"), group);
    add(QStringLiteral("checkstatus = ?"), checkStatus);
    add(QStringLiteral("uploadstatus = ?"), uploadStatus);
    add(QStringLiteral("cate = ?"), category);
    // The twin test binds no value, so params gains nothing here.
    if (twinsOnly) {
        if (!tests.isEmpty()) tests += QStringLiteral(" and ");
        tests += QStringLiteral("id in (select id from temp.twin_view)");
    }
    return tests.isEmpty() ? QString() : QStringLiteral(" where ") + tests;
}

} // namespace velmora
