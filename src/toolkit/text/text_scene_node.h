#pragma once
// TTextSceneNode: text laid out in lines and drawn glyph by glyph from a font's cache, with the
// highlight switch ^, the line end § and an optional typewriter reveal. The text's size is the
// node's scale; positions are in the node's own units (reference pixels of the font).
//
// The font is not owned: fonts (the font bank, gameFont) live for the whole run and outlive every
// node. Nodes may be built on the loading thread; glyphs they need are then made there and
// uploaded by the main thread (platform/fonts/fonts.h).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/fonts.h"
#include "toolkit/scene/base_scene_node.h"

enum TTextSceneNodeJustification { TLeftJustify = 0, TCenterJustify = 1, TRightJustify = 2 };
enum TTextSceneNodeVerticleJustification {
    TVeritcleTopJustify = 0,
    TVeritcleCenterJustify = 1,
    TVeritcleButtomJustify = 2,
};

// One laid-out line: its characters and, for each, the glyph slot in the font (-1: nothing to
// draw, as for ^ or a character a full cache could not take).
class TTextSceneNodeLine {
  public:
    std::u16string m_Text;
    int32_t m_CharIndexLength = 0;
    std::vector<int32_t> m_CharIndex;

    TTextSceneNodeLine(std::u16string_view vText, TFont& vFont, bool vUploadToVRAM);

    int32_t GetCharIndex(int vIndex) const;
    // Sum of the glyphs' advances plus the font's kerning, times vXScale.
    float GetTextWidth(const TFont& vFont, float vXScale) const;
    // Where the glyph's picture starts from the pen: 0 for ^, else its minimum x times vXScale.
    float GetCharStartX(int vCharIndex, const TFont& vFont, float vXScale) const;
    std::unique_ptr<TTextSceneNodeLine> Clone() const;
};

class TTextSceneNode : public TBaseSceneNode {
  public:
    std::u16string m_Text;
    int32_t m_TextLength = 0;
    TFont* m_Font = nullptr;
    std::vector<std::unique_ptr<TTextSceneNodeLine>> m_TextLines;
    TTextSceneNodeJustification m_Justification = TLeftJustify;
    TTextSceneNodeVerticleJustification m_VerticleJustification = TVeritcleTopJustify;
    int32_t m_NumCharactersShown = 0;  // characters revealed so far when modal
    bool m_IsModal = false;

    // vMaxLineWidth < 0 breaks lines only at §; otherwise lines wrap at spaces to that width
    // (in the parent's units: the node's scale applies).
    TTextSceneNode(std::u16string_view vText, TFont* vFont, float vMaxLineWidth,
                   TTextSceneNodeJustification vJustification,
                   TTextSceneNodeVerticleJustification vVerticleJustification, float vSize,
                   bool vSmoothed, bool vIsModal);
    TTextSceneNode(const TTextSceneNode& vOther, TCopyTag);
    std::unique_ptr<TBaseSceneNode> Clone() const override;

    void Init(std::u16string_view vText, TFont* vFont, float vMaxLineWidth,
              TTextSceneNodeJustification vJustification,
              TTextSceneNodeVerticleJustification vVerticleJustification, float vSize,
              bool vIsModal);
    void SetText(std::u16string_view vText, bool vUploadToVRAM, float vMaxLineWidth);

    // The widest line, times the x scale.
    float GetTextWidth() const;
    // One line's height, times the y scale.
    float GetTextHeight() const;
    // All lines, without the spacing after the last, times the y scale.
    float GetTextBlockHeight() const;

    // Nothing at all (not even the children) while the text is empty.
    void Render(float vParentAlpha = 1, float vParentLightness = 1,
                bool vRenderBoundingVolume = false, bool vSmoothed = false,
                bool vRenderStencilLayer = false, const TMatrix* vWorldMatrix = nullptr,
                bool vRenderToStencilBuffer = false) override;

  protected:
    void RenderContent(float vAlpha, float vLightness, bool vSmoothed, const TMatrix* vWorldMatrix,
                       bool vRenderToStencilBuffer) override;

  private:
    void SplitAtLineEnds(bool vUploadToVRAM);
    void WrapAtSpaces(float vMaxLineWidth);
    void AddLine(size_t vBegin, size_t vEnd, bool vUploadToVRAM);
    float CharacterWidth(char16_t vCharacter, float vXScale) const;
};

// The size of a text laid out at size 1, left and top justified: its widest line and its block
// height.
float GetTextWidth(std::u16string_view vText, TFont& vFont, float vMaxTextWidth);
float GetTextHeight(std::u16string_view vText, TFont& vFont, float vMaxTextWidth);
