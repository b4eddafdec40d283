#pragma once

#include "collect/collectrun.h"
#include "support/collectfixture.h"
#include "support/recordingpictures.h"

namespace velmora::test {

// Collects the products of these ids from the fixture's Taobao host; the
// ids of the saved products, in the order given.
inline QList<qint64> collectTaobaoItems(CollectFixture& fx, const QList<int>& items) {
    CommandContext cx = fx.context();
    RecordingPictures pictures;
    NormalizingFinisher finisher;
    QList<qint64> ids;
    CollectHooks hooks;
    hooks.storePicture = pictures.hook();
    hooks.finisher = &finisher;
    hooks.productSaved = [&](qint64 id, const Dict&) { ids.append(id); };
    QStringList urls;
    for (int item : items) urls.append(fx.url(sandbox::Host::Taobao, QStringLiteral("/item.htm?id=") + QString::number(item)));
    collectProducts(cx, CollectRequest{QStringLiteral("taobao"), urls.join(QStringLiteral("\r\n"))}, hooks);
    return ids;
}

} // namespace velmora::test
