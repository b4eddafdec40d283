/*
 * Checks a product row against the rules the upload applies too: its picture list, the local
 * pictures of its description, its custom attributes and its price table. Each check gives problem
 * texts in Chinese for the seller. Picture files are judged once per name by fileState, and the
 * verdict is cached in states_ for the life of the object, so a picture named by several products,
 * or by both the list and a description, is read only once. Field limits come from
 * session.fieldDefs and the size limit from the picsize setting; check joins the four lists in
 * that order.
 */
#include "backoffice/postrules.h"

#include "backoffice/picturebank.h"
#include "common/number.h"
#include "common/text.h"
#include "imaging/picturefit.h"
#include "startup/fieldrules.h"
#include "startup/session.h"

#include <QFile>

#include <cmath>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Wraps text in Chinese quotation marks for problem texts.
QString quoted(const QString& text) {
    return u"“"_s + text + u"”"_s;
}

// The name of one option of the price table in a problem.
QString priceLabel(const QString& option) {
    // The empty option key stands for the table's only price; e.g. an empty key gives 价格, and 红
    // gives 价格（选项“红”）.
    return option.isEmpty() ? u"价格"_s : u"价格（选项"_s + quoted(option) + u"）"_s;
}

bool isWholePositive(double number) {
    // 1 and 3.0 pass; 0, 2.5 and negative numbers fail.
    return number >= 1 && number == std::floor(number);
}

// The lowest price the back office takes is above this: a table made by a
// price of 0 or a large subtraction would list the product for nothing.
constexpr double lowestPrice = 0.01;

} // namespace

PostRules::PostRules(const Session& session) : session_(session) {}

PostRules::FileState PostRules::fileState(const QString& name) {
    auto known = states_.constFind(name);
    // A cached state is returned even if the file has changed since, because states_ lives as long
    // as the rules.
    if (known != states_.cend()) return *known;
    FileState state = FileState::Missing;
    // Names come from product records: one that leaves the folder is no picture.
    if (!name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.startsWith(u'.')) {
        // The path is built from the session's current account, so the rules check that account's
        // folder.
        QFile file(session_.path(u"image/"_s + session_.curAccount + u'/' + name));
        if (file.open(QIODevice::ReadOnly)) {
            // The whole file is read because pictureSize works on the bytes; a file it gives no
            // valid size for is NotAPicture.
            const QByteArray bytes = file.readAll();
            // A picsize of 0 or less turns the size check off; with picsize 204800, a 300000-byte
            // file is TooLarge unless fitsOnUpload says the upload fits it.
            const qint64 largest = qint64(session_.settingsDoc.value(u"picsize"_s).toNumber());
            if (bytes.isEmpty())
                state = FileState::Empty;
            else if (!pictureSize(bytes).isValid())
                state = FileState::NotAPicture;
            else if (largest > 0 && bytes.size() > largest && !fitsOnUpload(session_))
                state = FileState::TooLarge;
            else
                state = FileState::Fine;
        }
    }
    // Missing is cached too, including names refused for leaving the folder.
    states_.insert(name, state);
    return state;
}

QString PostRules::fileProblem(const QString& name, const QString& place) {
    switch (fileState(name)) {
    case FileState::Fine:
        return QString();
    case FileState::Missing:
        return place + u"图片文件不存在："_s + name;
    case FileState::Empty:
        return place + u"图片文件是空的（0字节）："_s + name;
    case FileState::NotAPicture:
        return place + u"图片文件无法打开，不是有效的图片："_s + name;
    case FileState::TooLarge:
        // The limit is shown in whole KB: picsize 204800 gives 图片大于200KB：name, and 200000 would
        // round down to 195KB.
        return place + u"图片大于"_s +
               QString::number(qint64(session_.settingsDoc.value(u"picsize"_s).toNumber()) / 1024) + u"KB："_s + name;
    }
    return QString();
}

QStringList PostRules::pictures(const QString& picText) {
    // Empty text counts as an empty list, and blank entries are dropped before counting.
    const List list = json::parse(picText.isEmpty() ? u"[]"_s : picText).toList();
    QStringList names;
    for (const Value& item : list.items()) {
        const QString name = trimBlanks(item.toText());
        if (!name.isEmpty()) names.append(name);
    }
    // With no names this is the only problem, and no other picture rule is checked.
    if (names.isEmpty()) return {u"没有产品图片"_s};
    QStringList problems;
    // A limit f of 0 or less means no limit; with f 6 and 8 names the text is 产品图片超过6张（现有8张）, and
    // every file is still checked.
    const int most = session_.fieldDefs.value(u"pic"_s).toDict().value(u"f"_s).toInt();
    if (most > 0 && names.size() > most)
        problems.append(u"产品图片超过"_s + QString::number(most) + u"张（现有"_s + QString::number(names.size()) +
                        u"张）"_s);
    for (const QString& name : std::as_const(names)) {
        const QString problem = fileProblem(name, QString());
        if (!problem.isEmpty()) problems.append(problem);
    }
    return problems;
}

QStringList PostRules::descriptionPictures(const QString& html) {
    QStringList problems;
    // A name repeated in the description would give the same text again, so duplicates are kept
    // out.
    for (const QString& name : localDescriptionPictures(html)) {
        const QString problem = fileProblem(name, u"详细描述中的"_s);
        if (!problem.isEmpty() && !problems.contains(problem)) problems.append(problem);
    }
    return problems;
}

QStringList PostRules::customAttributes(const QString& customText) const {
    const Dict custom = json::parseDict(trimBlanks(customText).isEmpty() ? u"{}"_s : customText);
    const Dict& fieldDefs = session_.fieldDefs;
    const Dict& nameRules = fieldDefs.value(u"customname"_s).toDict();
    const Dict& valueRules = fieldDefs.value(u"customvalue"_s).toDict();
    QStringList problems;
    int pairs = 0;
    for (qsizetype i = 0; i < custom.count(); ++i) {
        const QString name = trimBlanks(custom.keyAt(i));
        const QString value = trimBlanks(custom.valueAt(i).toText());
        // A pair with both sides blank is ignored and not counted toward the limit; a pair with
        // one side blank counts but is not checked further.
        if (name.isEmpty() && value.isEmpty()) continue;
        ++pairs;
        if (name.isEmpty()) {
            problems.append(u"自定义属性"_s + quoted(value) + u"没有属性名"_s);
            continue;
        }
        if (value.isEmpty()) {
            problems.append(u"自定义属性"_s + quoted(name) + u"没有属性值"_s);
            continue;
        }
        // The name is checked against the customname rules and the value against customvalue, and
        // each problem is prefixed with that rule's c text.
        for (const auto& [text, rules] : {std::pair{name, nameRules}, std::pair{value, valueRules}}) {
            const QString problem = checkValue(text, rules);
            if (!problem.isEmpty())
                problems.append(u"自定义属性"_s + quoted(name) + u"的"_s + rules.text(u"c"_s) + problem);
        }
    }
    const int most = fieldDefs.value(u"custom"_s).toDict().value(u"f"_s).toInt();
    // For example, f 10 and 12 filled pairs give 自定义属性超过10个（现有12个）.
    if (most > 0 && pairs > most)
        problems.append(u"自定义属性超过"_s + QString::number(most) + u"个（现有"_s + QString::number(pairs) + u"个）"_s);
    return problems;
}

QStringList PostRules::prices(const QString& priceText) const {
    const Dict table = json::parseDict(priceText.isEmpty() ? u"{}"_s : priceText);
    // No table at all is one problem; an option with an empty tier list is reported per option
    // below.
    if (table.isEmpty()) return {u"没有填写价格"_s};
    QStringList problems;
    const Dict& fieldDefs = session_.fieldDefs;
    const int mostTiers = fieldDefs.value(u"price"_s).toDict().value(u"f"_s).toInt();
    const Dict& priDefinition = fieldDefs.value(u"pri"_s).toDict();
    const Dict& daysDefinition = fieldDefs.value(u"days"_s).toDict();
    for (qsizetype i = 0; i < table.count(); ++i) {
        const QString label = priceLabel(table.keyAt(i));
        const List& tiers = table.valueAt(i).toList();
        if (tiers.isEmpty()) {
            problems.append(label + u"没有价格区间"_s);
            continue;
        }
        // Too many tiers is reported, and each tier is still checked.
        if (mostTiers > 0 && tiers.count() > mostTiers)
            problems.append(label + u"超过"_s + QString::number(mostTiers) + u"个价格区间"_s);
        for (qsizetype n = 1; n <= tiers.count(); ++n) {
            const Dict& tier = tiers.at(n).toDict();
            const QString which = label + u"第"_s + QString::number(n) + u"个区间"_s;
            const double min = tier.value(u"min"_s).toNumber();
            const double max = tier.value(u"max"_s).toNumber();
            // Only the first failing quantity rule is reported per tier: tiers 1–10 and 10–20 give
            // 第1个区间与下一个区间重叠, since 10 is not below the next min of 10, and a first tier starting
            // at 2 gives 须从数量1开始.
            if (!isWholePositive(min) || !isWholePositive(max))
                problems.append(which + u"的数量须为正整数"_s);
            else if (n == 1 && min > 1)
                problems.append(which + u"须从数量1开始"_s);
            else if (min >= max)
                problems.append(which + u"的起始数量须小于结束数量"_s);
            else if (n < tiers.count() && max >= tiers.at(n + 1).toDict().value(u"min"_s).toNumber())
                problems.append(which + u"与下一个区间重叠"_s);
            // Price and delivery days are checked whatever the quantity rules said.
            const QString price = trimBlanks(tier.text(u"pri"_s));
            // Written as not-above, so a price that reads as 0.01 or less fails, and so would NaN;
            // checkValue then applies the field's own rules.
            if (!(readNumber(price) > lowestPrice)) {
                problems.append(which + u"的单价须高于0.01美元"_s);
            } else {
                const QString beyond = checkValue(price, priDefinition);
                if (!beyond.isEmpty()) problems.append(which + u"的单价"_s + beyond);
            }
            const QString days = checkValue(trimBlanks(tier.text(u"days"_s)), daysDefinition);
            if (!days.isEmpty()) problems.append(which + u"的发货期"_s + days);
        }
    }
    return problems;
}

QStringList PostRules::check(const Dict& row) {
    // pic and price are trimmed here; des goes as it stands, and custom is trimmed inside
    // customAttributes.
    return pictures(trimBlanks(row.text(u"pic"_s))) + descriptionPictures(row.text(u"des"_s)) +
           customAttributes(row.text(u"custom"_s)) + prices(trimBlanks(row.text(u"price"_s)));
}

} // namespace velmora
