/*
 * Turns a category's attribute tree, as the back office sends it, into the program's name and
 * value columns, its form field definitions and its post fields. buildAttrFields makes one
 * definition per visible attribute, and resolveAttrValues rebuilds these against the selection
 * until their count stops changing. attrValueToPost then resolves a copy of the selection and
 * numbers its parts into post fields. Several chosen ids in one value are joined by "|||"
 * throughout. Custom name/value pairs are normalised and posted by their own pair of functions.
 */
#include "backoffice/attrtree.h"

#include "common/regex.h"
#include "common/text.h"
#include "startup/fieldrules.h"

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

// Control kinds and value kinds of attribute field definitions.
enum ControlKind { TypedText = 110, CheckList = 220, DropDown = 310 };
enum ValueKind { TextValue = 1, NumberValue = 2, AsIs = 4 };

// Joins the several ids chosen for one attribute.
const QString multiSeparator = u"|||"_s;

// A substring test, not a whole-word one: "checkbox" counts as "check" and "unitlist" as both
// "unit" and "list".
bool hasWord(const QString& showType, QLatin1StringView word) {
    return showType.contains(word, Qt::CaseInsensitive);
}

// Points into the tree item that readNode was given and is valid only while that item lives.
struct Node {
    const Dict* data = nullptr;
    const List* children = nullptr;

    bool isValue() const { return data->text(u"nodeType"_s) == "value"_L1; }
    bool isAttribute() const { return data->text(u"nodeType"_s) == "name"_L1; }
    QString showType() const { return data->text(u"showType"_s); }
    bool isCountry() const { return hasWord(showType(), "country"_L1); }
};

// The node at one place of a list, or nothing when it is not an object with
// a data object (such nodes are passed over).
bool readNode(const Value& item, Node& node) {
    if (!item.isDict()) return false;
    const Value& data = item.toDict().value(u"data"_s);
    if (!data.isDict()) return false;
    node.data = &data.toDict();
    node.children = &item.toDict().value(u"nodes"_s).toList();
    return true;
}

bool isRequired(const Dict& data) {
    // Searches the serialised rules text, so "required" anywhere in it counts, as a key or as a
    // value.
    return json::toJson(data.value(u"rules"_s)).contains("required"_L1, Qt::CaseInsensitive);
}

Dict fieldDefinition(const Dict& data, const QString& key) {
    const QString showType = data.text(u"showType"_s);
    const bool unit = hasWord(showType, "unit"_L1);
    const bool other = hasWord(showType, "other"_L1);

    // "other" or "input" wins over "list" and "unit", which win over "check". For example,
    // "inputlist" gives TypedText and "unitcheck" gives DropDown; a showType naming none of these
    // stays TypedText.
    int kind = TypedText;
    if (other || hasWord(showType, "input"_L1))
        kind = TypedText;
    else if (hasWord(showType, "list"_L1) || unit)
        kind = DropDown;
    else if (hasWord(showType, "check"_L1))
        kind = CheckList;

    // Only typed text gets a text or number kind; lists and check lists keep their values as they
    // are.
    int valueKind = AsIs;
    if (kind == TypedText) {
        if (hasWord(showType, "string"_L1) || other)
            valueKind = TextValue;
        else if (showType.contains("int"_L1)) // exact case, as the back office writes it
            valueKind = NumberValue;
    }

    QString caption = data.text(u"value"_s);
    if (caption.isEmpty()) caption = u"Other"_s;
    // A unit attribute is always captioned "Unit", whatever its name.
    if (unit) caption = u"Unit"_s;

    Dict definition{{u"a"_s, key},  {u"c"_s, caption},   {u"d"_s, kind},
                    {u"e"_s, 5500}, {u"st"_s, showType}, {u"m"_s, valueKind}};
    if (valueKind == TextValue) definition.set(u"q"_s, 1);
    if (isRequired(data)) definition.set(u"n"_s, 1);
    // A placeholder that buildAttrFields overwrites with each listed option in turn.
    definition.set(u"z"_s, u"_"_s);
    definition.set(u"bb"_s, Dict());
    return definition;
}

// Wraps both sides in separators so that an id matches only a whole part. For example, "12|||3"
// becomes "|||12|||3|||", which does not contain "|||1|||". Any stored value counts when the id is
// blank.
bool isChosen(const Dict& selected, const QString& parentKey, const QString& id) {
    if (!selected.contains(parentKey)) return false;
    if (trimBlanks(id).isEmpty()) return true;
    const QString chosen = multiSeparator + selected.text(parentKey) + multiSeparator;
    return chosen.contains(QString(multiSeparator + id + multiSeparator));
}

} // namespace

QString attrKey(const Dict& data) {
    const QString showType = data.text(u"showType"_s);
    QString prefix = u"s"_s;
    if (hasWord(showType, "unit"_L1))
        prefix = u"u"_s;
    else if (hasWord(showType, "other"_L1))
        prefix = u"o"_s;
    return prefix + data.text(u"id"_s);
}

QString attrNamKey(const Dict& data) {
    // Starts with the attribute key itself, so that a value matched by name
    // lands under the key the attribute is edited and posted with (a unit
    // attribute's "u" key too).
    const QString showType = data.text(u"showType"_s);
    // For example, a required check list with id 14 gives "s14_1_,".
    return attrKey(data) + u'_' + (isRequired(data) ? u'1' : u'2') + u'_' +
           (hasWord(showType, "check"_L1) ? u","_s : QString());
}

void splitAttrTree(const List& nodes, Dict& nam, Dict& va, const QString& parentKey) {
    for (const Value& item : nodes.items()) {
        Node node;
        if (!readNode(item, node)) continue;
        if (node.isValue()) {
            if (parentKey.isEmpty()) continue; // a value with no attribute above it
            // Removes every parenthesised part, lazily, so "Red (rouge)" becomes "Red " with its
            // space kept.
            const QString text = regexReplace(node.data->text(u"value"_s), u"\\(.*?\\)"_s, QString());
            va.slot(parentKey).asDict().set(node.data->text(u"id"_s), text);
            // Sub-attributes under a value are walked with no parent, since they are attributes in
            // their own right.
            if (!node.children->isEmpty()) splitAttrTree(*node.children, nam, va, QString());
        } else if (node.isAttribute()) {
            if (node.isCountry()) continue;
            const QString key = attrNamKey(*node.data);
            const QString name = node.data->text(u"value"_s);
            nam.set(key, name.isEmpty() ? u"Other"_s : name);
            // An existing dictionary is kept, so values gathered under a repeated key are not
            // lost.
            if (!va.contains(key)) va.set(key, Dict());
            const QString showType = node.showType();
            // Free-text attributes have no listed values to collect.
            if (hasWord(showType, "other"_L1) || hasWord(showType, "input"_L1)) continue;
            if (!node.children->isEmpty()) splitAttrTree(*node.children, nam, va, key);
        }
    }
}

void buildAttrFields(const List& nodes, Dict& definitions, const Dict& selected, const QString& parentKey) {
    for (const Value& item : nodes.items()) {
        Node node;
        if (!readNode(item, node)) continue;
        if (node.isAttribute()) {
            if (node.isCountry()) continue;
            const QString key = attrKey(*node.data);
            // The first definition made for a key is kept; later duplicates still add their
            // options to it.
            if (!definitions.contains(key)) definitions.set(key, fieldDefinition(*node.data, key));
            // Only "other" stops the walk here, so values listed under an "input" attribute still
            // become options.
            if (hasWord(node.showType(), "other"_L1)) continue;
            if (!node.children->isEmpty()) buildAttrFields(*node.children, definitions, selected, key);
        } else if (node.isValue()) {
            if (parentKey.isEmpty() || !definitions.contains(parentKey)) continue;
            const QString id = node.data->text(u"id"_s);
            const QString text = node.data->text(u"value"_s);
            // A value without an id is keyed by its text.
            const QString optionKey = id.isEmpty() ? text : id;
            Dict& definition = definitions.slot(parentKey).asDict();
            definition.slot(u"bb"_s).asDict().set(optionKey, text);
            // Ends as the last listed option, which serves as the default when the value is
            // normalised.
            definition.set(u"z"_s, optionKey);
            if (isChosen(selected, parentKey, id) && !node.children->isEmpty())
                buildAttrFields(*node.children, definitions, selected, QString());
        }
    }
}

void resolveAttrValues(Dict& selected, const List& nodes, Dict& definitions) {
    // Each pass can only add sub-attributes of values chosen in the pass
    // before, so the count settles; the cap guards against a tree that would
    // make it swing.
    const int maxPasses = 100;
    qsizetype before = 0;
    for (int pass = 0; pass < maxPasses; ++pass) {
        // Cleared on each pass, so the sub-attributes of values no longer chosen drop out.
        definitions.clear();
        buildAttrFields(nodes, definitions, selected, QString());
        for (qsizetype i = 0; i < definitions.count(); ++i) {
            const QString& key = definitions.keyAt(i);
            QString value = selected.text(key);
            // The normalised value is written back, and it may choose a value whose sub-attributes
            // the next pass adds. For example, 3 definitions grow to 4 in pass 2, pass 3 also has
            // 4, and the loop stops.
            normalizeValue(value, definitions.valueAt(i).toDict());
            selected.set(key, value);
        }
        if (definitions.count() == before) break;
        before = definitions.count();
    }
    for (qsizetype i = 0; i < definitions.count(); ++i) {
        const QString& key = definitions.keyAt(i);
        // An empty unit takes the last listed option of its definition.
        if (key.startsWith(u'u') && selected.text(key).isEmpty())
            selected.set(key, definitions.valueAt(i).toDict().text(u"z"_s));
    }
}

void readSelectedAttrs(const List& nodes, Dict& attr, const QString& parentKey) {
    for (const Value& item : nodes.items()) {
        Node node;
        if (!readNode(item, node)) continue;
        if (node.isValue()) {
            if (parentKey.isEmpty() || node.data->text(u"selected"_s) != "true"_L1) continue;
            const QString id = node.data->text(u"id"_s);
            // A typed value has no id and replaces whatever was there.
            if (id.isEmpty()) {
                attr.set(parentKey, node.data->text(u"value"_s));
                continue;
            }
            const QString before = attr.text(parentKey);
            // Ids are appended in tree order, so "5" and then "7" give "5|||7".
            attr.set(parentKey, before.isEmpty() ? id : before + multiSeparator + id);
            if (!node.children->isEmpty()) readSelectedAttrs(*node.children, attr, QString());
        } else if (node.isAttribute()) {
            if (node.isCountry()) continue;
            if (!node.children->isEmpty()) readSelectedAttrs(*node.children, attr, attrKey(*node.data));
        }
    }
}

void addNumberedPostField(Dict& postFields, const QString& name, int n, const QString& value) {
    // For example, name "x" with n = 2 gives the key "x==2==".
    postFields.set(name + u"=="_s + QString::number(n) + u"=="_s, value);
}

void attrValueToPost(Dict attr, const List& nodes, Dict& postFields) {
    Dict definitions;
    // attr is a copy taken by value, so resolving does not change the caller's dictionary.
    resolveAttrValues(attr, nodes, definitions);
    int chosen = 0;
    for (qsizetype i = 0; i < attr.count(); ++i) {
        const QString& key = attr.keyAt(i);
        // Attributes the resolved tree does not show, or does not know, are not posted.
        if (key.isEmpty() || !definitions.contains(key)) continue;
        const Dict& definition = definitions.value(key).toDict();
        const QString value = attr.valueAt(i).toText();
        const QString id = key.mid(1);
        const QChar prefix = key.front();
        // The name fields are numbered from 1 and count only non-empty "s" values; the value parts
        // below are numbered from 0.
        if (prefix == u's' && !value.isEmpty()) {
            ++chosen;
            addNumberedPostField(postFields, u"sysAttrIdAndName"_s, chosen, id + u"-0"_s);
            postFields.set(u"sysAttrShowType"_s + id, definition.text(u"st"_s));
        }
        // An empty value has no parts to post.
        if (value.isEmpty()) continue;
        const QStringList parts = value.split(multiSeparator);
        for (int j = 0; j < parts.size(); ++j) {
            if (prefix == u'u') {
                addNumberedPostField(postFields, u"sysAttrIdAndUnit"_s + id, j, parts[j]);
            } else if (prefix == u's') {
                // Typed text is posted as it stands; ids chosen from a list get "-0" appended.
                const bool typed = definition.value(u"d"_s).toNumber() == double(TypedText);
                addNumberedPostField(postFields, u"sysAttrValueIdAndValue"_s + id, j,
                                     typed ? parts[j] : parts[j] + u"-0"_s);
            } else if (prefix == u'o') {
                addNumberedPostField(postFields, u"otherAttrContext"_s + id, j, parts[j]);
            }
        }
    }
}

void normalizeCustomAttrs(Dict& custom, int maximum, const Dict& fieldDefs) {
    const Dict& nameRules = fieldDefs.value(u"customname"_s).toDict();
    const Dict& valueRules = fieldDefs.value(u"customvalue"_s).toDict();
    Dict normalized;
    int kept = 0;
    // kept counts entries that pass the first test even when normalisation drops them later. For
    // example, with maximum 2 and a first pair that normalises to nothing, only one pair is
    // posted.
    for (qsizetype i = 0; i < custom.count() && kept < maximum; ++i) {
        QString name = custom.keyAt(i);
        QString value = custom.valueAt(i).toText();
        if (trimBlanks(name).isEmpty() || trimBlanks(value).isEmpty()) continue;
        ++kept;
        normalizeValue(name, nameRules);
        normalizeValue(value, valueRules);
        // A name or value made of characters the back office refuses ends
        // empty; such a pair cannot be posted.
        if (trimBlanks(name).isEmpty() || trimBlanks(value).isEmpty()) continue;
        // Setting a repeated name keeps its first place and takes the later value.
        normalized.set(name, value);
    }
    custom = std::move(normalized);
}

bool customAttrsToPost(const QString& customText, Dict& postFields, const Dict& fieldDefs) {
    // Blank text is parsed as an empty object.
    Dict custom = json::parseDict(trimBlanks(customText).isEmpty() ? u"{}"_s : customText);
    const int maximum = int(fieldDefs.value(u"custom"_s).toDict().value(u"f"_s).toNumber());
    normalizeCustomAttrs(custom, maximum, fieldDefs);
    const QString nameField = fieldDefs.value(u"customname"_s).toDict().text(u"b"_s);
    const QString valueField = fieldDefs.value(u"customvalue"_s).toDict().text(u"b"_s);
    for (qsizetype i = 0; i < custom.count(); ++i) {
        // Each name and its value share one number, starting from 1.
        addNumberedPostField(postFields, nameField, int(i) + 1, custom.keyAt(i));
        addNumberedPostField(postFields, valueField, int(i) + 1, custom.valueAt(i).toText());
    }
    return true;
}

} // namespace velmora
