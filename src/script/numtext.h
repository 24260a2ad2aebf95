#pragma once
// Number <-> text conversions with the dialect's rules: "." as decimal separator always,
// integers with an optional sign or a "$" hex prefix.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumora::script {

std::string IntToText(int64_t v);
// 15 significant digits, shortest form, exponent form for very large or very small values.
// Extended values are rounded to 15 digits from all their 64 bits.
std::string FloatToText(long double v);
bool TextToInt(std::string_view s, int64_t& out);    // 32-bit range
bool TextToInt64(std::string_view s, int64_t& out);  // 64-bit range
bool TextToFloat(std::string_view s, double& out);
bool TextToFloat(std::string_view s, long double& out);

}  // namespace lumora::script
