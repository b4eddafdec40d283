// The translation service: POST /translate_a/t with the form field "text"
// answers [[["<line>", "<source>"], ...]] like the real service, one segment
// per line. The translation is deterministic: words of a small glossary
// become English, any other character above U+00FF becomes "x" and its hex
// code, everything else stays.

#include "sandbox/sandboxstate.h"

#include "common/json.h"

#include <QStringList>

namespace velmora::sandbox {

namespace {

struct GlossaryEntry {
    const char16_t* chinese;
    const char* english;
};

// Longer words first, so that they win over their parts.
const GlossaryEntry glossary[] = {
    {u"机械键盘外壳", "Mechanical Keyboard Case"},
    {u"手机壳", "Phone Case"},
    {u"键盘外壳", "Keyboard Cases"},
    {u"键盘配件", "Keyboard Accessories"},
    {u"电脑硬件", "Computer Hardware"},
    {u"颜色分类", "Color"},
    {u"细节图", "Detail"},
    {u"铝合金", "Aluminium"},
    {u"亚克力", "Acrylic"},
    {u"品牌", "Brand"},
    {u"型号", "Model"},
    {u"材质", "Material"},
    {u"硅胶", "Silicone"},
    {u"描述", "Description"},
    {u"红色", "Red"},
    {u"白色", "White"},
    {u"黑色", "Black"},
    {u"键盘", "Keyboard"},
    {u"外壳", "Case"},
    {u"款", "Style"},
};

QString translateLine(const QString& line) {
    QString out;
    const auto separate = [&out] {
        if (!out.isEmpty() && out.back().isLetterOrNumber()) out += u' ';
    };
    for (qsizetype i = 0; i < line.size();) {
        bool found = false;
        for (const GlossaryEntry& entry : glossary) {
            const QString word = QString::fromUtf16(entry.chinese);
            if (QStringView(line).mid(i).startsWith(word)) {
                separate();
                out += QString::fromUtf8(entry.english);
                i += word.size();
                found = true;
                break;
            }
        }
        if (found) continue;
        const QChar ch = line[i++];
        if (ch.unicode() > 0xff) {
            separate();
            out += u'x' + QString::number(ch.unicode(), 16);
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

QString sandboxTranslation(const QString& text) {
    return translateLine(text);
}

void addTranslateRoutes(SandboxState& state) {
    state.host(Host::Translate)
        .Post("/translate_a/t", [](const httplib::Request& request, httplib::Response& response) {
            const QString text = QString::fromStdString(request.get_param_value("text"));
            List segments;
            const QStringList lines = text.split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString end = i + 1 < lines.size() ? QStringLiteral("\n") : QString();
                segments.append(
                    List{Value(QString(translateLine(lines[i]) + end)), Value(QString(lines[i] + end))});
            }
            const List answer{segments, Value::null(), QStringLiteral("zh-CN")};
            response.set_content(json::toJson(Value(answer), json::TextMode::Raw).toStdString(),
                                 "application/json; charset=utf-8");
        });
}

} // namespace velmora::sandbox
