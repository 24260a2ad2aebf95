#pragma once
// 8-bit text helpers shared by every library: the fixed Windows-1252 case fold (never the
// locale's), trimming, and number parsing/formatting with "." as the decimal separator.

#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// Upper case of one Windows-1252 byte.
char UpperChar1252(char c);
std::string UpperCase1252(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

// Without leading and trailing spaces and control characters (bytes up to 32).
std::string_view Trim(std::string_view text);

// The whole (trimmed) text as a number, or nothing. A leading "+" is accepted.
std::optional<long long> ParseInteger(std::string_view text);
std::optional<double> ParseFloat(std::string_view text);

// Shortest text that reads back as the same value, "." as the separator.
std::string FormatFloat(double value);

// The Unicode code point of one Windows-1252 byte; the five undefined bytes map to themselves.
char32_t CodePoint1252(unsigned char byte);

// Windows-1252 bytes as UTF-8 (for the file system and the font boundary).
std::string Windows1252ToUtf8(std::string_view text);

}  // namespace lumora
