/*
 * Converts UTF-8 label text into the UTF-16LE bytes the game reads. The input is split into lines,
 * and each line is checked by IsLabelLine. It is then decoded one code point at a time by
 * DecodeUtf8 and re-encoded by AppendCodePoint, and each line is closed with CR LF. Problems are
 * collected in errors rather than thrown, so one pass reports every bad line.
 */
#include "tools/content/labels_source.h"

#include <optional>

namespace content {

namespace {

// Decodes one UTF-8 sequence at `pos`, advancing it; nothing for a malformed, overlong or
// surrogate sequence or one beyond U+10FFFF.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // Lead bytes 0x80..0xbf are continuation bytes and get length 0. The mask keeps only the
    // lead's payload bits, e.g. 0x1f for a two-byte lead.
    int length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || lead > 0xf4 || pos + length > text.size()) return std::nullopt;
    char32_t value = lead & (0x7f >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(pos + i);
        if ((next & 0xc0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3f);
    }
    // This is the smallest value each length may encode, indexed by length; C0 80 decodes to 0,
    // which is below 0x80, so that overlong form is refused.
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < SMALLEST[length] || value > 0x10ffff) return std::nullopt;
    if (value >= 0xd800 && value <= 0xdfff) return std::nullopt;
    // pos moves only on success, so a failed decode leaves it at the bad lead byte.
    pos += length;
    return value;
}

void AppendUnit(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(unit & 0xff));
    out.push_back(static_cast<char>(unit >> 8));
}

void AppendCodePoint(std::string& out, char32_t value) {
    if (value < 0x10000) {
        AppendUnit(out, static_cast<char16_t>(value));
        return;
    }
    value -= 0x10000;
    // Values above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
    // D83D and then DE00.
    AppendUnit(out, static_cast<char16_t>(0xd800 + (value >> 10)));
    AppendUnit(out, static_cast<char16_t>(0xdc00 + (value & 0x3ff)));
}

bool IsLabelLine(std::string_view line) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') return true;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    // A name made only of spaces would be dropped by the game without a word.
    return line.substr(0, equals).find_first_not_of(" \t") != std::string_view::npos;
}

}  // namespace

std::string ConvertLabelSource(std::string_view utf8, std::vector<std::string>& errors) {
    if (utf8.starts_with("\xef\xbb\xbf")) utf8.remove_prefix(3);
    std::string out;
    // U+FEFF is written as the bytes FF FE, marking the output as little-endian.
    AppendUnit(out, 0xfeff);
    size_t pos = 0;
    int lineNumber = 1;
    while (pos < utf8.size()) {
        size_t end = utf8.find_first_of("\r\n", pos);
        std::string_view line = utf8.substr(pos, end == std::string_view::npos ? end : end - pos);
        if (!IsLabelLine(line))
            errors.push_back("line " + std::to_string(lineNumber) +
                             ": expected name=text, a comment or a blank line");
        for (size_t i = 0; i < line.size();) {
            auto value = DecodeUtf8(line, i);
            if (!value) {
                errors.push_back("line " + std::to_string(lineNumber) + ": invalid UTF-8");
                // Anything after invalid bytes in a line is dropped, but that line's CR LF is
                // still written below.
                break;
            }
            AppendCodePoint(out, *value);
        }
        AppendUnit(out, u'\r');
        AppendUnit(out, u'\n');
        if (end == std::string_view::npos) break;
        // CR LF is consumed as a single ending and a lone CR or LF as one. Input that ends in a
        // newline stops the loop, so no extra empty line is written, and empty input gives only
        // the byte-order mark.
        pos = end + ((utf8[end] == '\r' && end + 1 < utf8.size() && utf8[end + 1] == '\n') ? 2 : 1);
        ++lineNumber;
    }
    return out;
}

}  // namespace content
