#include "common/interaction.h"

#include <QRandomGenerator>

namespace velmora {

QString captchaReloadAddress(const QString& pictureAddress) {
    // A second "?" inside the query is refused by strict servers.
    const QLatin1Char separator(pictureAddress.contains(QLatin1Char('?')) ? '&' : '?');
    return pictureAddress + separator + QStringLiteral("t=") + QString::number(QRandomGenerator::global()->generateDouble());
}

} // namespace velmora
