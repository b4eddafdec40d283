#pragma once

#include "common/json.h"
#include "startup/tickedproducts.h"

#include <QList>
#include <QString>

#include <functional>

namespace velmora {

struct CommandContext;
class Session;

// The boxes of the text panel, untrimmed.
struct TextEdit {
    QString starttext;
    QString endtext;
    QString findtext;
    QString replacetext;
    QString newtext;
};

// The number panel: the method ("+", "-", "*", "/"), the operand and the new
// value, both read as single-precision numbers (0 when not a number).
struct NumberEdit {
    QString meth = QStringLiteral("+");
    float valu = 0;
    float newvalue = 0;
};

// The method of the panel's drop-down text ("加" gives "+"); any other text
// is returned as it is.
QString numberMethod(const QString& caption);

// Find (letter case ignored) and replace, then start and end texts, or the
// new text over all of it; the result follows the field's rules.
QString applyTextEdit(const QString& text, const Dict& definition, const TextEdit& edit);

// The value combined with the operand when it is above 0, else the new value
// when above 0, else unchanged; the result follows the field's rules, so a
// value cannot be set to 0 or below.
QString applyNumberEdit(const QString& text, const Dict& definition, const NumberEdit& edit);

// Why the numbers of an edit are wrong for the field (its "c" title and "s"
// and "t" bounds): not a finite number ("“包装后重量”须为有效的数字"), or a
// value set, added or taken away beyond the field's range ("“包装后重量”须在
// 0.01至500之间"); empty when they are fine.
QString numberEditProblem(const Dict& definition, const NumberEdit& edit);

// How a field is changed in many products at once.
enum class BatchKind {
    None,       // not changeable this way
    Pictures,   // nothing: pictures are changed in the picture folder
    PriceTiers, // "pri"/"days": every tier of the price table
    Attributes, // "attr": the chosen attributes merged into every product
    Category,   // "cate": the chosen leaf
    Choice,     // lists and drop-downs: the chosen option(s)
    Text,
    Number,
};

BatchKind batchKind(const QString& fieldId, const Dict& definition);

// One edit of one field as the seller entered it; which member counts
// depends on the field's kind.
struct BatchEdit {
    QString fieldId;
    TextEdit text;
    NumberEdit number;
    QString choice;  // Category and Choice: empty leaves the column as it is
    Dict attributes; // Attributes: attribute key -> value; empty values are left out
};

// Why the edit's numbers are wrong for its field (see numberEditProblem);
// empty when they are fine or the field takes no number.
QString batchEditProblem(const Session& session, const BatchEdit& edit);

struct BatchResult {
    bool applied = false; // false for pictures, an unknown field or a failed write
    int changed = 0;      // products whose stored value changed
    // Rows whose price table or attributes do not read as a JSON object: left
    // exactly as they were.
    int unreadable = 0;
};

// One product as it is and as an edit would leave it.
struct BatchPreviewRow {
    qint64 id = 0;
    QString title;
    QString before;
    QString after;
    bool unreadable = false; // the edit would leave it as it is
};

// The first `count` of the products, in the given order, as they are and as
// the edit would leave them; nothing is written.
QList<BatchPreviewRow> previewBatch(Session& session, const BatchEdit& edit, const QList<qint64>& ids,
                                    int count = 5);

// Starts the upload of the given products (the main window's upload command).
using UploadProducts = std::function<void(CommandContext&, const QList<qint64>&)>;

// Writes the edit into every given product whose value it changes, marks
// those changed since the last upload and offers to upload them at once; the
// grid is refreshed whatever the answer. When no value changes, nothing is
// written and the seller is told so.
BatchResult applyBatch(CommandContext& context, const BatchEdit& edit, const QList<qint64>& ids,
                       const UploadProducts& upload);

// The products ticked in the grid, in the order they were ticked.
QList<qint64> tickedProducts(const TickedProducts& selIdDic);

} // namespace velmora
