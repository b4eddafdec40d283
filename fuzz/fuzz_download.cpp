// The readers of a downloaded listing's edit page on any text: the price
// text (tiers per option) before the first NUL byte, the attribute tree
// after it. The price table they give is always one the JSON reader takes
// whole, as a dictionary.

#include "backoffice/attrtree.h"
#include "backoffice/download.h"
#include "common/json.h"
#include "fuzzinput.h"

#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [price, tree] = fuzz::twoTexts(data, size);
    bool whole = false;
    if (!json::parse(officePriceTable(price), &whole).isDict() || !whole) std::abort();
    Dict attr;
    readSelectedAttrs(json::parse(tree).toList(), attr);
    json::toJson(Value(attr));
    return 0;
}
