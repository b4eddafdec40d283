/*
 * Translates the texts of a collected item in one request. The item's JSON text has each run of
 * code units above 0xff (outside img tags) swapped for a numbered placeholder. The runs are joined
 * with runSeparator and posted to the service at translationHost, and the answer is split back
 * into parts that replace the placeholders. The JSON is then parsed back into the item, and its
 * attr and cate fields are rebuilt.
 */
#include "collect/translation.h"

#include "common/http.h"
#include "common/regex.h"
#include "common/text.h"

namespace velmora {

namespace {

// translateItem splits the collapsed answer at the bare middle word and fillPlaceholders trims
// each part, so whitespace left around the word does no harm.
const QString runSeparator = QStringLiteral("\r\nabccba\r\n");

QString placeholder(qsizetype n) {
    return QStringLiteral("abc") + QString::number(n) + QStringLiteral("cba");
}

// Any unit above 0xff counts, so Latin-1 letters stay in the text and are not sent.
bool isDoubleByte(QChar ch) {
    return ch.unicode() > 0xff;
}

// True when position lies between "<img " and the tag's closing ">", where
// Chinese text is an attribute (an alt text) that must stay as it is.
bool insideImgTag(const QString& text, qsizetype position) {
    const qsizetype open = text.lastIndexOf(QLatin1StringView("<img "), position, Qt::CaseInsensitive);
    if (open < 0) return false;
    // Inside when no '>' follows the nearest preceding "<img ", or the first '>' after it lies
    // beyond position.
    return text.indexOf(QLatin1Char('>'), open) > position || text.indexOf(QLatin1Char('>'), open) < 0;
}

// The body of a JSON text value, so that a translation with quotes or
// backslashes cannot break the item's JSON text.
QString jsonStringBody(const QString& text) {
    const QString quoted = json::toJson(Value(text), json::TextMode::Raw);
    // toJson wraps the text in quotes; cutting the first and last character leaves the escaped
    // body to drop between the quotes already in the item's text.
    return quoted.mid(1, quoted.size() - 2);
}

} // namespace

PlaceholderText replaceChineseRuns(const QString& text) {
    struct Run {
        qsizetype start;
        qsizetype length;
    };
    QList<Run> found;
    for (qsizetype i = 0; i < text.size();) {
        if (!isDoubleByte(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isDoubleByte(text[end]))
            ++end;
        // For "a", two units above 0xff, then "b", one run {1, 2} is kept and scanning resumes at
        // 3.
        if (!insideImgTag(text, i)) found.append({i, end - i});
        i = end;
    }
    PlaceholderText out;
    for (const Run& run : found)
        out.runs.append(text.mid(run.start, run.length));
    // Replaced from the end, so that earlier positions stay valid.
    out.text = text;
    // Placeholders are numbered from 1 in order of position, so runs[n - 1] is the text of
    // abc<n>cba.
    for (qsizetype n = found.size(); n >= 1; --n)
        out.text.replace(found[n - 1].start, found[n - 1].length, placeholder(n));
    return out;
}

QString fillPlaceholders(const QString& text, const QStringList& parts) {
    QString out = text;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString mark = placeholder(i + 1);
        const qsizetype at = out.indexOf(mark);
        // Parts are matched to placeholders by their place in the list, so a part the service
        // merged or split shifts every later one.
        if (at >= 0) out.replace(at, mark.size(), jsonStringBody(trimBlanks(parts[i])));
    }
    return out;
}

QString translatedText(const QString& answer) {
    const Value parsed = json::parse(trimBlanks(answer));
    // The answer must be a list whose element at index 1 lists the segments; each segment's text
    // is its element at index 1.
    const Value& segments = parsed.toList().at(1);
    QString out;
    for (const Value& segment : segments.toList().items())
        out += segment.toList().at(1).toText();
    return out;
}

void translateItem(Network& network, const QString& translationHost, Dict& item) {
    const PlaceholderText replaced = replaceChineseRuns(json::toJson(Value(item), json::TextMode::Raw));
    // An item with no such run needs no request.
    if (replaced.runs.isEmpty()) return;

    QString sent = replaced.runs.join(runSeparator);
    // The category separator word is sent as "/", which the cate step later turns into " >> ".
    sent.replace(QString::fromUtf16(categorySeparatorWord), QStringLiteral("/"));
    const Dict form{
        {QStringLiteral("client"), QStringLiteral("t")}, {QStringLiteral("text"), sent},
        {QStringLiteral("hl"), QStringLiteral("en")},    {QStringLiteral("sl"), QStringLiteral("zh-CN")},
        {QStringLiteral("tl"), QStringLiteral("en")},    {QStringLiteral("multires"), QStringLiteral("1")},
        {QStringLiteral("otf"), QStringLiteral("1")},    {QStringLiteral("pc"), QStringLiteral("1")},
        {QStringLiteral("ssel"), QStringLiteral("0")},   {QStringLiteral("tsel"), QStringLiteral("0")},
        {QStringLiteral("sc"), QStringLiteral("1")},
    };
    // The service needs no pause between requests; the window only has to stay alive.
    waitSeconds(0);
    http client(network);
    const QString answer = client.postData(translationHost + QStringLiteral("/translate_a/t"), form,
                                           QString(), true, QStringLiteral("UTF-8"), QString());
    if (answer.isEmpty()) return;
    const QString translated = translatedText(answer);
    if (translated.isEmpty()) return;

    const QStringList parts = collapseWhitespace(translated).split(QStringLiteral("abccba"));
    // A translation that breaks the JSON gives no dict and leaves the item as it was; otherwise
    // each rebuilt key overwrites the item's value.
    const Value rebuilt = json::parse(fillPlaceholders(replaced.text, parts));
    if (!rebuilt.isDict()) return;
    const Dict& values = rebuilt.toDict();
    for (qsizetype i = 0; i < values.count(); ++i)
        item.set(values.keyAt(i), values.valueAt(i));

    Dict attributes;
    for (const QStringList& pair :
         regexMatches(item.text(QStringLiteral("attr")), QStringLiteral("\"(.*?)\":\"(.*?)\"[,\\}]"), true)) {
        const QString name = trimBlanks(pair.value(0));
        const QString value = trimBlanks(pair.value(1));
        if (!name.isEmpty() && !value.isEmpty()) attributes.set(name, value);
    }
    item.set(QStringLiteral("attr"), json::toJson(Value(attributes)));
    // Every "/" in cate becomes " >> ", whether it came from the separator word or was there
    // before.
    item.set(QStringLiteral("cate"), item.text(QStringLiteral("cate")).replace(u'/', QStringLiteral(" >> ")));
}

} // namespace velmora
