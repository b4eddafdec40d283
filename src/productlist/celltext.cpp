/*
 * Builds the text shown in each cell of the product grid from one product record. cellText chooses
 * by field id: coded fields are looked up in basecache, categories in cateCache, attributes go
 * through describeAttrs with the category's name and value caches, and price tables become one
 * line per tier. Any field not listed shows its raw text.
 */
#include "productlist/celltext.h"

#include "backoffice/category.h"
#include "common/text.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace velmora {

QString padRight(const QString& text, int n) {
    if (text.size() >= n) return text;
    // n - size is positive here, so only the missing blanks are added.
    return text + QString(n - text.size(), u' ');
}

QString formatPrice(double price) {
    QString text = QString::number(price, 'f', 2);
    // The pattern ".00" writes no leading zero: "0.50" becomes ".50".
    if (text.startsWith(u"0."_s))
        text.remove(0, 1);
    else if (text.startsWith(u"-0."_s))
        text.remove(1, 1);
    return text;
}

QString priceTableText(const QString& priceJson) {
    // An unreadable table parses to an empty dict, so the text is empty.
    const Dict table = json::parseDict(priceJson);
    QString text;
    for (qsizetype i = 0; i < table.count(); ++i) {
        const QString& option = table.keyAt(i);
        for (const Value& tierValue : table.valueAt(i).toList().items()) {
            const Dict& tier = tierValue.toDict();
            // Widths are 3 for min and max, 9 for "$" plus the price, and 2 for days, and longer
            // values are never cut. The tier min 1, max 10, pri 0.5, days 3 gives "1   - 10  $.50
            // 3 天 ".
            text += padRight(tier.text(u"min"_s), 3) + u" - "_s + padRight(tier.text(u"max"_s), 3) + u' ' +
                    padRight(u'$' + formatPrice(tier.value(u"pri"_s).toNumber()), 9) + u' ' +
                    padRight(tier.text(u"days"_s), 2) + u"天 "_s;
            // Tiers of an unnamed option get no name in brackets.
            if (!option.isEmpty()) text += u'(' + option + u')';
            text += cellLineBreak;
        }
        // An extra line break leaves a blank line between options.
        text += cellLineBreak;
    }
    return text;
}

QString attrCellText(const Dict& record, const GridCaches& caches) {
    const QString cate = record.text(u"cate"_s);
    // The name and value caches are chosen by the record's category id.
    const Dict described =
        describeAttrs(json::parseDict(record.text(u"attr"_s)), json::parseDict(record.text(u"custom"_s)),
                      caches.attrnamecache.value(cate).toDict(), caches.attrvaluecache.value(cate).toDict());
    QString text;
    for (qsizetype i = 0; i < described.count(); ++i)
        text += described.keyAt(i) + u": "_s + described.valueAt(i).toText() + cellLineBreak;
    return text;
}

QString cellText(const QString& fieldId, const Dict& record, const GridCaches& caches) {
    const QString value = record.text(fieldId);
    if (fieldId == u"pic"_s) return {};
    if (fieldId == u"unit"_s || fieldId == u"uploadstatus"_s || fieldId == u"checkstatus"_s ||
        fieldId == u"avail"_s)
        return caches.basecache.value(fieldId).toDict().text(value);
    if (fieldId == u"salemethod"_s) {
        QString text = caches.basecache.value(fieldId).toDict().text(value);
        // Only a product sold by lot gets its lot number appended in brackets.
        if (value == u"sell_by_lot"_s) text += u'(' + record.text(u"lotnum"_s) + u')';
        return text;
    }
    if (fieldId == u"cate"_s) return caches.cateCache.text(value);
    if (fieldId == u"attr"_s) return attrCellText(record, caches);
    if (fieldId == u"price"_s) return priceTableText(value);
    if (fieldId == u"k1"_s)
        return record.text(u"k1"_s) + cellLineBreak + record.text(u"k2"_s) + cellLineBreak +
               record.text(u"k3"_s);
    return value;
}

QString mainPictureName(const Dict& record) {
    const Value list = json::parse(record.text(u"pic"_s));
    // The first picture is at position 1 of the "pic" list, with blanks trimmed.
    return trimBlanks(list.toList().at(1).toText());
}

} // namespace velmora
