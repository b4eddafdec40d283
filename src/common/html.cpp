/*
 * Text helpers for scraped HTML and for building request addresses: entity decoding, tag and
 * script removal, reading a form field's current value, and percent-encoding that can turn
 * non-ASCII characters into GBK bytes. Removals are regex substitutions through regexReplace, with
 * each pattern applied to the result of the one before. formFieldValue looks for an input tag
 * first, then a select, then a textarea, and decodes entities in the value it finds.
 */
#include "common/charset.h"
#include "common/regex.h"
#include "common/text.h"

#include <optional>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

// Removes every "&#" + decimal digits + ";" (character entities the
// decoder does not turn into a character).
QString removeDecimalEntities(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] == u'#') {
            qsizetype j = i + 2;
            while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
                ++j;
            // At least one digit and a closing ";" are needed, so "&#;" and a "&#12" without ";"
            // are copied unchanged.
            if (j > i + 2 && j < text.size() && text[j] == u';') {
                i = j + 1;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

QString removeEvery(const QString& text, const QString& pattern) {
    return regexReplace(text, pattern, QString());
}

QString hexByte(char byte) {
    // The byte is read as unsigned, so 0xB0 gives "B0" rather than a negative number.
    return QString::number(uchar(byte), 16).toUpper();
}

} // namespace

QString htmlDecode(const QString& text) {
    // The order matters: "&amp;" is decoded after "&lt;"/"&gt;" but before
    // the rest, so an escaped "&amp;lt;" stays "&lt;" while "&amp;nbsp;"
    // becomes a space.
    QString s = text;
    s.replace(u"&gt;"_s, u">"_s, Qt::CaseInsensitive);
    s.replace(u"&lt;"_s, u"<"_s, Qt::CaseInsensitive);
    s.replace(u"&amp;"_s, u"&"_s, Qt::CaseInsensitive);
    s.replace(u"&nbsp;"_s, u" "_s, Qt::CaseInsensitive);
    s.replace(u"&quot;"_s, u"\""_s, Qt::CaseInsensitive);
    s.replace(u"&#39;"_s, u"'"_s);
    s.replace(u"&#039;"_s, u"'"_s);
    s.replace(u"&#160;"_s, u" "_s);
    s.replace(u"&le;"_s, u"\u2264"_s, Qt::CaseInsensitive);
    s.replace(u"&ge;"_s, u"\u2265"_s, Qt::CaseInsensitive);
    // Any "&#digits;" still left is dropped rather than decoded, so "&#8364;" disappears. "&#39;",
    // "&#039;" and "&#160;" have already become characters above.
    return removeDecimalEntities(s);
}

QString stripTags(const QString& text) {
    // A tag ends at its first ">", so "a<b>c</b>" gives "ac". A "<" with no later ">" is kept.
    return removeEvery(text, u"<[^>]*>"_s);
}

QString cleanHtml(const QString& html, bool keepRemotePictures) {
    // Link tags are removed but the text between them stays, whatever keepRemotePictures says.
    QString s = removeEvery(html, u"<a [^>]*>"_s);
    s = removeEvery(s, u"</a>"_s);
    if (keepRemotePictures) return s;
    static const char16_t* const patterns[] = {
        u"<script.*?</script>", u"<noscript.*?</noscript>", uR"( background=['|"]?[^ '">]*['|"]?)",
        uR"(www\..*?\.com)",    uR"(www\..*?\.cn)",         uR"(www\..*?\.net)",
        uR"(http:\/\/)",        u"<object.*?>.*?</object>", u"<embed .*?>",
        u"<form.*?>.*?</form>", u"<input [^>]*>",
    };
    // Each pattern works on the output of the previous one, in the order listed.
    for (const char16_t* pattern : patterns)
        s = removeEvery(s, QString::fromUtf16(pattern));
    return s;
}

QString formFieldValue(const QString& name, const QString& html) {
    // Group 3 captures the quote that opens the name, and \3 requires the same quote after it. Row
    // 0 of each match is the whole tag and row 1 the tag kind.
    MatchTable tags =
        regexMatches(html, uR"((<(input) [^>]*?name ?= ?(['"]?))"_s + name + uR"(\3( .*?/>|/>)))"_s, true);
    // An empty first cell means no input tag matched. Only then are select and textarea tried, so
    // a page with an input of that name never has its select read.
    if (tags.constFirst().constFirst().isEmpty())
        tags = regexMatches(
            html, uR"((<(select) [^>]*?name ?= ?['"]?)"_s + name + uR"(['"]?[ >].*?</select>))"_s, true);
    if (tags.constFirst().constFirst().isEmpty())
        tags = regexMatches(html,
                            uR"((<(textarea) [^>]*?name ?= ?['"]?)"_s + name +
                                uR"(['"]?( .*?</textarea>|</textarea>)))"_s,
                            true);

    QString value;
    for (const QStringList& row : std::as_const(tags)) {
        if (row.size() < 2) continue;
        const QString& tag = row[0];
        const QString kind = row[1].toLower();
        if (kind == u"input") {
            const QString type = regexGroup(tag, uR"( type ?= ?(['"]?)(.*?)\1( .*|/>))"_s, 2).toLower();
            const bool tickable = type == u"checkbox" || type == u"radio";
            // A checkbox or radio counts as ticked when " checked" appears anywhere in its tag.
            if (tickable && !tag.contains(u" checked"_s, Qt::CaseInsensitive)) continue;
            const QString attribute = regexGroup(tag, uR"( value ?= ?(['"]?)(.*?)\1( .*|/>|>))"_s, 2);
            // A text input overwrites the value, while ticked boxes accumulate. For example,
            // ticked boxes with values "a" and "b" give "a|||b", and an unticked one adds nothing.
            if (!tickable)
                value = attribute;
            else if (value.isEmpty())
                value = attribute;
            else
                value += u"|||"_s + attribute;
        } else if (kind == u"select") {
            const MatchTable options =
                regexMatches(tag, uR"((<option.*? value ?= ?(['"]?)(.*?)\2[ >].*?</option>))"_s, true);
            for (const QStringList& option : options) {
                // The first option containing "selected" anywhere wins. With none, the value stays
                // empty rather than taking the first option.
                if (option.size() >= 3 && option[0].contains(u"selected"_s, Qt::CaseInsensitive)) {
                    value = option[2];
                    break;
                }
            }
        } else if (kind == u"textarea") {
            value = regexGroup(tag, u"<textarea .*?>(.*?)</textarea>"_s, 1);
        }
    }
    // Entities are decoded at the end, so value="a&amp;b" returns "a&b".
    return htmlDecode(value);
}

QString urlEncode(const QString& text, bool encodeDoubleByte) {
    std::optional<GbkEncoder> gbk;
    // The encoder is built only when asked for. Without it, non-ASCII characters are copied as
    // they are.
    if (encodeDoubleByte) gbk.emplace();
    QString out;
    out.reserve(text.size() * 3);
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        // Only the characters listed here are escaped. Every other ASCII character, "/" and "+"
        // included, passes through, so "a b?c" gives "a+b%3Fc".
        case u' ':
            out += u'+';
            continue;
        case u'?':
            out += u"%3F"_s;
            continue;
        case u'=':
            out += u"%3D"_s;
            continue;
        case u'&':
            out += u"%26"_s;
            continue;
        case u'#':
            out += u"%23"_s;
            continue;
        case u'"':
            out += u"%22"_s;
            continue;
        case u'\'':
            out += u"%27"_s;
            continue;
        case u'%':
            out += u"%25"_s;
            continue;
        default:
            break;
        }
        if (gbk && ch.unicode() >= 0x80) {
            const QByteArray code = gbk->encode(ch.unicode());
            // Only a two-byte code is written, for example bytes B0 A1 give "%B0%A1". A character
            // the encoder gives any other length for is copied unchanged.
            if (code.size() == 2) {
                out += u'%' + hexByte(code[0]) + u'%' + hexByte(code[1]);
                continue;
            }
        }
        out += ch;
    }
    return out;
}

QString setQueryParam(const QString& url, const QString& name, const QString& value) {
    // Group 1 keeps the "?" or "&" before the name. The old value runs up to the next "&".
    const QString pattern = uR"(([\?&])"_s + name + u"=)[^&]*"_s;
    if (regexTest(url, pattern)) {
        // The value goes in verbatim: a "$" in it is not a group reference.
        QString escaped = value;
        escaped.replace(u'$', u"$$"_s);
        return regexReplace(url, pattern, u"$1"_s + escaped);
    }
    // Without the parameter it is appended: "a" gives "a?x=9" and "a?y=2" gives "a?y=2&x=9". The
    // value is never url-encoded here.
    return url + (url.contains(u'?') ? u"&"_s : u"?"_s) + name + u'=' + value;
}

} // namespace velmora
