#pragma once

#include "collect/siteplugin.h"

#include <QStringList>

namespace velmora::test {

// Stands in for the picture store: records the addresses asked for and names
// each picture P<n>.jpg, n counting the requests; addresses ending in one of
// `refused` are refused, as the store refuses what is no picture.
struct RecordingPictures {
    QStringList addresses;
    QStringList refused;
    PictureFetcher hook() {
        return [this](const QString& address) -> QString {
            addresses.append(address);
            for (const QString& end : refused)
                if (address.endsWith(end)) return QString();
            return QStringLiteral("P") + QString::number(addresses.size()) + QStringLiteral(".jpg");
        };
    }
};

} // namespace velmora::test
