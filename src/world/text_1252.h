#pragma once
// Windows-1252 text helpers for names: the fixed case fold used by every name lookup and the
// conversion to and from UTF-8 for the content tools' JSON. The fold and the 1252-to-UTF-8
// direction are the base library's; only the checked UTF-8-to-1252 direction lives here.

#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"

namespace lumora::text {

using lumora::UpperCase1252;
using lumora::UpperChar1252;

// Case-insensitive equality under the Windows-1252 fold.
inline bool SameText1252(std::string_view a, std::string_view b) {
    return SameText(a, b);
}

inline std::string Utf8From1252(std::string_view text) {
    return Windows1252ToUtf8(text);
}

// Nothing when `text` is not valid UTF-8 or holds a character Windows-1252 lacks.
std::optional<std::string> Utf8To1252(std::string_view text);

}  // namespace lumora::text
