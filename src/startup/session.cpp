/*
 * Holds one run's state and its program folder. The folder comes from VELMORA_HOME, made absolute,
 * before the executable's location is looked at, and path builds every file path under it.
 */
#include "startup/session.h"

#include "startup/installlayout.h"

#include <QCoreApplication>
#include <QDir>

namespace velmora {

QString Session::defaultProgramFolder() {
    const QString home = qEnvironmentVariable("VELMORA_HOME");
    if (!home.isEmpty()) return QDir(home).absolutePath();
    return programFolderOf(QCoreApplication::applicationDirPath());
}

Session::Session(const QString& folder) : programFolder(folder) {}

QString Session::path(const QString& relative) const {
    return programFolder + u'/' + relative;
}

void Session::setDocuments(ConfigurationDocuments documents) {
    // The documents are moved in, replacing the session's earlier ones.
    fieldDefs = std::move(documents.fieldDefs);
    settingsDoc = std::move(documents.settingsDoc);
    carrierDefs = std::move(documents.carrierDefs);
    backofficeDefs = std::move(documents.backofficeDefs);
    siteDefs = std::move(documents.siteDefs);
}

} // namespace velmora
