// The JSON reader on any text; what it reads, written and read again, gives
// the same text (the writer keeps 15 digits of a double, so the texts are
// compared, not the first values).

#include "common/json.h"
#include "fuzzinput.h"

#include <cstdlib>

using namespace velmora;

namespace {

// Keys are written without escaping, so a key holding a quote cannot be read
// back as it was; such values are left out of the comparison.
bool keysWritable(const Value& value) {
    if (value.isDict()) {
        const Dict& dict = value.toDict();
        for (qsizetype i = 0; i < dict.count(); ++i) {
            const QString& key = dict.keyAt(i);
            if (key.contains(u'"') || key.contains(u'\'') || !keysWritable(dict.valueAt(i))) return false;
        }
    } else if (value.isList()) {
        for (const Value& item : value.toList().items()) {
            if (!keysWritable(item)) return false;
        }
    }
    return true;
}

void checkRoundTrip(const Value& value, json::TextMode mode) {
    const QString written = json::toJson(value, mode);
    const Value again = json::parse(written);
    if (json::toJson(again, mode) != written) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Value value = json::parse(fuzz::utf8Text(data, size));
    if (value.isUnset() || !keysWritable(value)) return 0;
    checkRoundTrip(value, json::TextMode::Escaped);
    checkRoundTrip(value, json::TextMode::Raw);
    return 0;
}
