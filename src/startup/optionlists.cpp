/*
 * Builds option lists for field definitions. readOptionList takes a definition's inline "bb" or
 * reads rows from the account or shared database. loadOptionLists runs it over every
 * database-backed definition in the session.
 */
#include "startup/optionlists.h"

#include "common/text.h"
#include "startup/session.h"
#include "storage/queries.h"

namespace velmora {

namespace {

int listSource(const Dict& definition) {
    return definition.value(QStringLiteral("u")).toInt();
}

} // namespace

Dict readOptionList(Session& session, const Dict& definition) {
    if (definition.contains(QStringLiteral("bb"))) return definition.value(QStringLiteral("bb")).toDict();
    Dict options;
    const int source = listSource(definition);
    // Any other "u" value, or none, gives an empty list.
    if (source != 1 && source != 2) return options;
    Database& db = source == 1 ? session.prodConn : session.dataConn;
    RecordSet rs = optionRows(db, definition.text(QStringLiteral("a")));
    for (; !rs.atEnd(); rs.next())
        options.set(trimBlanks(rs.text(QStringLiteral("val"))), trimBlanks(rs.text(QStringLiteral("txt"))));
    return options;
}

Dict loadOptionLists(Session& session) {
    Dict cache;
    const Dict& defs = session.fieldDefs;
    for (qsizetype i = 0; i < defs.count(); ++i) {
        const Dict& definition = defs.valueAt(i).toDict();
        const int source = listSource(definition);
        // A definition with "u" 1 or 2 that also has "bb" is cached with its "bb", since
        // readOptionList checks that first.
        if (source == 1 || source == 2) cache.set(defs.keyAt(i), readOptionList(session, definition));
    }
    return cache;
}

} // namespace velmora
