// The text and HTML helpers on any text: decoding entities, removing tags,
// cleaning a description, reading a form field's value by name.

#include "common/text.h"
#include "fuzzinput.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Before the first NUL: a form field name; after it: the page.
    const auto [name, html] = fuzz::twoTexts(data, size);
    htmlDecode(html);
    stripTags(html);
    cleanHtml(html, false);
    cleanHtml(html, true);
    formFieldValue(name, html);
    return 0;
}
