#pragma once
// Windows-1252 text helpers for names: the fixed case fold used by every name lookup and the
// conversion to and from UTF-8 for the content tools' JSON.

#include <optional>
#include <string>
#include <string_view>

namespace lumora::text {

char UpperChar1252(char c);
std::string UpperCase1252(std::string_view text);
// Case-insensitive equality under the Windows-1252 fold.
bool SameText1252(std::string_view a, std::string_view b);

std::string Utf8From1252(std::string_view text);
// Nothing when `text` is not valid UTF-8 or holds a character Windows-1252 lacks.
std::optional<std::string> Utf8To1252(std::string_view text);

}  // namespace lumora::text
