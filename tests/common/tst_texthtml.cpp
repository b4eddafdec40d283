/*
 * Data-driven Qt Test cases for the text helpers htmlDecode, stripTags, cleanHtml, formFieldValue,
 * urlEncode and setQueryParam. Each _data slot declares its columns and rows, and the slot of the
 * same name fetches one row at a time and compares the helper's output with the expected column.
 * The rows cover the edge cases the helpers must keep: entities left alone, tags that span lines,
 * form controls with and without values, GBK percent-encoding, and query parameters replaced in
 * place.
 */
#include "common/text.h"

#include <QtTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestTextHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void strip_data();
    void strip();
    void clean_data();
    void clean();
    void formField_data();
    void formField();
    void encode_data();
    void encode();
    void queryParam_data();
    void queryParam();
};

void TestTextHtml::decode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // An escaped ampersand followed by lt decodes only as far as the entity "&lt;". The next two
    // rows show that an escaped nbsp and an escaped #39 are decoded all the way, to a space and an
    // apostrophe.
    QTest::newRow("escaped less-than stays an entity") << u"&AMP;lt;"_s << u"&lt;"_s;
    QTest::newRow("escaped nbsp becomes a space") << u"a&amp;nbsp;b"_s << u"a b"_s;
    QTest::newRow("escaped &#39; becomes an apostrophe") << u"&amp;#39;"_s << u"'"_s;
    QTest::newRow("named entities any case") << u"&GT;&Lt;&QUOT;&NbSp;"_s << u"><\" "_s;
    QTest::newRow("apostrophes and 160") << u"&#39;&#039;&#160;"_s << u"'' "_s;
    // The extra "x" before the semicolon means the apostrophe rule matches only the exact "&#39;"
    // spelling, so the text comes back unchanged.
    QTest::newRow("&#39; exact only") << u"&#39x;"_s << u"&#39x;"_s;
    QTest::newRow("le and ge") << u"&LE;1&ge;"_s << u"≤1≥"_s;
    // A decimal numeric entity other than the apostrophe and 160 forms is removed, leaving "5". A
    // hexadecimal one is kept as written.
    QTest::newRow("decimal entity removed") << u"5&#8364;"_s << u"5"_s;
    QTest::newRow("hexadecimal entity kept") << u"&#x20AC;"_s << u"&#x20AC;"_s;
    QTest::newRow("unknown named entity kept") << u"&copy;"_s << u"&copy;"_s;
    // Entities that lack digits or a closing semicolon are not matched and pass through unchanged.
    QTest::newRow("incomplete entities kept") << u"&#; &#12 &#a;"_s << u"&#; &#12 &#a;"_s;
}

void TestTextHtml::decode() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(htmlDecode(text), expected);
}

void TestTextHtml::strip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The second tag has a line break before its attribute, so tag matching has to span newlines.
    QTest::newRow("tags across lines") << u"<b>bold</b> and <i\nclass=x>it</i>"_s << u"bold and it"_s;
    // A less-than sign with no closing greater-than is not a tag and stays in the text.
    QTest::newRow("lone less-than kept") << u"a < b"_s << u"a < b"_s;
    QTest::newRow("no tags") << u"plain"_s << u"plain"_s;
}

void TestTextHtml::strip() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(stripTags(text), expected);
}

void TestTextHtml::clean_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("keepRemotePictures");
    QTest::addColumn<QString>("expected");

    // Anchor tags are removed in either case while their text stays. The image address is what
    // keepRemotePictures decides.
    const QString links =
        u"<p><A href=\"http://x.com/a\">Link text</a> <img src=\"http://img.cn/1.jpg\"></p>"_s;
    QTest::newRow("keep pictures: only anchors go")
        << links << true << u"<p>Link text <img src=\"http://img.cn/1.jpg\"></p>"_s;
    QTest::newRow("addresses lose http://")
        << links << false << u"<p>Link text <img src=\"img.cn/1.jpg\"></p>"_s;
    // Script, noscript, object and form blocks go together with their content. Embed and input go
    // as single tags, so only the letters between them remain.
    QTest::newRow("scripts, objects, forms, inputs")
        << u"a<script type=x>alert(1)</script>b<noscript>n</noscript>c<object x>o</object>d<embed src=y>"
           u"e<form action=z><input name=q></form>f<input type=hidden value=1>g"_s
        << false << u"abcdefg"_s;
    // Script block matching does not cross a line break, so a script whose body starts on a new
    // line is kept whole.
    QTest::newRow("script over two lines stays")
        << u"<script>\nx</script>"_s << false << u"<script>\nx</script>"_s;
    // Only the background attribute and its quoted value are cut; the tag's other attributes stay.
    QTest::newRow("background attribute")
        << u"<td background='bg.gif' width=1>"_s << false << u"<td width=1>"_s;
    // Each www address ending in .com, .cn or .net is removed. The spaces around it and the "!"
    // after it stay.
    QTest::newRow("shop addresses") << u"see www.shop.com and www.shop.cn or www.shop.net!"_s << false
                                    << u"see  and  or !"_s;
}

void TestTextHtml::clean() {
    QFETCH(QString, html);
    QFETCH(bool, keepRemotePictures);
    QFETCH(QString, expected);
    QCOMPARE(cleanHtml(html, keepRemotePictures), expected);
}

void TestTextHtml::formField_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    // The form holds each kind of control the helper reads: hidden and text inputs with both quote
    // styles, checkboxes ticked by checked="checked" or a bare CHECKED, radios, selects with and
    // without a selected option, and textareas holding entity-escaped text.
    const QString form = uR"(<form>
<input type="hidden" name="_csrf_token" value="t0k&amp;en"/>
<input type="text" name="subject" value='Tea cup' />
<input type="text" name="subject2" value="other"/>
<input type="checkbox" name="color" value="1" checked="checked"/>
<input type="checkbox" name="color" value="2" CHECKED/>
<input type="checkbox" name="color" value="3"/>
<input type="radio" name="size" value="S"/>
<input type="radio" name="size" value="M" checked/>
<input type="text" name="empty"/>
<select name="unit" id="u"><option value="1">piece</option><option value="2">pair</option></select>
<select name="group"><option value="a">A</option><option value="b" selected="selected">B</option></select>
<textarea name="detail" rows="3">Hello &lt;b&gt;</textarea>
<textarea name="note"></textarea>
</form>)"_s;
    // The value is entity-decoded, so "t0k&amp;en" comes back as "t0k&en".
    QTest::newRow("hidden input, decoded") << u"_csrf_token"_s << form << u"t0k&en"_s;
    // "subject" must not also match "subject2". The single-quoted value is the one read.
    QTest::newRow("text input, single quotes") << u"subject"_s << form << u"Tea cup"_s;
    QTest::newRow("input without value") << u"empty"_s << form << QString();
    // Ticked checkboxes that share a name are joined with "|||" in document order. The unticked
    // value 3 is left out.
    QTest::newRow("two ticked checkboxes") << u"color"_s << form << u"1|||2"_s;
    QTest::newRow("ticked radio") << u"size"_s << form << u"M"_s;
    // A select with no selected option gives an empty result, not its first option.
    QTest::newRow("select without a marked option") << u"unit"_s << form << QString();
    QTest::newRow("select with a marked option") << u"group"_s << form << u"b"_s;
    // Textarea text is entity-decoded as well, so "&lt;b&gt;" becomes "<b>".
    QTest::newRow("textarea") << u"detail"_s << form << u"Hello <b>"_s;
    QTest::newRow("empty textarea") << u"note"_s << form << QString();
    QTest::newRow("no such field") << u"missing"_s << form << QString();
    // A null html string gives a null result.
    QTest::newRow("no html") << u"subject"_s << QString() << QString();
}

void TestTextHtml::formField() {
    QFETCH(QString, name);
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(formFieldValue(name, html), expected);
}

void TestTextHtml::encode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("encodeDoubleByte");
    QTest::addColumn<QString>("expected");

    // A space becomes "+", while a literal "+" passes through unencoded.
    QTest::newRow("space to plus, plus stays") << u"a b+c"_s << false << u"a+b+c"_s;
    // Each reserved character becomes "%" plus two upper-case hex digits, and that includes "%"
    // itself.
    QTest::newRow("reserved characters") << u"?=&#\"'%"_s << false << u"%3F%3D%26%23%22%27%25"_s;
    QTest::newRow("address characters stay") << u"http://a.b/c-d_e"_s << true << u"http://a.b/c-d_e"_s;
    // With encodeDoubleByte set, a character with a two-byte GBK code is written as those two
    // bytes, percent-encoded: 中 becomes D6 D0.
    QTest::newRow("GBK double byte") << u"中"_s << true << u"%D6%D0"_s;
    QTest::newRow("GBK off") << u"中"_s << false << u"中"_s;
    QTest::newRow("kana has a GBK code") << u"あ"_s << true << u"%A4%A2"_s;
    // Only two-byte GBK codes are encoded. The euro sign has a one-byte code and the emoji has
    // none, so both stay literal.
    QTest::newRow("euro is one byte in GBK") << u"€"_s << true << u"€"_s;
    QTest::newRow("no GBK code") << u"😀"_s << true << u"😀"_s;
    // Encoding works character by character: the two Chinese characters give four escapes, and the
    // space still becomes "+".
    QTest::newRow("mixed") << u"女装 dress"_s << true << u"%C5%AE%D7%B0+dress"_s;
}

void TestTextHtml::encode() {
    QFETCH(QString, text);
    QFETCH(bool, encodeDoubleByte);
    QFETCH(QString, expected);
    QCOMPARE(urlEncode(text, encodeDoubleByte), expected);
}

void TestTextHtml::queryParam_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // The value of an existing parameter is replaced where it stands, so the parameter order is
    // kept.
    QTest::newRow("existing parameter keeps its place")
        << u"http://s.com/list?viewType=grid&x=1"_s << u"viewType"_s << u"list"_s
        << u"http://s.com/list?viewType=list&x=1"_s;
    // With no query, the parameter is added after "?"; when a query exists, it is appended after
    // "&".
    QTest::newRow("no query") << u"http://s.com/list"_s << u"page"_s << u"2"_s
                              << u"http://s.com/list?page=2"_s;
    QTest::newRow("query without the parameter")
        << u"http://s.com/list?x=1"_s << u"page"_s << u"2"_s << u"http://s.com/list?x=1&page=2"_s;
    // The value is neither encoded nor escaped, so "$", the space and "&" pass through as they
    // are.
    QTest::newRow("value inserted verbatim")
        << u"http://s.com/?p=1"_s << u"p"_s << u"$1 5&"_s << u"http://s.com/?p=$1 5&"_s;
    // The whole old value 1 is replaced by 23, and the earlier a=1 is left untouched.
    QTest::newRow("value starting with digits")
        << u"http://s.com/?a=1&p=1"_s << u"p"_s << u"23"_s << u"http://s.com/?a=1&p=23"_s;
}

void TestTextHtml::queryParam() {
    QFETCH(QString, url);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(setQueryParam(url, name, value), expected);
}

// The helpers under test need no widgets, so the suite runs with only a core application.
QTEST_GUILESS_MAIN(TestTextHtml)
#include "tst_texthtml.moc"
