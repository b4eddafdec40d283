// The regular-expression helpers on any subject, with the patterns the
// program ships in config/fields.json (forbidden-text rules) and
// config/sites.json (the collectors' page patterns).

#include "common/json.h"
#include "common/regex.h"
#include "fuzzinput.h"

#include <QFile>
#include <QStringList>

using namespace velmora;

namespace {

Value readDocument(const QString& name) {
    QFile file(QStringLiteral(VELMORA_CONFIG_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return json::parse(QString::fromUtf8(file.readAll()));
}

// Every text of a value, at any depth, whose key is one of keys (all keys
// when keys is empty).
void collectTexts(const Value& value, const QStringList& keys, QStringList& out) {
    if (value.isDict()) {
        const Dict& dict = value.toDict();
        for (qsizetype i = 0; i < dict.count(); ++i) {
            const Value& item = dict.valueAt(i);
            if (item.isText() && !item.textView().isEmpty() && (keys.isEmpty() || keys.contains(dict.keyAt(i))))
                out.append(item.toText());
            collectTexts(item, keys, out);
        }
    } else if (value.isList()) {
        for (const Value& item : value.toList().items())
            collectTexts(item, keys, out);
    }
}

QStringList shippedPatterns() {
    QStringList patterns;
    collectTexts(readDocument(QStringLiteral("fields.json")), {QStringLiteral("r")}, patterns);
    // Site records: every non-empty text but the site's caption "t".
    const Dict sites = readDocument(QStringLiteral("sites.json")).toDict();
    for (qsizetype i = 0; i < sites.count(); ++i) {
        const Dict& site = sites.valueAt(i).toDict();
        for (qsizetype k = 0; k < site.count(); ++k) {
            if (site.keyAt(k) != QLatin1StringView("t") && site.valueAt(k).isText() &&
                !site.valueAt(k).textView().isEmpty())
                patterns.append(site.valueAt(k).toText());
        }
    }
    // Patterns the helpers must survive whatever the configuration holds:
    // nested repetition and a back-reference.
    patterns << QStringLiteral("(a+)+$") << QStringLiteral("<(\\w+)[^>]*>(.*?)</\\1>")
             << QStringLiteral("\\u4E2D(.)");
    patterns.removeDuplicates();
    return patterns;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QStringList patterns = shippedPatterns();
    if (size == 0) return 0;
    // The first byte picks the pattern, the rest is the subject.
    const QString& pattern = patterns.at(data[0] % patterns.size());
    const QString subject = fuzz::utf8Text(data + 1, size - 1);
    regexTest(subject, pattern);
    regexReplace(subject, pattern, QStringLiteral("[$1]"));
    regexMatches(subject, pattern, true);
    regexMatches(subject, pattern, false);
    regexGroup(subject, pattern, 1);
    return 0;
}
