#include "collect/normalize.h"

#include "backoffice/picturestore.h"
#include "startup/pricetable.h"
#include "common/fuzzy.h"
#include "common/keymatcher.h"
#include "common/network.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/fieldrules.h"
#include "startup/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

const int matchThreshold = 3350;
const QString multiSeparator = u"|||"_s;

// The item's value as text; a value a caller left as JSON is written back
// as its JSON text.
QString itemText(const Dict& item, const QString& key) {
    const Value& value = item.value(key);
    if (value.isDict() || value.isList()) return json::toJson(value);
    return value.toText();
}

QString normalized(QString text, const Dict& definition) {
    return normalizeValue(text, definition);
}

// A value whose text, without the parenthesised translations the value
// texts were stripped of, is the part's: taken as the same text.
KeyMatcher::Best sameValueText(const Dict& options, const QString& part) {
    const QString bare = trimBlanks(regexReplace(part, u"\\(.*?\\)"_s, QString()));
    if (bare.isEmpty()) return {};
    for (qsizetype i = 0; i < options.count(); ++i)
        if (trimBlanks(options.valueAt(i).toText()).compare(bare, Qt::CaseInsensitive) == 0)
            return {i, fuzzy::sameTextScore};
    return {};
}

// matchKeys of a collected value text over an attribute's values, part by
// part. A part taken by a value without id (its key is empty) keeps its own
// text: that is how such a choice is stored.
QString matchAttrValue(const Dict& options, const QString& text, int forceBest, const QString& splitter) {
    const KeyMatcher matcher(options);
    if (matcher.count() == 0) return text;
    QStringList parts;
    if (!text.isEmpty()) parts = splitter.isEmpty() ? QStringList{text} : text.split(splitter);
    QStringList taken;
    int best = 0;
    for (const QString& part : std::as_const(parts)) {
        KeyMatcher::Best found = sameValueText(options, part);
        if (found.index < 0) found = matcher.bestFor(part, false);
        if (found.index >= 0) {
            const QString& key = options.keyAt(found.index);
            taken.append(key.isEmpty() ? trimBlanks(part) : key);
        }
        best = std::max(best, found.score);
    }
    if (forceBest != 1 && best < matchThreshold) return {};
    return taken.join(multiSeparator);
}

class Normalizer {
public:
    Normalizer(Session& session, const Dict& item, Dict& record, const CollectedCates& cates,
               bool keepRemotePictures)
        : session_(session), item_(item), record_(record), cates_(cates), keepRemotePictures_(keepRemotePictures) {}

    void run() {
        const Dict& settings = session_.settingsDoc;
        const List& fields = settings.value(settings.text(u"id"_s)).toList();
        for (const Value& field : fields.items()) {
            const QString k = field.toText();
            const QString v = itemText(item_, k);
            if (k == "unit"_L1 || k == "shiptemp"_L1)
                matchOption(k, v);
            else if (k == "keywords"_L1)
                keywords(v);
            else if (k == "cate"_L1)
                record_.set(k, cates_.cateMap.text(v));
            else if (k == "attr"_L1)
                attributes(v);
            else if (k == "pic"_L1)
                pictures(v);
            else if (k == "des"_L1)
                description(v);
            else if (k == "price"_L1)
                prices(v);
            else if (k == "ship"_L1)
                shipping(v);
            else
                record_.set(k, normalized(k == "summary"_L1 && v.isEmpty() ? record_.text(u"name1"_s) : v,
                                          definition(k)));
        }
    }

private:
    const Dict& definition(const QString& field) const { return session_.fieldDefs.value(field).toDict(); }

    // A required option field takes the closest option whatever its score;
    // an optional one only an option scoring at least the threshold.
    void matchOption(const QString& k, const QString& v) {
        const Dict& rules = definition(k);
        QString best;
        // A freight template is kept only as one of the account's own: a
        // name the account has no template for cannot stand in for its id.
        const bool noTemplates = k == "shiptemp"_L1 && session_.basecache.value(k).toDict().isEmpty();
        if (session_.basecache.contains(k) && !noTemplates) {
            const int forceBest = int(rules.value(u"n"_s).toNumber());
            best = matchKeys(session_.basecache.value(k).toDict(), v, forceBest, matchThreshold,
                             multiSeparator, u","_s, false);
        }
        record_.set(k, normalized(best, rules));
    }

    void keywords(const QString& v) {
        const List words = json::parse(v.isEmpty() ? u"[]"_s : v).toList();
        const QString first = words.isEmpty() ? record_.text(u"name1"_s) : words.at(1).toText();
        record_.set(u"k1"_s, normalized(first, definition(u"k1"_s)));
        if (words.count() >= 2) record_.set(u"k2"_s, normalized(words.at(2).toText(), definition(u"k2"_s)));
        if (words.count() >= 3) record_.set(u"k3"_s, normalized(words.at(3).toText(), definition(u"k3"_s)));
    }

    // Collected attributes that find a back-office attribute and one of its
    // values go into attr; every other one stays a custom attribute.
    void attributes(const QString& v) {
        Dict collected = json::parseDict(v.isEmpty() ? u"{}"_s : v);
        const QString cateId = cates_.cateMap.text(item_.text(u"cate"_s));
        const Dict& names = cates_.namPerCate.value(cateId).toDict();
        const Dict& values = cates_.vaPerCate.value(cateId).toDict();

        Dict matched;
        const std::vector<QString> collectedNames = collected.keys();
        for (const QString& name : collectedNames) {
            const QString key = matchKeys(names, name, 0, matchThreshold, multiSeparator, u","_s, false);
            if (!key.contains(u'_')) continue;
            const QStringList parts = key.split(u'_');
            const QString attrKey = parts.value(0);
            const int required = parts.value(1).toInt();
            const QString splitter = parts.value(2);
            const Value& options = values.value(key);
            if (!options.isDict()) continue;
            const QString value = matchAttrValue(options.toDict(), collected.text(name), required, splitter);
            if (value.isEmpty()) continue;
            matched.set(attrKey, value);
            collected.remove(name);
        }
        record_.set(u"attr"_s, json::toJson(matched));
        record_.set(u"custom"_s, json::toJson(collected));
    }

    // The picture list names files of the account's folder. Names with a
    // folder part could make later steps read or upload any file, so they
    // are left out of the list.
    void pictures(const QString& v) {
        const Value parsed = json::parse(v.isEmpty() ? u"[]"_s : v);
        if (!parsed.isList()) {
            record_.set(u"pic"_s, v);
            return;
        }
        List kept;
        for (const Value& entry : parsed.toList().items()) {
            const QString name = entry.toText();
            if (!isBarePictureName(name)) continue;
            kept.append(name);
        }
        record_.set(u"pic"_s, kept.count() == parsed.toList().count() ? v : json::toJson(kept));
    }

    void description(const QString& v) {
        QString cleaned;
        if (keepRemotePictures_) {
            cleaned = cleanHtml(v, true);
        } else {
            PictureStore store = pictureStore(session_, session_.curAccount);
            cleaned = cleanHtml(storeHtmlPictures(store, v, false, LocalFiles::Refused), false);
        }
        record_.set(u"des"_s, normalized(cleaned, definition(u"des"_s)));
    }

    void prices(const QString& v) {
        Dict table = json::parseDict(v.isEmpty() ? u"{}"_s : v);
        normalizePriceTiers(table, session_.fieldDefs);
        record_.set(u"price"_s, json::toJson(table));
    }

    void shipping(const QString& v) {
        if (v.isEmpty() && record_.text(u"shiptemp"_s).isEmpty())
            record_.set(u"ship"_s, definition(u"ship"_s).text(u"z"_s));
        else
            record_.set(u"ship"_s, v);
    }

    Session& session_;
    const Dict& item_;
    Dict& record_;
    const CollectedCates& cates_;
    const bool keepRemotePictures_;
};

} // namespace

void normalizeCollected(Session& session, const Dict& item, Dict& record, const CollectedCates& cates,
                        bool keepRemotePictures) {
    Normalizer(session, item, record, cates, keepRemotePictures).run();
}

} // namespace velmora
