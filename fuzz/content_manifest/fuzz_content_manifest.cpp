// The sample content's manifest reader on arbitrary text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/content/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> errors;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    content::ParseManifest(text, errors);
    return 0;
}
