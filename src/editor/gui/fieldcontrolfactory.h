#pragma once

#include "editor/fieldkinds.h"

class QWidget;

namespace velmora {

class FieldControl;
class Session;

// A new, not yet initialised control of the kind, owned by parent; nullptr
// for a kind this build has no control for. The session gives the controls
// what they read beyond their definition: the cell and carrier definitions,
// the picture folder, the file dialog, the picture size limit and the
// category table.
FieldControl* createFieldControl(ControlKind kind, Session& session, QWidget* parent);

} // namespace velmora
