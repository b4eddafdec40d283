/*
 * Converts product fields between product-row columns and editor values, gives new products their
 * start values and checks values before saving. valueFromRecord and writeFieldColumns are inverses
 * for most fields: "attr", "custom" and "price" round-trip as JSON dictionaries, "pic" as bare
 * names versus full paths, and "shiptemp" splits into the "ship" and "shiptemp" columns.
 * checkField's result feeds both a control's display and whether saving may proceed.
 */
#include "editor/editorvalues.h"

#include "backoffice/picturestore.h"
#include "startup/pricetable.h"
#include "common/number.h"
#include "startup/fieldrules.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

const QString templatePrefix = QStringLiteral("tempname:");
const QStringList tierKeys = {u"min"_s, u"max"_s, u"pri"_s, u"days"_s};

// Empty text parses the fallback instead. A result of the wrong kind becomes an empty list or
// dictionary, the kind chosen by whether empty is "[]".
Value parsedOr(const QString& text, const QString& empty) {
    const Value parsed = json::parse(text.isEmpty() ? empty : text);
    if (empty == u"[]"_s) return parsed.isList() ? parsed : Value(List());
    return parsed.isDict() ? parsed : Value(Dict());
}

Dict emptyTier() {
    Dict tier;
    for (const QString& key : tierKeys)
        tier.set(key, QString());
    return tier;
}

} // namespace

Value numberValue(const QString& text) {
    const double number = readNumber(text);
    // Example: 12.0 becomes the int 12, while 12.5 or 3e9 stay decimals.
    if (std::floor(number) == number && std::abs(number) < double(std::numeric_limits<int>::max()))
        return int(number);
    return number;
}

Value newProductValue(const QString& fieldId, const Dict& definition) {
    if (fieldId == u"attr"_s) return Dict();
    // "custom" starts with one empty name/value pair, and "price" with one unnamed option holding
    // four blank tiers.
    if (fieldId == u"custom"_s) return Dict{{QString(), QString()}};
    if (fieldId == u"price"_s) {
        List tiers;
        for (int i = 0; i < 4; ++i)
            tiers.append(emptyTier());
        return Dict{{QString(), tiers}};
    }
    if (fieldId == u"pic"_s) return List();
    // Any other field starts with the text under "z" in its definition.
    return definition.text(u"z"_s);
}

Value valueFromRecord(const QString& fieldId, const Dict& record, const QString& pictureFolder) {
    const QString text = record.text(fieldId).trimmed();
    if (fieldId == u"attr"_s || fieldId == u"custom"_s || fieldId == u"price"_s)
        return parsedOr(text, u"{}"_s);
    if (fieldId == u"pic"_s) {
        List paths;
        const Value names = parsedOr(text, u"[]"_s);
        for (const Value& name : names.toList().items()) {
            const QString stored = name.toText();
            // Only bare names of the folder are taken; a path in the column decides nothing.
            if (stored.isEmpty() || stored.contains(u'/') || stored.contains(u'\\') || stored == u".."_s)
                continue;
            // Joined without a separator, so pictureFolder is expected to end with one.
            const QString path = pictureFolder + stored;
            if (QFileInfo(path).isFile()) paths.append(path);
        }
        return paths;
    }
    if (fieldId == u"shiptemp"_s) {
        // A stored template id is marked with the prefix; without one, the custom freight in the
        // "ship" column is the value.
        if (!text.isEmpty()) return QString(templatePrefix + text);
        return record.text(u"ship"_s).trimmed();
    }
    return text;
}

void writeFieldColumns(const QString& fieldId, const Value& value, PictureStore& store, Dict& columns) {
    if (fieldId == u"attr"_s || fieldId == u"custom"_s || fieldId == u"price"_s) {
        columns.set(fieldId, json::toJson(value.isDict() ? value : Value(Dict())));
    } else if (fieldId == u"pic"_s) {
        List names;
        for (const Value& path : value.toList().items()) {
            const QString name = storePicture(store, path.toText(), false, 0, LocalFiles::Allowed);
            if (!name.isEmpty()) names.append(name);
        }
        columns.set(fieldId, json::toJson(names));
    } else if (fieldId == u"shiptemp"_s) {
        const QString text = value.toText();
        // The prefix marks a template id, which goes back without it. Any other text is a custom
        // freight value stored in "ship", with "shiptemp" cleared.
        if (text.contains(templatePrefix)) {
            columns.set(u"shiptemp"_s, QString(text).remove(templatePrefix));
        } else {
            columns.set(u"ship"_s, text);
            columns.set(u"shiptemp"_s, QString());
        }
    } else {
        columns.set(fieldId, value.toText());
    }
}

FieldCheck checkField(const QString& fieldId, const Value& value, const Dict& definition,
                      const Dict& fieldDefs, const Dict& attrDefs) {
    FieldCheck check;
    if (fieldId == u"pic"_s) {
        // At least one picture is required.
        check.ok = !value.toList().isEmpty();
        check.isErr = !check.ok;
        check.info = pictureMessage;
    } else if (fieldId == u"custom"_s) {
        const Dict pairs = value.toDict();
        QString messages;
        for (qsizetype i = 0; i < pairs.count(); ++i) {
            messages += checkValue(pairs.keyAt(i), fieldDefs.value(u"customname"_s).toDict());
            messages += checkValue(pairs.valueAt(i).toText(), fieldDefs.value(u"customvalue"_s).toDict());
        }
        check.ok = messages.isEmpty();
        // Here isErr is true whether or not the check passed, and info stays empty, so the
        // collected messages only decide ok.
        check.isErr = true;
    } else if (fieldId == u"price"_s) {
        const Dict table = value.toDict();
        // The tier order decides isErr and the shown message. Each option key is checked against
        // the "option" definition, and each tier's min, max, pri and days against the definitions
        // of the same name; those messages only affect ok.
        const bool tiersOk = checkPriceTiers(table);
        check.isErr = !tiersOk;
        check.info = priceTiersMessage;
        QString messages;
        for (qsizetype i = 0; i < table.count(); ++i) {
            messages += checkValue(table.keyAt(i), fieldDefs.value(u"option"_s).toDict());
            for (const Value& tier : table.valueAt(i).toList().items()) {
                for (const QString& key : tierKeys)
                    messages += checkValue(tier.toDict().text(key), fieldDefs.value(key).toDict());
            }
        }
        check.ok = tiersOk && messages.isEmpty();
    } else if (fieldId == u"attr"_s) {
        const Dict attrs = value.toDict();
        QString messages;
        for (qsizetype i = 0; i < attrs.count(); ++i)
            messages += checkValue(attrs.valueAt(i).toText(), attrDefs.value(attrs.keyAt(i)).toDict());
        check.ok = messages.isEmpty();
        check.isErr = true;
    } else if (fieldId == u"shiptemp"_s) {
        check.ok = !value.toText().isEmpty();
        check.isErr = !check.ok;
        check.info = freightMessage;
    } else {
        // An empty message from checkValue means the value passed; otherwise that message is what
        // the control shows.
        check.info = checkValue(value.toText(), definition);
        check.ok = check.info.isEmpty();
        check.isErr = !check.ok;
    }
    return check;
}

} // namespace velmora
