#pragma once

namespace velmora {

class Session;

// Reads data/c.txt into the session's settings: the support address and
// telephone and any other setting the file carries. Without the file the
// built-in defaults stay.
void loadSupportSettings(Session& session);

} // namespace velmora
