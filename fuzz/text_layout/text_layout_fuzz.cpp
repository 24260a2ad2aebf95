// Laying text out: any UTF-16 text (control characters, lone surrogates, § and ^ anywhere) at
// any width splits into lines that hold only the text's own characters, never a line end, and
// the padded layout never reports a negative size. The first two bytes choose the width.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fonts/fonts.h"
#include "toolkit/text/text_scene_node.h"

namespace {

TFont& Font() {
    static TFont font;
    if (!font.TTFFont) {
        LoadFontFromSource(OpenBuiltInFace(12, 0), 12, 255, 255, 255, 1024, 768, 1, 2, false, font);
    }
    return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // -1 splits only at line ends; otherwise 0 .. 1022 pixels.
    const int width = static_cast<int>(data[0] | (data[1] << 8)) % 1024 - 1;
    std::u16string text;
    for (size_t i = 2; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    TFont& font = Font();
    const TTextSceneNode node(text, &font, static_cast<float>(width), TCenterJustify,
                              TVeritcleCenterJustify, 1, false, false);
    size_t characters = 0;
    for (const auto& line : node.m_TextLines) {
        if (line->m_Text.find(LINE_BREAK_CHAR) != std::u16string::npos) std::abort();
        if (static_cast<size_t>(line->m_CharIndexLength) != line->m_Text.size()) std::abort();
        characters += line->m_Text.size();
    }
    if (characters > text.size()) std::abort();
    if (node.GetTextWidth() < 0 || node.GetTextBlockHeight() < -4) std::abort();
    // Without a renderer nothing is drawn, but the whole layout runs.
    if (DisplayPaddedText(text, true, font, 0.1f, 0.1f, 1, width / 1024.0f, 1) < 0) std::abort();
    if (_MaxDisplayedTextLength < 0) std::abort();
    DisplayCenteredText(text, true, font, 0.5f, 0.5f, 1, 1);
    DisplayRotatedText(text, true, font, 0.5f, 0.5f, 0.7f, 1, 1);
    return 0;
}
