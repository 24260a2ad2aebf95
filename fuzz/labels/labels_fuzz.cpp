// Label files: any bytes parse into lines whose texts convert to UTF-8.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/labels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const TLabelLine& line : ParseLabels(std::span(data, size))) {
        Utf16ToUtf8(line.Name);
        Utf16ToUtf8(line.Text);
    }
    return 0;
}
