#pragma once
// The library's Format: "%" [index ":"] ["-"] [width] ["." prec] type, with the types d u x p s
// e f g n m, "*" for a number taken from the arguments and "%%" for a percent sign. Numbers use
// "." for decimals and "," for thousands whatever the machine's locale.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumora::script {

// One element of an `array of const` as Format sees it.
struct TFormatArg {
    enum class TKind : uint8_t { Int, Real, Str, Other };
    TKind kind = TKind::Other;
    int64_t i = 0;
    bool wide = false;  // a 64-bit integer: u and x show all 64 bits
    double d = 0.0;
    std::string_view s;
};

// Appends the formatted text to `out`. A bad specifier or an argument of the wrong kind gives
// false and the library's message in `error` ("Format '%d' invalid or incompatible with
// argument", "No argument for format '%s'").
bool FormatText(std::string_view format, std::span<const TFormatArg> args, std::string& out,
                std::string& error);

}  // namespace lumora::script
