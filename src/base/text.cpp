/*
 * Converts and compares 8-bit Windows-1252 text with fixed tables rather than locale calls, and
 * parses and formats numbers through std::from_chars and std::to_chars, which ignore the locale.
 * CodePoint1252 feeds AppendUtf8 for the UTF-8 conversion, while UpperChar1252 feeds UpperCase1252
 * and SameText.
 */
#include "base/text.h"

#include <array>
#include <charconv>

namespace lumora {

namespace {

// Unicode code points of the bytes 0x80..0x9F in Windows-1252; undefined bytes map to themselves.
constexpr std::array<char16_t, 32> HIGH_CONTROLS = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t code) {
    // Three bytes at most suffice because every input here comes from CodePoint1252, whose results
    // fit in 16 bits; e.g. 0xE9 becomes 0xC3 0xA9.
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

char UpperChar1252(char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 32);
    // E.g. 0xE9 becomes 0xC9; 0xF7 is left as it is.
    if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return static_cast<char>(byte - 32);
    // The four remaining pairs lie at scattered positions and are mapped one by one; every other
    // byte is returned unchanged.
    switch (byte) {
        case 0x9A:
            return static_cast<char>(0x8A);
        case 0x9C:
            return static_cast<char>(0x8C);
        case 0x9E:
            return static_cast<char>(0x8E);
        case 0xFF:
            return static_cast<char>(0x9F);
        default:
            return c;
    }
}

std::string UpperCase1252(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = UpperChar1252(c);
    return result;
}

bool SameText(std::string_view a, std::string_view b) {
    // Lengths are compared first and the fold works byte by byte, so texts of different byte
    // lengths never match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperChar1252(a[i]) != UpperChar1252(b[i])) return false;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<long long> ParseInteger(std::string_view text) {
    text = Trim(text);
    // std::from_chars rejects a leading "+", so one is dropped unless a "-" follows; "+-5" and "+"
    // alone are not parsed and give nothing.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A trailing remainder ("42x"), an overflow or an empty text gives nothing; " 42 " gives 42.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
    return value;
}

std::optional<double> ParseFloat(std::string_view text) {
    text = Trim(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Exponents such as "1e3" are accepted; the same leftover, range and empty checks as for
    // integers apply.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
    return value;
}

std::string FormatFloat(double value) {
    std::array<char, 64> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // The shortest round-trip form of a double fits well within 64 characters, so "0" is only a
    // fallback.
    if (error != std::errc()) return "0";
    return std::string(buffer.data(), end);
}

char32_t CodePoint1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return HIGH_CONTROLS[byte - 0x80];
    return byte;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    // Reserving the input size covers ASCII text; each byte at 0x80 or above takes two or three
    // bytes and grows the string.
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, CodePoint1252(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace lumora
