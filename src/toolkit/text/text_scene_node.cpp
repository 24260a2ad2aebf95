/*
 * Lays out UTF-16 text into lines and draws it glyph by glyph. TTextSceneNodeLine looks up each
 * character's glyph slot once, when it is built. SetText either splits the text at line-end
 * characters or wraps it at spaces. The measuring functions and RenderContent then walk those
 * lines. RenderContent offsets each line for justification, toggles the highlight colour at
 * HIGHLIGHT_CHAR, and in modal mode stops after m_NumCharactersShown characters. The free
 * functions build a throwaway node to measure a text.
 */
#include "toolkit/text/text_scene_node.h"

#include <algorithm>

#include "base/rounding.h"
#include "platform/render/drawing.h"

namespace {

// The font channel is scaled by the transform channel, truncated, then clamped to 0..255. For
// example, 200 with 1.5 gives 300, which becomes 255, and 200 with 0.5 gives 100.
uint8_t ColourByte(uint8_t vFontChannel, float vTransformChannel) {
    return static_cast<uint8_t>(std::clamp<int64_t>(
        lumora::Trunc(static_cast<double>(vFontChannel) * vTransformChannel), 0, 255));
}

}  // namespace

// --- TTextSceneNodeLine ------------------------------------------------------------------------

TTextSceneNodeLine::TTextSceneNodeLine(std::u16string_view vText, TFont& vFont, bool vUploadToVRAM)
    : m_Text(vText), m_CharIndexLength(static_cast<int32_t>(vText.size())) {
    // Looking glyphs up here means rendering and measuring need no character lookups later.
    m_CharIndex.reserve(vText.size());
    for (char16_t c : vText) {
        m_CharIndex.push_back(c == HIGHLIGHT_CHAR ? -1 : getCharIndex(c, vFont, vUploadToVRAM));
    }
}

int32_t TTextSceneNodeLine::GetCharIndex(int vIndex) const {
    // An index out of range yields -1, the same as a highlight character.
    if (vIndex < 0 || vIndex >= m_CharIndexLength) return -1;
    return m_CharIndex[static_cast<size_t>(vIndex)];
}

float TTextSceneNodeLine::GetTextWidth(const TFont& vFont, float vXScale) const {
    float width = 0;
    for (int32_t index : m_CharIndex) {
        // Slots the font returns no glyph for add nothing. The kerning is added after every glyph,
        // including the last one.
        if (const TGlyph* glyph = vFont.Character(index))
            width += static_cast<float>(glyph->m_Advance + vFont.kernel) * vXScale;
    }
    return width;
}

float TTextSceneNodeLine::GetCharStartX(int vCharIndex, const TFont& vFont, float vXScale) const {
    const TGlyph* glyph = vFont.Character(GetCharIndex(vCharIndex));
    // An index with no glyph, such as -1, starts at 0.
    return glyph ? static_cast<float>(glyph->m_MinX) * vXScale : 0.0f;
}

std::unique_ptr<TTextSceneNodeLine> TTextSceneNodeLine::Clone() const {
    return std::make_unique<TTextSceneNodeLine>(*this);
}

// --- TTextSceneNode ----------------------------------------------------------------------------

TTextSceneNode::TTextSceneNode(std::u16string_view vText, TFont* vFont, float vMaxLineWidth,
                               TTextSceneNodeJustification vJustification,
                               TTextSceneNodeVerticleJustification vVerticleJustification,
                               float vSize, bool vSmoothed, bool vIsModal)
    : TBaseSceneNode(vSmoothed) {
    // Construction and later re-initialisation share Init.
    Init(vText, vFont, vMaxLineWidth, vJustification, vVerticleJustification, vSize, vIsModal);
}

// The font pointer is shared and the lines are deep-cloned.
TTextSceneNode::TTextSceneNode(const TTextSceneNode& vOther, TCopyTag)
    : TBaseSceneNode(vOther, TCopyTag{}),
      m_Text(vOther.m_Text),
      m_TextLength(vOther.m_TextLength),
      m_Font(vOther.m_Font),
      m_Justification(vOther.m_Justification),
      m_VerticleJustification(vOther.m_VerticleJustification),
      m_NumCharactersShown(vOther.m_NumCharactersShown),
      m_IsModal(vOther.m_IsModal) {
    for (const auto& line : vOther.m_TextLines) m_TextLines.push_back(line->Clone());
}

std::unique_ptr<TBaseSceneNode> TTextSceneNode::Clone() const {
    auto copy = std::make_unique<TTextSceneNode>(*this, TCopyTag{});
    CloneChildrenInto(*copy);
    return copy;
}

void TTextSceneNode::Init(std::u16string_view vText, TFont* vFont, float vMaxLineWidth,
                          TTextSceneNodeJustification vJustification,
                          TTextSceneNodeVerticleJustification vVerticleJustification, float vSize,
                          bool vIsModal) {
    m_Font = vFont;
    m_Justification = vJustification;
    m_VerticleJustification = vVerticleJustification;
    // The scale must be set before SetText, because WrapAtSpaces measures with
    // m_Transform.m_Scale.m_X.
    m_Transform.m_Scale = TVec3(vSize, vSize, 1);
    m_IsModal = vIsModal;
    SetText(vText, false, vMaxLineWidth);
    // A modal node starts with nothing revealed; otherwise every character counts as shown.
    m_NumCharactersShown = vIsModal ? 0 : m_TextLength;
}

void TTextSceneNode::SetText(std::u16string_view vText, bool vUploadToVRAM, float vMaxLineWidth) {
    m_Text = vText;
    m_TextLength = static_cast<int32_t>(m_Text.size());
    // Old lines are cleared even when there is no font, so a node without a font has no lines.
    m_TextLines.clear();
    if (!m_Font) return;
    if (vMaxLineWidth < 0) {
        SplitAtLineEnds(vUploadToVRAM);
    } else {
        WrapAtSpaces(vMaxLineWidth);
    }
}

void TTextSceneNode::AddLine(size_t vBegin, size_t vEnd, bool vUploadToVRAM) {
    // vEnd must not be less than vBegin, since the length is their difference.
    m_TextLines.push_back(std::make_unique<TTextSceneNodeLine>(
        std::u16string_view(m_Text).substr(vBegin, vEnd - vBegin), *m_Font, vUploadToVRAM));
}

// Example: "ab§§c" gives "ab", "" and "c". A trailing § adds no empty last line, and empty text
// gives no lines.
void TTextSceneNode::SplitAtLineEnds(bool vUploadToVRAM) {
    size_t begin = 0;
    for (size_t i = 0; i < m_Text.size(); ++i) {
        if (m_Text[i] != LINE_BREAK_CHAR) continue;
        AddLine(begin, i, vUploadToVRAM);
        begin = i + 1;
    }
    if (begin < m_Text.size()) AddLine(begin, m_Text.size(), vUploadToVRAM);
}

float TTextSceneNode::CharacterWidth(char16_t vCharacter, float vXScale) const {
    // Looking a character up here passes true, so a glyph the cache lacks may be made and
    // uploaded.
    const TGlyph* glyph = m_Font->Character(getCharIndex(vCharacter, *m_Font, true));
    return glyph ? static_cast<float>(glyph->m_Advance + m_Font->kernel) * vXScale : 0.0f;
}

// Lines break only at spaces (the space is dropped); a word longer than the width stays whole.
void TTextSceneNode::WrapAtSpaces(float vMaxLineWidth) {
    // Widths are measured at the node's x scale, so vMaxLineWidth is in the parent's units.
    const float xScale = m_Transform.m_Scale.m_X;
    const size_t n = m_Text.size();
    size_t begin = 0;
    size_t space = 0;  // equal to begin while the line holds no space yet
    float width = 0;
    for (size_t p = 0; p < n; ++p) {
        const char16_t c = m_Text[p];
        // The last space seen is recorded before the checks, so the space that overflows a line
        // can still be its break point.
        if (c == u' ') space = p;
        if (c == LINE_BREAK_CHAR) {
            AddLine(begin, p, true);
            width = 0;
            begin = space = p + 1;
            continue;
        }
        if (c == HIGHLIGHT_CHAR) continue;
        width += CharacterWidth(c, xScale);
        // A line closes only once it holds a space and its width reaches the maximum. It ends
        // before the last space, and the next line starts after it. Example: maximum 10, every
        // character 3 wide, "ab cd": at c the width is 12, so "ab" is closed and the width is
        // recounted from c.
        if (space == begin || width < vMaxLineWidth) continue;
        AddLine(begin, space, true);
        begin = space + 1;
        space = begin;
        width = 0;
        // The recount covers the characters from the new line's start through the current one,
        // skipping highlight characters.
        for (size_t q = begin; q <= p; ++q) {
            if (m_Text[q] != HIGHLIGHT_CHAR) width += CharacterWidth(m_Text[q], xScale);
        }
    }
    // Whatever follows the last break becomes the final line.
    if (begin < n) AddLine(begin, n, true);
}

float TTextSceneNode::GetTextWidth() const {
    if (!m_Font) return 0;
    float widest = 0;
    // With no lines the width is 0.
    for (const auto& line : m_TextLines)
        widest = std::max(widest, line->GetTextWidth(*m_Font, m_Transform.m_Scale.m_X));
    return widest;
}

float TTextSceneNode::GetTextHeight() const {
    if (!m_Font) return 0;
    return static_cast<float>(m_Font->m_FontHeight + m_Font->kernely) * m_Transform.m_Scale.m_Y;
}

float TTextSceneNode::GetTextBlockHeight() const {
    if (!m_Font) return 0;
    // Example: font height 20, kernely 4, scale 1 and 3 lines give 24 × 3 - 4 = 68. With no lines
    // the result is minus kernely times the scale.
    return GetTextHeight() * static_cast<float>(m_TextLines.size()) -
           static_cast<float>(m_Font->kernely) * m_Transform.m_Scale.m_Y;
}

void TTextSceneNode::Render(float vParentAlpha, float vParentLightness, bool vRenderBoundingVolume,
                            bool vSmoothed, bool vRenderStencilLayer, const TMatrix* vWorldMatrix,
                            bool vRenderToStencilBuffer) {
    // Returning before the base Render skips the children too.
    if (m_Text.empty()) return;
    TBaseSceneNode::Render(vParentAlpha, vParentLightness, vRenderBoundingVolume, vSmoothed,
                           vRenderStencilLayer, vWorldMatrix, vRenderToStencilBuffer);
}

// Glyph positions are in the node's own units: the world matrix applies the scale, so the
// justification offsets are measured unscaled.
void TTextSceneNode::RenderContent(float vAlpha, float vLightness, bool vSmoothed,
                                   const TMatrix* vWorldMatrix, bool vRenderToStencilBuffer) {
    if (!m_Font || vAlpha == 0) return;
    const TFont& font = *m_Font;
    // Heights here are unscaled, because the world matrix applies the node's scale.
    const float lineHeight = static_cast<float>(font.m_FontHeight + font.kernely);
    const float blockHeight =
        lineHeight * static_cast<float>(m_TextLines.size()) - static_cast<float>(font.kernely);
    float y0 = 0;
    // A block 68 high is moved up by 34 when centred and by 68 when bottom-justified.
    if (m_VerticleJustification == TVeritcleCenterJustify) y0 = -blockHeight / 2;
    if (m_VerticleJustification == TVeritcleButtomJustify) y0 = -blockHeight;
    const TMatrix anchor = TMatrix::CreateTranslationMatrix(m_Transform.m_Anchor);
    const TTransform& t = m_Transform;
    bool highlighted = false;
    int32_t revealed = 0;
    for (const auto& line : m_TextLines) {
        // The width is measured at scale 1, matching the unscaled pen positions below.
        const float width = line->GetTextWidth(font, 1);
        float x0 = 0;
        if (m_Justification == TCenterJustify) x0 = -width / 2;
        if (m_Justification == TRightJustify) x0 = -width;
        for (int i = 0; i < line->m_CharIndexLength; ++i) {
            // The counter also counts highlight characters and each line's end. Example: with 4
            // shown and lines "ab" and "cd", a, b, the line end and c are drawn, and drawing stops
            // at d.
            if (m_IsModal && revealed >= m_NumCharactersShown) return;
            ++revealed;
            // A highlight character switches the colour but draws nothing and does not move the
            // pen.
            if (line->m_Text[static_cast<size_t>(i)] == HIGHLIGHT_CHAR) {
                highlighted = !highlighted;
                continue;
            }
            const TGlyph* glyph = font.Character(line->GetCharIndex(i));
            // A character with no glyph does not move the pen.
            if (!glyph) continue;
            // Blank glyphs and glyphs without pixels are not drawn but still move the pen.
            if (!glyph->isBlank && glyph->visual.HasPixels()) {
                const float x = x0 + line->GetCharStartX(i, font, 1);
                // Offsetting by the ascent minus the glyph's maximum y lines glyphs of different
                // heights up on one baseline.
                const float y = static_cast<float>(font.m_Ascent - glyph->m_MaxY) + y0;
                TMatrix matrix = TMatrix::CreateTranslationMatrix(x, y, 0);
                // Order: glyph offset, then the node's world matrix, the anchor, and finally the
                // caller's extra matrix.
                matrix.Multiply(m_WorldMatrix).Multiply(anchor);
                if (vWorldMatrix) matrix.Multiply(*vWorldMatrix);
                const uint8_t red = ColourByte(highlighted ? font.FontHR : font.FontR, t.m_Red);
                const uint8_t green = ColourByte(highlighted ? font.FontHG : font.FontG, t.m_Green);
                const uint8_t blue = ColourByte(highlighted ? font.FontHB : font.FontB, t.m_Blue);
                // Published glyphs are only read; the sprite calls take them by reference.
                TSprite& visual = const_cast<TSprite&>(glyph->visual);
                const TRenderMatrix elements(matrix.m_Matrix);
                // The stencil pass and the normal pass take the same colour, lightness, alpha and
                // matrix.
                if (vRenderToStencilBuffer) {
                    RenderSpriteToStencil(red, green, blue, vLightness, vAlpha, vSmoothed, 1024,
                                          768, elements, visual);
                } else {
                    RenderSprite(red, green, blue, vLightness, vAlpha, vSmoothed, 1024, 768,
                                 elements, visual, 0, 0, 1, 0, 1, 1, 0, 1, false);
                }
            }
            // The pen moves by advance plus kerning, the same amount GetTextWidth sums, so
            // justification matches the drawn width.
            x0 += static_cast<float>(glyph->m_Advance + font.kernel);
        }
        ++revealed;  // the line's end counts as one character
        y0 += lineHeight;
    }
}

float GetTextWidth(std::u16string_view vText, TFont& vFont, float vMaxTextWidth) {
    // A temporary node at size 1 that borrows the font; a negative vMaxTextWidth splits only at
    // line ends.
    const TTextSceneNode node(vText, &vFont, vMaxTextWidth, TLeftJustify, TVeritcleTopJustify, 1,
                              false, false);
    return node.GetTextWidth();
}

float GetTextHeight(std::u16string_view vText, TFont& vFont, float vMaxTextWidth) {
    // Built the same way as above, but it returns the block height, which covers all lines without
    // the spacing after the last.
    const TTextSceneNode node(vText, &vFont, vMaxTextWidth, TLeftJustify, TVeritcleTopJustify, 1,
                              false, false);
    return node.GetTextBlockHeight();
}
