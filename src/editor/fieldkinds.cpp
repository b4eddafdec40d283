/*
 * A switch folds the paired codes onto kinds 1 to 3, and 4 to 10 are cast straight across because
 * the enum's values equal them.
 */
#include "editor/fieldkinds.h"

namespace velmora {

ControlKind controlKind(int d) {
    switch (d) {
    case 110:
    case 120:
        return ControlKind::Input;
    case 210:
    case 220:
        return ControlKind::List;
    case 310:
    case 320:
        return ControlKind::Combo;
    default:
        break;
    }
    if (d >= 4 && d <= 10) return ControlKind(d);
    return ControlKind::None;
}

} // namespace velmora
