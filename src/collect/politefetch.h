#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora {

class Network;

// One page as its host answered it.
struct FetchedPage {
    int status = 0;    // HTTP status; 0 when no answer came
    QString text;      // decoded by the answer's own declaration
    QString failure;   // why no complete answer came; empty for any HTTP answer
};

// Reads every address, never more than perHost requests at a time to one
// host (scheme, host and port), hosts served side by side. done is called
// once per page as it arrives.
QHash<QString, FetchedPage> fetchPolitely(Network& network, const QStringList& addresses, int perHost,
                                          double timeoutSeconds, const std::function<void()>& done = {});

} // namespace velmora
