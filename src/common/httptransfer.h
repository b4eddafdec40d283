#pragma once

#include <QString>

namespace velmora {

class Network;

// Plain GETs that take whatever body arrives, whatever the status, within
// their time. They serve one request at a time: a call made while another
// runs (from an event handled during the wait) gives the empty result.

// The body decoded in the charset (empty: the answer's own declaration).
QString transferGet(Network& network, const QString& url, const QString& charset, int timeout);
// Saves the body in the folder under downloadFileName(url); the name, or
// empty when nothing arrived or the answer is an error page (status 400 and up).
QString transferDownload(Network& network, const QString& url, const QString& folder);
// True when the answer's headers, arrived within 3 seconds, say 200.
bool urlExists(Network& network, const QString& url);

// transferGet with the given number of attempts: attempt i renames "&rnd=" to
// "&rnd" + i + "="; an answer that is not blank ends them, and so does a
// failure that another attempt cannot mend (see worthAnotherAttempt); 1
// second between attempts. Quick: 5 seconds per attempt and the answer unchanged;
// otherwise 30 seconds and the answer collapsed.
QString transferFetch(Network& network, const QString& url, int attempts, const QString& charset, bool quick);

} // namespace velmora
