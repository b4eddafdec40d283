/*
 * Maps each ControlKind to its FieldControl subclass and hands it only the session data it reads.
 * Pictures and HTML get the whole session, shipping gets the carrier definitions, and prices and
 * custom pairs get the field definitions. Categories and attributes get the data connection. The
 * caller must still call init on the result.
 */
#include "editor/gui/fieldcontrolfactory.h"

#include "editor/gui/attr7.h"
#include "editor/gui/cate6.h"
#include "editor/gui/combo3.h"
#include "editor/gui/custom10.h"
#include "editor/gui/html5.h"
#include "editor/gui/input1.h"
#include "editor/gui/list2.h"
#include "editor/gui/pic4.h"
#include "editor/gui/price9.h"
#include "editor/gui/ship8.h"
#include "startup/session.h"

namespace velmora {

FieldControl* createFieldControl(ControlKind kind, Session& session, QWidget* parent) {
    switch (kind) {
    case ControlKind::Input:
        return new Input1(parent);
    case ControlKind::List:
        return new List2(parent);
    case ControlKind::Combo:
        return new Combo3(parent);
    case ControlKind::Picture:
        return new Pic4(session, parent);
    case ControlKind::Html:
        return new Html5(session, parent);
    case ControlKind::Ship:
        return new Ship8(session.carrierDefs, parent);
    case ControlKind::Price:
        return new Price9(session.fieldDefs, parent);
    case ControlKind::Custom:
        return new Custom10(session.fieldDefs, parent);
    case ControlKind::Category:
        return new Cate6(session.dataConn, parent);
    case ControlKind::Attribute:
        return new Attr7(session.dataConn, parent);
    // None and any value outside the enum fall through to nullptr, so callers check the result
    // before use.
    case ControlKind::None:
        break;
    }
    return nullptr;
}

} // namespace velmora
