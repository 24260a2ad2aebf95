// The Display... calls: text laid out glyph by glyph from the cache and drawn as tinted quads.
// Nothing here allocates once the glyphs are cached, so text can be drawn every frame.

#include <algorithm>
#include <cmath>
#include <string>

#include "base/rounding.h"
#include "base/text.h"
#include "platform/fonts/fonts.h"
#include "platform/render/drawing.h"
#include "platform/render/render_backend.h"

// It is reset to 0 at the start of every padded call, even for empty text, then raised to each
// line's width in normalised units.
float _MaxDisplayedTextLength = 0;

namespace {

// Pen positions snap to 1/800 of the width and 1/600 of the height, so glyphs designed for
// those screens land on whole pixels and stay sharp.
float Snap(float value, float steps) {
    // For example, x = 0.1234 with 800 steps gives 98.72, which rounds to 99, so the result is
    // 0.12375.
    return static_cast<float>(static_cast<double>(lumora::Round(double{value} * steps)) / steps);
}

struct TScale {
    float x;  // normalised width of one glyph pixel
    float y;  // normalised height of one glyph pixel
};

// At sizeCoef 1 with a 1024 by 768 reference, one glyph pixel is 1/1024 of the width and 1/768 of
// the height.
TScale ScaleOf(const TFont& font, float sizeCoef) {
    return {sizeCoef / static_cast<float>(font.ReferenceWidth),
            sizeCoef / static_cast<float>(font.ReferenceHeight)};
}

// The cached glyph of a character that draws, or null (control characters, missing glyphs, a
// full cache).
const TGlyph* DrawableGlyph(char16_t c, TFont& font) {
    // Control characters are filtered out before the cache, so they never take a slot.
    if (c == HIGHLIGHT_CHAR || c == LINE_BREAK_CHAR) return nullptr;
    // Measuring goes through here too, so even a width query rasterises and uploads new
    // characters; -1 from a full cache makes Character return null.
    const TGlyph* glyph = font.Character(getCharIndex(c, font, true));
    return glyph != nullptr && !glyph->isMissing ? glyph : nullptr;
}

float Advance(char16_t c, TFont& font, float scaleX) {
    const TGlyph* glyph = DrawableGlyph(c, font);
    // The font's kernel is added only for each drawn glyph: ^, §, missing glyphs and a full cache
    // all count 0.
    return glyph != nullptr ? static_cast<float>(glyph->advance + font.kernel) * scaleX : 0.0f;
}

float RunWidth(std::u16string_view text, TFont& font, float scaleX) {
    float width = 0;
    // § counts as zero width here, not as a line break; callers split lines themselves where that
    // matters.
    for (char16_t c : text) width += Advance(c, font, scaleX);
    return width;
}

// The outline goes in the colour that stands out from the text's own: dark around light text,
// light around dark text.
TTint OutlineTint(TTint text) {
    // This is integer luma with weights 299/587/114. Yellow (255, 255, 0) gives 225, so its
    // outline is black; dark blue (0, 0, 128) gives 14, so its outline is white.
    const int luminance = (text.r * 299 + text.g * 587 + text.b * 114) / 1000;
    return luminance >= 128 ? TTint{0, 0, 0} : TTint{255, 255, 255};
}

TTint CurrentTint(const TFont& font) {
    return font._CurrentCharHighlighted ? TTint{font.FontHR, font.FontHG, font.FontHB}
                                        : TTint{font.FontR, font.FontG, font.FontB};
}

void DrawGlyph(const TFont& font, TGlyph& glyph, float left, float top, TScale scale, float alpha,
               bool smoothing) {
    const TTint tint = CurrentTint(font);
    // The outline is drawn first so the glyph lies on top of it. It is shifted two glyph pixels up
    // and left because it is two pixels larger on every side.
    if (font.makeOutline && glyph.visual_outline.HasPixels()) {
        TSprite& outline = glyph.visual_outline;
        const TTint rim = OutlineTint(tint);
        RenderSpriteSubArea(
            left - 2 * scale.x, top - 2 * scale.y, static_cast<float>(outline.Width) * scale.x,
            static_cast<float>(outline.Height) * scale.y, 0, 0, outline.Width, outline.Height,
            alpha, false, false, smoothing, rim.r, rim.g, rim.b, outline);
    }
    TSprite& visual = glyph.visual;
    RenderSpriteSubArea(left, top, static_cast<float>(visual.Width) * scale.x,
                        static_cast<float>(visual.Height) * scale.y, 0, 0, visual.Width,
                        visual.Height, alpha, false, false, smoothing, tint.r, tint.g, tint.b,
                        visual);
}

// Draws a run from (x, y) without resetting the highlight state; § returns to x one line lower.
// Returns the widest line's width.
float DrawRun(std::u16string_view text, bool smoothing, TFont& font, float x, float y, float alpha,
              float sizeCoef) {
    const TScale scale = ScaleOf(font, sizeCoef);
    const float lineHeight = GetDisplayedLineHeight(font, sizeCoef);
    // Only the run's start is snapped; later pen positions add advances that are not snapped.
    x = Snap(x, 800);
    const float lineStart = x;
    // The baseline is the line's top plus the ascent, snapped on its own to 1/600 of the height.
    float baseline = Snap(y + static_cast<float>(font.TTFAscent) * scale.y, 600);
    float widest = 0;
    for (char16_t c : text) {
        if (c == HIGHLIGHT_CHAR) {
            // The toggle is stored in the font, so it carries past § and into the next DrawRun
            // call until a caller resets it.
            font._CurrentCharHighlighted = !font._CurrentCharHighlighted;
            continue;
        }
        if (c == LINE_BREAK_CHAR) {
            widest = std::max(widest, x - lineStart);
            x = lineStart;
            y += lineHeight;
            baseline = Snap(y + static_cast<float>(font.TTFAscent) * scale.y, 600);
            continue;
        }
        const TGlyph* cached = DrawableGlyph(c, font);
        if (cached == nullptr) continue;
        // Published slots are only read here; the const is the cache's promise to other threads.
        TGlyph& glyph = const_cast<TGlyph&>(*cached);
        // deltaY counts upwards from the baseline, so it is subtracted to get the sprite's top.
        const float top = baseline - static_cast<float>(glyph.deltaY) * scale.y;
        // Blank glyphs such as the space draw nothing but still advance the pen.
        if (!glyph.isBlank) DrawGlyph(font, glyph, x, top, scale, alpha, smoothing);
        x += static_cast<float>(glyph.advance + font.kernel) * scale.x;
    }
    // The last line's width is compared too, since no § follows it.
    return std::max(widest, x - lineStart);
}

// One line of a padded text: [begin, end) is drawn, `next` is where the following line starts.
struct TPaddedLine {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
    float width = 0;
};

bool IsIdeograph(char16_t c) {
    // Any code above 256 counts, so Greek or Cyrillic letters also break one by one, like
    // ideographs.
    return c > 256;
}

// The next line from `pos`: leading spaces are skipped; the line ends at §, or before the word
// (a run of Latin characters) or ideograph that would pass padSize. A word wider than padSize
// stays whole on its own line.
TPaddedLine NextPaddedLine(std::u16string_view text, size_t pos, TFont& font, float scaleX,
                           float padSize) {
    const size_t n = text.size();
    while (pos < n && text[pos] == u' ') ++pos;
    TPaddedLine line{pos, pos, n, 0};
    float cursor = 0;
    size_t i = pos;
    while (i < n) {
        const char16_t c = text[i];
        if (c == LINE_BREAK_CHAR) {
            line.next = i + 1;
            return line;
        }
        if (c == u' ') {
            // Spaces move the cursor but leave end and width alone, so trailing spaces are neither
            // drawn nor measured.
            cursor += Advance(c, font, scaleX);
            ++i;
            continue;
        }
        size_t j = i + 1;
        if (!IsIdeograph(c)) {
            // A word is a maximal run of non-space characters at or below 256; a ^ inside it adds
            // no width.
            while (j < n && text[j] != u' ' && text[j] != LINE_BREAK_CHAR && !IsIdeograph(text[j]))
                ++j;
        }
        const float width = RunWidth(text.substr(i, j - i), font, scaleX);
        // With a pad of 0.2 and words of 0.08 separated by spaces of 0.01, the second word ends at
        // 0.17 and the third would end at 0.26, so the line stops before the third. The line.width
        // > 0 test lets an oversized first word through.
        if (line.width > 0 && cursor + width > padSize) {
            line.next = i;
            return line;
        }
        cursor += width;
        line.end = j;
        line.width = cursor;
        i = j;
    }
    // This is reached when the text runs out; next stays n.
    return line;
}

float DisplayPadded(std::u16string_view text, bool smoothing, TFont& font, float x, float y,
                    float alpha, float padSize, float sizeCoef, bool centred) {
    _MaxDisplayedTextLength = 0;
    if (text.empty()) return 0;
    // An x below 0 is clamped to 0 before any centring.
    if (x < 0) x = 0;
    // The highlight is reset once per call and carries from line to line.
    font._CurrentCharHighlighted = false;
    const TScale scale = ScaleOf(font, sizeCoef);
    const float lineHeight = GetDisplayedLineHeight(font, sizeCoef);
    float lineY = y;
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        // Each line moves pos forward, to a word, past a §, or to the end, so the loop ends. A
        // text of only spaces still yields one empty line.
        const TPaddedLine line = NextPaddedLine(text, pos, font, scale.x, padSize);
        if (!first) lineY += lineHeight;
        first = false;
        // Centred lines snap their own left edge; plain lines start at x, and DrawRun snaps it.
        const float left = centred ? Snap(x - line.width / 2, 800) : x;
        DrawRun(text.substr(line.begin, line.end - line.begin), smoothing, font, left, lineY, alpha,
                sizeCoef);
        _MaxDisplayedTextLength = std::max(_MaxDisplayedTextLength, line.width);
        pos = line.next;
    }
    // The height is the line count times lineHeight; for example, 3 lines give 3 lineHeight.
    return (lineY - y) + lineHeight;
}

// The text as UTF-16, in a buffer kept between calls (drawing is main-thread only).
std::u16string_view From1252(std::string_view text) {
    // The returned view points into this buffer and is valid only until the next call; every
    // caller passes it straight on.
    static std::u16string buffer;
    buffer.clear();
    for (char c : text) {
        buffer.push_back(
            static_cast<char16_t>(lumora::CodePoint1252(static_cast<unsigned char>(c))));
    }
    return buffer;
}

// --- Rotated text ---------------------------------------------------------------------------

// Text along a direction: positions are worked out in the font's reference pixels, which are
// square on the 4:3 picture, and converted to normalised units at the end.
void DrawRotatedLines(std::u16string_view text, int alignment, bool smoothing, TFont& font, float x,
                      float y, float angle, float alpha, float sizeCoef) {
    font._CurrentCharHighlighted = false;
    const TScale scale = ScaleOf(font, sizeCoef);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The line spacing is the framed height of 'A' (which this call may rasterise) or, when 'A'
    // does not draw, the face's height; both are scaled by sizeCoef.
    const TGlyph* capital = DrawableGlyph(u'A', font);
    const float lineStep =
        static_cast<float>(capital != nullptr ? capital->visual.Height : font.m_FontHeight) *
        sizeCoef;
    const float ascent = static_cast<float>(font.TTFAscent) * sizeCoef;
    size_t begin = 0;
    int lineNumber = 0;
    // The loop is still entered when begin equals the size, so a trailing § yields a last, empty
    // line, and an empty text yields one empty line that draws nothing.
    while (begin <= text.size()) {
        size_t end = text.find(LINE_BREAK_CHAR, begin);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view line = text.substr(begin, end - begin);
        while (!line.empty() && line.front() == u' ') line.remove_prefix(1);
        // Pen along the line in reference pixels, starting where the alignment puts it.
        float pen = 0;
        if (alignment != 0) {
            // RunWidth at scale 1 gives reference pixels. Centring starts the pen at minus half
            // the width, and right alignment at minus the whole width.
            const float width = RunWidth(line, font, 1.0f) * sizeCoef;
            pen = alignment == 1 ? -width / 2 : -width;
        }
        // Lines stack along the turned downward direction, lineStep apart.
        const float across = lineStep * static_cast<float>(lineNumber);
        for (char16_t ch : line) {
            if (ch == HIGHLIGHT_CHAR) {
                font._CurrentCharHighlighted = !font._CurrentCharHighlighted;
                continue;
            }
            const TGlyph* cached = DrawableGlyph(ch, font);
            if (cached == nullptr) continue;
            TGlyph& glyph = const_cast<TGlyph&>(*cached);
            const float w = static_cast<float>(glyph.visual.Width) * sizeCoef;
            const float h = static_cast<float>(glyph.visual.Height) * sizeCoef;
            // The glyph's centre relative to the line's origin, before turning.
            const float along = pen + w / 2;
            // down is the distance of the glyph's centre below the line origin: the line offset
            // plus the ascent, minus the ink top, plus half the sprite.
            const float down =
                across + ascent - static_cast<float>(glyph.deltaY) * sizeCoef + h / 2;
            // This is the rotation of (along, down) by angle, with each axis then divided by its
            // reference size to give normalised offsets from (x, y).
            const float cx = x + (along * c - down * s) / static_cast<float>(font.ReferenceWidth);
            const float cy = y + (along * s + down * c) / static_cast<float>(font.ReferenceHeight);
            const TTint tint = CurrentTint(font);
            if (glyph.isBlank) {
                // nothing to draw: the pen moves on below
            } else if (angle == 0) {
                // At angle 0 the centre is turned back into a top-left corner and drawn like
                // unrotated text, outline included.
                DrawGlyph(font, glyph, cx - w / 2 / static_cast<float>(font.ReferenceWidth),
                          cy - h / 2 / static_cast<float>(font.ReferenceHeight), scale, alpha,
                          smoothing);
            } else {
                if (font.makeOutline && glyph.visual_outline.HasPixels()) {
                    const TTint rim = OutlineTint(tint);
                    // The outline shares the glyph's centre because it is two pixels larger on
                    // each side.
                    RenderRotatedSprite(
                        cx, cy, angle, static_cast<float>(glyph.visual_outline.Width) * scale.x,
                        static_cast<float>(glyph.visual_outline.Height) * scale.y, alpha, rim.r,
                        rim.g, rim.b, smoothing, glyph.visual_outline);
                }
                RenderRotatedSprite(cx, cy, angle, w / static_cast<float>(font.ReferenceWidth),
                                    h / static_cast<float>(font.ReferenceHeight), alpha, tint.r,
                                    tint.g, tint.b, smoothing, glyph.visual);
            }
            pen += static_cast<float>(glyph.advance + font.kernel) * sizeCoef;
        }
        ++lineNumber;
        // The loop stops only here, after the line that reached the end of the text.
        if (end == text.size()) break;
        begin = end + 1;
    }
}

}  // namespace

float GetDisplayedLineHeight(const TFont& Font, float sizeCoef) {
    // For example, an ascent of 19 gives TTFAscent 20; with kernely 0 and a reference height of
    // 768, a line is 20/768, about 0.026.
    return static_cast<float>(Font.TTFAscent + Font.kernely) * sizeCoef /
           static_cast<float>(Font.ReferenceHeight);
}

float GetDisplayedTextWidth(std::u16string_view Text, TFont& Font, float sizeCoef) {
    const float scaleX = ScaleOf(Font, sizeCoef).x;
    float widest = 0;
    float width = 0;
    // Each line is summed on its own; ^ and missing glyphs add nothing through Advance, and
    // measuring may create glyphs.
    for (char16_t c : Text) {
        if (c == LINE_BREAK_CHAR) {
            widest = std::max(widest, width);
            width = 0;
            continue;
        }
        width += Advance(c, Font, scaleX);
    }
    return std::max(widest, width);
}

float DisplayText(std::u16string_view Text, bool smoothing, TFont& Font, float x, float y,
                  float alpha, float sizeCoef) {
    // DrawRun keeps the toggle, so the reset has to happen here.
    Font._CurrentCharHighlighted = false;
    return DrawRun(Text, smoothing, Font, x, y, alpha, sizeCoef);
}

float DisplayText(std::string_view Text, bool smoothing, TFont& Font, float x, float y, float alpha,
                  float sizeCoef) {
    return DisplayText(From1252(Text), smoothing, Font, x, y, alpha, sizeCoef);
}

float DisplayCenteredText(std::u16string_view Text, bool smoothing, TFont& Font, float x, float y,
                          float alpha, float sizeCoef) {
    // Only the empty text gives -1; "§" draws two empty lines and returns 0.
    if (Text.empty()) return -1;
    Font._CurrentCharHighlighted = false;
    const float scaleX = ScaleOf(Font, sizeCoef).x;
    const float lineHeight = GetDisplayedLineHeight(Font, sizeCoef);
    // Each line is centred on its own.
    float widest = 0;
    size_t begin = 0;
    while (true) {
        size_t end = Text.find(LINE_BREAK_CHAR, begin);
        if (end == std::u16string_view::npos) end = Text.size();
        const std::u16string_view line = Text.substr(begin, end - begin);
        const float width = RunWidth(line, Font, scaleX);
        // Each line is measured first so that its left edge lands at x minus half its width. The
        // highlight toggle carries across lines because DrawRun does not reset it.
        DrawRun(line, smoothing, Font, Snap(x - width / 2, 800), y, alpha, sizeCoef);
        widest = std::max(widest, width);
        if (end == Text.size()) break;
        begin = end + 1;
        y += lineHeight;
    }
    return widest;
}

float DisplayCenteredText(std::string_view Text, bool smoothing, TFont& Font, float x, float y,
                          float alpha, float sizeCoef) {
    return DisplayCenteredText(From1252(Text), smoothing, Font, x, y, alpha, sizeCoef);
}

float DisplayPaddedText(std::u16string_view Text, bool smoothing, TFont& Font, float x, float y,
                        float alpha, float PadSize, float sizeCoef) {
    return DisplayPadded(Text, smoothing, Font, x, y, alpha, PadSize, sizeCoef, false);
}

float DisplayPaddedText(std::string_view Text, bool smoothing, TFont& Font, float x, float y,
                        float alpha, float PadSize, float sizeCoef) {
    return DisplayPadded(From1252(Text), smoothing, Font, x, y, alpha, PadSize, sizeCoef, false);
}

float DisplayCenteredPaddedText(std::u16string_view Text, bool smoothing, TFont& Font, float x,
                                float y, float alpha, float PadSize, float sizeCoef) {
    return DisplayPadded(Text, smoothing, Font, x, y, alpha, PadSize, sizeCoef, true);
}

float DisplayCenteredPaddedText(std::string_view Text, bool smoothing, TFont& Font, float x,
                                float y, float alpha, float PadSize, float sizeCoef) {
    return DisplayPadded(From1252(Text), smoothing, Font, x, y, alpha, PadSize, sizeCoef, true);
}

void DisplayRotatedText(std::u16string_view Text, bool smoothing, TFont& Font, float x, float y,
                        float angle, float alpha, float sizeCoef) {
    DrawRotatedLines(Text, 0, smoothing, Font, x, y, angle, alpha, sizeCoef);
}

void DisplayCenteredRotatedText(std::u16string_view Text, bool smoothing, TFont& Font, float x,
                                float y, float angle, float alpha, float sizeCoef) {
    DrawRotatedLines(Text, 1, smoothing, Font, x, y, angle, alpha, sizeCoef);
}

void DisplayRightRotatedText(std::u16string_view Text, bool smoothing, TFont& Font, float x,
                             float y, float angle, float alpha, float sizeCoef) {
    DrawRotatedLines(Text, 2, smoothing, Font, x, y, angle, alpha, sizeCoef);
}

void DisplayRotatedAndPaddedTextAligned(std::u16string_view Text, uint8_t alignement,
                                        bool smoothing, float x, float y, float angle, float alpha,
                                        float sizeCoef, TFont& Font) {
    // Values above 2 are treated as right-aligned.
    DrawRotatedLines(Text, std::min<int>(alignement, 2), smoothing, Font, x, y, angle, alpha,
                     sizeCoef);
}
