/*
 * Changes one field in many products at once, or previews that change. batchKind decides how a
 * field is edited, and editedValue turns one stored column text into its new text through
 * applyTextEdit, applyNumberEdit or the price-table and attribute merges; it returns nothing for
 * JSON it cannot read whole. previewBatch runs editedValue on a few rows and writes nothing.
 * applyBatch first checks the numbers, then, in one transaction, records old values through
 * startBatchUndo and keepBatchUndo before writing each slice. A lot number is judged by the rules
 * of its row's own sale method.
 */
#include "batch/batchedit.h"

#include "batch/batchundo.h"

#include "common/interaction.h"
#include "common/number.h"
#include "startup/command.h"
#include "startup/fieldrules.h"
#include "startup/session.h"
#include "storage/productslices.h"
#include "storage/queries.h"

#include <QHash>
#include <QSet>

#include <charconv>
#include <cmath>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Writes the shortest text that reads back as the same Number, so a float 0.1 gives "0.1" and not
// the long digits of its widening to double; 64 characters are more than either type needs.
template <typename Number>
QString shortestText(Number number) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// A tier's number goes back as a JSON number, whole when it is whole.
Value tierNumber(const QString& text) {
    return jsonNumber(readNumber(text));
}

const QString uploadQuestion = u"请重新上传这些产品才能同步更新到后台。"_s;

} // namespace

// Maps the four drop-down captions to the symbols that applyNumberEdit and numberEditProblem
// compare against; any other caption passes through, and applyNumberEdit then empties the value.
QString numberMethod(const QString& caption) {
    if (caption == u"加"_s) return u"+"_s;
    if (caption == u"减"_s) return u"-"_s;
    if (caption == u"乘"_s) return u"*"_s;
    if (caption == u"除"_s) return u"/"_s;
    return caption;
}

// The steps run in a fixed order: find and replace, then the start and end texts, then the new
// text over everything. Example: "red cup" with find "CUP", replace "mug" and start "New " gives
// "New red mug"; a new text "Bowl" gives "Bowl". A find box of only spaces is skipped, but
// otherwise it is searched with its spaces.
QString applyTextEdit(const QString& text, const Dict& definition, const TextEdit& edit) {
    QString result = text;
    if (!edit.findtext.trimmed().isEmpty()) result.replace(edit.findtext, edit.replacetext, Qt::CaseInsensitive);
    result = edit.starttext + result + edit.endtext;
    if (!edit.newtext.trimmed().isEmpty()) result = edit.newtext;
    return normalizeValue(result, definition);
}

// The operand wins over the new value: with valu 2 and newvalue 5, only the operation runs.
// Example: "10" with "*" and 1.5 gives "15"; "10" with valu 0 and newvalue 8 gives "8". Division
// never meets a zero operand, because valu must be above 0.
QString applyNumberEdit(const QString& text, const Dict& definition, const NumberEdit& edit) {
    QString result = text;
    if (edit.valu > 0 && std::isfinite(edit.valu)) {
        const double value = readNumber(text);
        const double operand = edit.valu;
        double number = 0;
        if (edit.meth == u"+"_s)
            number = value + operand;
        else if (edit.meth == u"-"_s)
            number = value - operand;
        else if (edit.meth == u"*"_s)
            number = value * operand;
        else if (edit.meth == u"/"_s)
            number = value / operand;
        else {
            result.clear(); // an unknown method empties the value
            return normalizeValue(result, definition);
        }
        // A result that overflows or is not a number keeps the original text.
        if (!std::isfinite(number)) return text;
        result = shortestText(number);
    } else if (edit.newvalue > 0 && std::isfinite(edit.newvalue)) {
        result = shortestText(edit.newvalue);
    } else {
        return text; // nothing asked
    }
    return normalizeValue(result, definition);
}

// Checks the sizes entered, not the result: an amount added or taken away is checked against the
// upper bound only, a set value against both bounds, and a factor not at all. With s 0.01 and t
// 500, new value 600, "+600" and new value 0.005 fail; "-0.005" and "*600" pass.
QString numberEditProblem(const Dict& definition, const NumberEdit& edit) {
    const QString title = definition.text(u"c"_s);
    const QString name = title.isEmpty() ? u"数值"_s : u"“"_s + title + u"”"_s;
    if (!std::isfinite(edit.valu) || !std::isfinite(edit.newvalue)) return name + u"须为有效的数字"_s;
    const double least = definition.value(u"s"_s).toNumber();
    const double most = definition.value(u"t"_s).toNumber();
    const auto range = [&]() -> QString {
        return name + u"须在"_s + roundedNumberText(least, 4) + u"至"_s + roundedNumberText(most, 4) + u"之间"_s;
    };
    // A value set, added or taken away is a value of the field; a factor is not.
    const bool amount = edit.meth == u"+"_s || edit.meth == u"-"_s;
    const double given = edit.valu > 0 ? (amount ? double(edit.valu) : 0.0) : double(edit.newvalue);
    // No range is enforced when t is not above s.
    if (given > 0 && most > least && (given > most || (edit.valu <= 0 && given < least))) return range();
    return QString();
}

// Only number and price-tier edits are checked, and a lot number is always measured against the
// sell-by-piece rules, whatever each product's sale method.
QString batchEditProblem(const Session& session, const BatchEdit& edit) {
    const Dict& definition = session.fieldDefs.value(edit.fieldId).toDict();
    const BatchKind kind = batchKind(edit.fieldId, definition);
    if (kind != BatchKind::Number && kind != BatchKind::PriceTiers) return QString();
    // A lot of 1 is the lot of a product sold by piece.
    return numberEditProblem(
        edit.fieldId == u"lotnum"_s ? lotDefinition(session.fieldDefs, u"sell_by_piece"_s) : definition, edit.number);
}

// The fixed ids are decided before the definition is read, then the listed "d" codes and the
// shiptemp and group1 ids give Choice, and only then does "m" pick Text or Number. A field that
// matches none is None, and editedValue leaves it untouched.
BatchKind batchKind(const QString& fieldId, const Dict& definition) {
    if (fieldId == u"pic"_s) return BatchKind::Pictures;
    if (fieldId == u"pri"_s || fieldId == u"days"_s) return BatchKind::PriceTiers;
    if (fieldId == u"attr"_s) return BatchKind::Attributes;
    if (fieldId == u"cate"_s) return BatchKind::Category;
    const int control = definition.value(u"d"_s).toInt();
    if (control == 210 || control == 220 || control == 310 || control == 320 || fieldId == u"shiptemp"_s ||
        fieldId == u"group1"_s)
        return BatchKind::Choice;
    const int valueKind = definition.value(u"m"_s).toInt();
    if (valueKind == 1) return BatchKind::Text;
    if (valueKind == 2 || valueKind == 3) return BatchKind::Number;
    return BatchKind::None;
}

namespace {

// The column's JSON object, or nothing when the text does not read wholly as
// one: a half-read value must never be written back.
std::optional<Value> wholeObject(const QString& text) {
    // An empty column reads as an empty object, so a product with no attributes yet can still take
    // chosen ones.
    if (text.isEmpty()) return Value(Dict());
    bool whole = false;
    Value value = json::parse(text, &whole);
    if (!whole || !value.isDict()) return std::nullopt;
    return value;
}

// The new text of the column, or nothing when the row must stay as it is.
std::optional<QString> editedValue(const QString& value, BatchKind kind, const BatchEdit& edit,
                                   const Dict& definition) {
    switch (kind) {
    // Every tier of every option takes the same number edit on the key fieldId (pri or days).
    // Options that are not lists and tiers that are not objects are skipped, and only entries
    // whose text changes are rewritten, as JSON numbers.
    case BatchKind::PriceTiers: {
        std::optional<Value> table = wholeObject(value);
        if (!table) return std::nullopt;
        Dict& options = table->asDict();
        bool changed = false;
        for (qsizetype i = 0; i < options.count(); ++i) {
            Value& tiers = options.valueAt(i);
            if (!tiers.isList()) continue;
            for (Value& tier : tiers.asList().items()) {
                if (!tier.isDict()) continue;
                Dict& entries = tier.asDict();
                const QString before = entries.contains(edit.fieldId) ? entries.text(edit.fieldId) : QString();
                const QString after = applyNumberEdit(before, definition, edit.number);
                if (after == before) continue;
                entries.set(edit.fieldId, tierNumber(after));
                changed = true;
            }
        }
        // An unchanged table keeps its text as it is stored.
        return value.isEmpty() || !changed ? value : json::toJson(*table);
    }
    // Blank, null or unset choices are skipped, so empty panel boxes never erase a stored
    // attribute. A value that already matches counts as no change, and with no change the original
    // text comes back, so applyBatch treats the row as untouched.
    case BatchKind::Attributes: {
        std::optional<Value> product = wholeObject(value);
        if (!product) return std::nullopt;
        bool changed = false;
        for (qsizetype i = 0; i < edit.attributes.count(); ++i) {
            const Value& chosen = edit.attributes.valueAt(i);
            if (chosen.isUnset() || chosen.isNull() || (chosen.isText() && chosen.toText().isEmpty())) continue;
            if (product->toDict().value(edit.attributes.keyAt(i)) == chosen) continue;
            product->asDict().set(edit.attributes.keyAt(i), chosen);
            changed = true;
        }
        return changed ? json::toJson(*product) : value;
    }
    case BatchKind::Category:
    case BatchKind::Choice:
        return edit.choice.isEmpty() ? value : edit.choice;
    case BatchKind::Text:
        return applyTextEdit(value, definition, edit.text);
    case BatchKind::Number:
        return applyNumberEdit(value, definition, edit.number);
    // These return the stored text, so they never count as a change.
    case BatchKind::None:
    case BatchKind::Pictures:
        break;
    }
    return value;
}

} // namespace

namespace {

// The columns an edit reads: the edited one, and the sale method whose
// rules a lot number follows.
QStringList editedColumns(const QString& fieldId, const QString& column) {
    if (fieldId == u"lotnum"_s) return {column, u"salemethod"_s};
    return {column};
}

// The rules of the edited value in this row.
Dict rowDefinition(const Session& session, const QString& fieldId, const Dict& definition, const RecordSet& row) {
    // The bounds come from each row's trimmed sale method, so products in one batch can be held to
    // different limits.
    if (fieldId != u"lotnum"_s) return definition;
    return lotDefinition(session.fieldDefs, row.text(u"salemethod"_s).trimmed());
}

// A price table as the seller reads it: "红色：1-9件 10美元 3天；10-19件 9美元 3天".
QString priceTableText(const QString& text) {
    // Text that is empty or not a whole JSON object is shown as it stands.
    std::optional<Value> table = wholeObject(text);
    if (!table || text.isEmpty()) return text;
    QStringList options;
    const Dict& entries = table->toDict();
    for (qsizetype i = 0; i < entries.count(); ++i) {
        QStringList tiers;
        for (const Value& tier : entries.valueAt(i).toList().items()) {
            const Dict& t = tier.toDict();
            tiers.append(t.text(u"min"_s) + u'-' + t.text(u"max"_s) + u"件 "_s + t.text(u"pri"_s) + u"美元 "_s +
                         t.text(u"days"_s) + u"天"_s);
        }
        const QString name = entries.keyAt(i);
        options.append((name.isEmpty() ? QString() : QString(name + u"：")) + tiers.join(u"；"_s));
    }
    return options.join(u" | "_s);
}

} // namespace

// Reads only the first count ids, adding name1 for the title unless it is the edited column. Rows
// are keyed by id and then listed in the order of ids, so ids that no longer exist are simply
// absent.
QList<BatchPreviewRow> previewBatch(Session& session, const BatchEdit& edit, const QList<qint64>& ids, int count) {
    const Dict& definition = session.fieldDefs.value(edit.fieldId).toDict();
    const BatchKind kind = batchKind(edit.fieldId, definition);
    QList<BatchPreviewRow> preview;
    if (kind == BatchKind::Pictures || kind == BatchKind::None) return preview;
    const QString column = kind == BatchKind::PriceTiers ? u"price"_s : edit.fieldId;
    const QList<qint64> first = ids.mid(0, count);
    QStringList columns = editedColumns(edit.fieldId, column);
    if (column != u"name1"_s) columns.append(u"name1"_s);
    RecordSet rows = productColumns(session.prodConn, columns, first);
    QHash<qint64, BatchPreviewRow> found;
    for (; !rows.atEnd(); rows.next()) {
        BatchPreviewRow row{rows.number(u"id"_s), rows.text(u"name1"_s).trimmed(), rows.text(column).trimmed(),
                            QString(), false};
        const std::optional<QString> value =
            editedValue(row.before, kind, edit, rowDefinition(session, edit.fieldId, definition, rows));
        row.unreadable = !value;
        row.after = value ? *value : row.before;
        // Price tables become readable text only after the edit has run on the raw JSON.
        if (kind == BatchKind::PriceTiers) {
            row.before = priceTableText(row.before);
            row.after = priceTableText(row.after);
        }
        found.insert(row.id, row);
    }
    for (qint64 id : first) {
        if (found.contains(id)) preview.append(found.value(id));
    }
    return preview;
}

BatchResult applyBatch(CommandContext& context, const BatchEdit& edit, const QList<qint64>& ids,
                       const UploadProducts& upload) {
    BatchResult result;
    Session& session = context.session;
    const Dict& definition = session.fieldDefs.value(edit.fieldId).toDict();
    const BatchKind kind = batchKind(edit.fieldId, definition);
    // A field of kind None passes here but changes no row, so it ends in the rollback below.
    if (kind == BatchKind::Pictures || ids.isEmpty()) return result;
    if (const QString problem = batchEditProblem(session, edit); !problem.isEmpty()) {
        context.interaction.message(problem);
        return result;
    }

    const QString column = kind == BatchKind::PriceTiers ? u"price"_s : edit.fieldId;
    Database& db = session.prodConn;
    // One transaction: either every row takes the edit or none does. The
    // products are read and written a slice at a time, so that memory does
    // not grow with the number of ticked products.
    const auto fail = [&] {
        const QString why = db.lastError();
        db.rollback();
        context.interaction.message(u"批量修改失败："_s + why);
        return BatchResult();
    };
    const QString title = definition.text(u"c"_s);
    if (!db.beginTransaction()) return fail();
    // The old values are kept with the change, so that it can be undone.
    if (!startBatchUndo(db, column, title)) return fail();
    // Only products whose stored value changes are written, marked changed and counted.
    QList<qint64> changedIds;
    // A slice is read, edited and written before the next one is read. Any failure rolls back
    // every slice and returns an empty BatchResult, discarding counts already made.
    for (qsizetype from = 0; from < ids.size(); from += productsPerSlice) {
        RecordSet rows = productColumns(db, editedColumns(edit.fieldId, column), ids.mid(from, productsPerSlice));
        if (!rows.isValid()) return fail();
        QList<ColumnValue> changes;
        QList<BatchUndoEntry> kept;
        changes.reserve(rows.count());
        kept.reserve(rows.count());
        for (; !rows.atEnd(); rows.next()) {
            // The comparison uses trimmed text, so an edit that differs only by surrounding spaces
            // is not written. The undo entry keeps the untrimmed stored value and upload status,
            // so an undo restores them exactly.
            const QString before = rows.text(column).trimmed();
            std::optional<QString> value =
                editedValue(before, kind, edit, rowDefinition(session, edit.fieldId, definition, rows));
            if (!value) {
                ++result.unreadable;
            } else if (*value != before) {
                kept.append(BatchUndoEntry{rows.number(u"id"_s), rows.value(column), rows.value(u"uploadstatus"_s),
                                           *value});
                changedIds.append(rows.number(u"id"_s));
                changes.append(ColumnValue{rows.number(u"id"_s), std::move(*value)});
            }
        }
        if (!keepBatchUndo(db, kept) || !setChangedProductColumn(db, column, changes)) return fail();
        result.changed += int(changes.size());
    }
    // A change that changed nothing leaves the last one to be undone.
    if (result.changed == 0) {
        db.rollback();
    } else if (!db.commit()) {
        return fail();
    }
    // applied is true even after the rollback for no change, because the edit ran without error.
    result.applied = true;

    if (result.unreadable > 0)
        context.interaction.message(QString::number(result.unreadable) +
                                    u"个产品的价格或属性无法读取，未作修改。"_s);
    if (result.changed == 0) {
        context.interaction.message(u"没有产品的"_s + title + u"因此改变，未作修改。"_s);
        return result;
    }
    // The changed products, in the order given.
    QList<qint64> changedInOrder;
    const QSet<qint64> changedSet(changedIds.cbegin(), changedIds.cend());
    for (qint64 id : ids) {
        if (changedSet.contains(id)) changedInOrder.append(id);
    }
    const QString text = title + u"批量修改成功！\r\n\r\n"_s + uploadQuestion + u"\r\n\r\n是否现在上传？"_s;
    // An empty upload callback turns a yes into no upload.
    if (context.interaction.question(text, Interaction::Buttons::YesNo) == Interaction::Answer::Yes && upload)
        upload(context, changedInOrder);
    context.grid.refreshBasedic();
    context.grid.loadData();
    return result;
}

QList<qint64> tickedProducts(const TickedProducts& selIdDic) {
    return selIdDic.ids();
}

} // namespace velmora
