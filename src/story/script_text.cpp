/*
 * Converts script text to 8-bit Windows-1252. StoredText keeps every byte except the undefined
 * ones, and Utf16To1252 maps each UTF-16 unit through To1252, which passes through the ranges that
 * map to themselves and searches the 0x80–0x9F block for the rest.
 */
#include "story/script_text.h"

#include "base/text.h"

namespace {

bool Undefined1252(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

char To1252(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
    // Linear search of the 32 bytes 0x80..0x9F, skipping undefined ones, for the byte
    // CodePoint1252 maps to code; when none matches, the character becomes '?'.
    for (unsigned byte = 0x80; byte < 0xA0; ++byte) {
        if (!Undefined1252(static_cast<unsigned char>(byte)) &&
            lumora::CodePoint1252(static_cast<unsigned char>(byte)) == code) {
            return static_cast<char>(byte);
        }
    }
    return '?';
}

}  // namespace

std::string StoredText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (Undefined1252(static_cast<unsigned char>(c))) c = '?';
    }
    return out;
}

std::string Utf16To1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        // Only a well-formed pair is skipped as one unit; a lone surrogate goes through To1252 on
        // its own.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;  // a pair stands for one character, which is never in the code page
            out += '?';
            continue;
        }
        out += To1252(unit);
    }
    return out;
}
