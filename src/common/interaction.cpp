#include "common/interaction.h"

#include <QRandomGenerator>

namespace velmora {

QString captchaReloadAddress(const QString& pictureAddress) {
    return pictureAddress + QStringLiteral("?t=") + QString::number(QRandomGenerator::global()->generateDouble());
}

} // namespace velmora
