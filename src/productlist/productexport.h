#pragma once

#include "common/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class ExportPictures;
class Session;
struct CommandContext;

struct ExportResult {
    int exported = 0; // products written to the file
    int failed = 0;   // products that could not be written
    int notWritten = 0;          // products left out when the file could not be written
    int pictures = 0;            // pictures copied
    QStringList pictureFailures; // pictures that could not be written, each with its file and reason
    bool done = false;           // product.csv holds every product asked for
    QString message; // the text shown at the end (empty when cancelled)
};

// Fills an export row from a product record: the fields of the product
// record field list in its order, in their display form (option texts,
// category path, attribute names), plus "id", "site" and "accname". When
// pictures is given the product's pictures (its "pic" list and the local
// pictures of its description) are queued there for copying.
void exportRow(const Session& session, const Dict& product, Dict& row, ExportPictures* pictures);

// The export command: the ticked products of the current account into a
// folder the person names, as product.csv (every field scrambled for
// export), schema.ini and image/.
ExportResult exportProducts(CommandContext& cx);

// The same into a given folder for the given products (the command line).
ExportResult exportProductsTo(CommandContext& cx, const QString& folder, const QList<qint64>& ids);

} // namespace velmora
