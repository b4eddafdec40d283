// The freight XML readers on any text: the back office's freight XML of a
// product, and the marketplace's freight answer the Alibaba collector reads.
// What they give is empty or a freight value the JSON reader accepts.

#include "backoffice/freight.h"
#include "collect/alibabacollector.h"
#include "common/json.h"
#include "fuzzinput.h"

#include <cstdlib>

using namespace velmora;

namespace {

void checkFreightValue(const QString& freight) {
    if (freight.isEmpty()) return;
    if (!json::parse(freight).isDict()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString xml = fuzz::utf8Text(data, size);
    checkFreightValue(freightFromXml(xml));
    checkFreightValue(AlibabaCollector::readFreight(xml));
    return 0;
}
