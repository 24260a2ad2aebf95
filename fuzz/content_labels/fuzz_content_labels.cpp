// The UTF-8 label source converter on arbitrary bytes: it must never read past the input, and
// its output is always whole UTF-16 units behind a byte-order mark.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/content/labels_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> errors;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string out = content::ConvertLabelSource(text, errors);
    if (out.size() % 2 != 0 || out.size() < 2 || out[0] != '\xFF' || out[1] != '\xFE') std::abort();
    return 0;
}
