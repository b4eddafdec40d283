#pragma once

#include "common/json.h"

#include <QString>

namespace velmora {

class Session;

// Reads data/c.txt into the session's settings: the support address and
// telephone and any other setting the file carries. Without the file the
// built-in defaults stay.
void loadSupportSettings(Session& session);

// Sets values in the data/c.txt of a program folder, keeping the others. A
// new file starts with the built-in support address and telephone, so that
// the program still shows them. False when the file cannot be written.
bool writeSupportSettings(const QString& programFolder, const Dict& changes);

} // namespace velmora
