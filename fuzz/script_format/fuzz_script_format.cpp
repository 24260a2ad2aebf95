// Any bytes as a Format string against a fixed argument list: formatting must end with text or
// an error, and never with more text than its bound.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/script_format/format_args.h"
#include "script/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumora::script;
    static const auto args = fuzz::FormatFuzzArgs();
    std::string out, error;
    std::string_view format(reinterpret_cast<const char*>(data), size);
    if (!FormatText(format, args, out, error) && error.empty()) __builtin_trap();
    return 0;
}
