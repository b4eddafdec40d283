#include "backoffice/category.h"

#include "backoffice/attrtree.h"
#include "common/text.h"
#include "storage/database.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmora {

QString shortAttrKey(const QString& namKey) {
    const qsizetype cut = namKey.indexOf(u'_');
    return cut < 0 ? namKey : namKey.left(cut);
}

bool isLeafCate(Database& dataConn, const QString& cateId) {
    RecordSet rows = dataConn.query(u"select isyz from cate where val = ?"_s, {cateId});
    return !rows.atEnd() && rows.number(u"isyz"_s) != 0;
}

QString getFatherCate(Database& dataConn, const QString& cateId) {
    RecordSet rows = dataConn.query(u"select fatherval from cate where val = ?"_s, {cateId});
    return rows.atEnd() ? QString() : trimBlanks(rows.text(u"fatherval"_s));
}

List getChildCates(Database& dataConn, const QString& parentId) {
    // Top-level rows may hold an empty text or null as their father.
    RecordSet rows = dataConn.query(
        u"select val, txt from cate where coalesce(fatherval, '') = ? order by id"_s, {parentId});
    List children;
    for (; !rows.atEnd(); rows.next())
        children.append(Dict{{u"v"_s, rows.text(u"val"_s)}, {u"t"_s, rows.text(u"txt"_s)}});
    return children;
}

QString getCateChain(Database& dataConn, const QString& cateId) {
    QStringList chain{cateId};
    QSet<QString> seen{cateId};
    // A row that names itself or a descendant as its father would otherwise
    // never let the walk end.
    for (QString father = getFatherCate(dataConn, cateId); !father.isEmpty() && !seen.contains(father);
         father = getFatherCate(dataConn, father)) {
        seen.insert(father);
        chain.prepend(father);
    }
    return chain.join(u"|||"_s);
}

List getAttrTree(Database& dataConn, const QString& cateId) {
    if (trimBlanks(cateId).isEmpty()) return {};
    RecordSet rows = dataConn.query(u"select attrjson from cate where val = ?"_s, {cateId});
    if (rows.atEnd()) return {};
    return json::parse(rows.text(u"attrjson"_s)).toList();
}

Dict getLeafCates(Database& dataConn) {
    RecordSet rows = dataConn.query(u"select val, pathtxt from cate where isyz <> 0 order by id"_s);
    Dict leaves;
    for (; !rows.atEnd(); rows.next())
        leaves.set(rows.text(u"val"_s), rows.text(u"pathtxt"_s));
    return leaves;
}

bool attrsToPost(Database& dataConn, const QString& attrText, const QString& cateId, Dict& postFields) {
    const Dict attr = json::parseDict(trimBlanks(attrText).isEmpty() ? u"{}"_s : attrText);
    attrValueToPost(attr, getAttrTree(dataConn, cateId), postFields);
    return true;
}

void loadCateAttrDicts(Database& dataConn, const QStringList& cateIds, Dict& namPerCate, Dict& vaPerCate) {
    for (const QString& id : cateIds) {
        Dict nam;
        Dict va;
        getCateInfo(dataConn, id, nam, va);
        namPerCate.set(id, std::move(nam));
        vaPerCate.set(id, std::move(va));
    }
}

QString getCateInfo(Database& dataConn, const QString& cateId, Dict& nam, Dict& va) {
    if (trimBlanks(cateId).isEmpty()) return {};
    RecordSet rows = dataConn.query(u"select pathtxt, nam, va from cate where val = ?"_s, {cateId});
    if (rows.atEnd()) return {};
    const QString namText = trimBlanks(rows.text(u"nam"_s));
    if (!namText.isEmpty()) nam = json::parseDict(namText);
    const QString vaText = trimBlanks(rows.text(u"va"_s));
    if (!vaText.isEmpty()) va = json::parseDict(vaText);
    return trimBlanks(rows.text(u"pathtxt"_s));
}

void buildCateCaches(Database& prodConn, Database& dataConn, Dict& cateCache, Dict& attrnamecache,
                     Dict& attrvaluecache) {
    // The categories in use, one seek of the category index per category
    // instead of a walk through the whole index (a large account not yet in
    // memory would read thousands of pages of its file here).
    const RecordSet cates = prodConn.query(
        u"with recursive used(cate) as (select min(cate) from prod union all "
        "select (select min(cate) from prod where cate > used.cate) from used where used.cate is not null) "
        "select cate from used where cate is not null "
        "union all select null where exists (select 1 from prod where cate is null)"_s);
    for (const QString& column : cates.columnTexts(u"cate"_s)) {
        const QString id = trimBlanks(column);
        Dict nam;
        Dict va;
        cateCache.set(id, getCateInfo(dataConn, id, nam, va));
        Dict names;
        for (qsizetype i = 0; i < nam.count(); ++i)
            names.set(shortAttrKey(nam.keyAt(i)), nam.valueAt(i));
        Dict values;
        for (qsizetype i = 0; i < va.count(); ++i)
            values.set(shortAttrKey(va.keyAt(i)), va.valueAt(i));
        attrnamecache.set(id, std::move(names));
        attrvaluecache.set(id, std::move(values));
    }
}

namespace {

// Ids are decimal digits; a value without id is stored as its text.
bool isValueId(const QString& part) {
    return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

Dict describeAttrs(Dict attr, const Dict& custom, const Dict& names, const Dict& values) {
    const std::vector<QString> keys = attr.keys();
    for (const QString& key : keys) {
        if (!key.startsWith(u'o')) continue;
        // A free-text attribute of its own (no chosen value under the same
        // id) is named under its "o" key and keeps it.
        if (names.contains(key) && !names.contains(u's' + key.mid(1))) continue;
        Value value = attr.value(key);
        attr.remove(key);
        QString chosenKey = key;
        chosenKey.replace(u'o', u's');
        attr.set(chosenKey, std::move(value));
    }

    Dict described;
    for (qsizetype i = 0; i < attr.count(); ++i) {
        const QString& key = attr.keyAt(i);
        const QString raw = attr.valueAt(i).toText();
        if (trimBlanks(raw).isEmpty() || !names.contains(key)) continue;
        const Dict& valueTexts = values.value(key).toDict();
        QStringList texts;
        bool anyKnown = false;
        for (const QString& part : raw.split(u"|||"_s)) {
            const QString text = valueTexts.text(part);
            anyKnown = anyKnown || !text.isEmpty();
            // A chosen value without id is its own text; an unknown id shows nothing.
            texts.append(text.isEmpty() && !isValueId(part) ? part : text);
        }
        described.set(names.text(key), anyKnown ? texts.join(u',') : raw);
    }
    for (qsizetype i = 0; i < custom.count(); ++i)
        described.set(custom.keyAt(i), custom.valueAt(i).toText());
    return described;
}

} // namespace velmora
