/*
 * Clips another node's rendering to a mask sprite by way of the stencil buffer. The mask is either
 * borrowed through a pointer or owned, and GetMask picks one. Render replaces the base rendering
 * in this order: enable the stencil buffer, draw the mask with the node's world matrix, draw
 * particle groups and the content node with an optional zoom and offset matrix, then disable the
 * stencil buffer. Children and bounding volumes are drawn afterwards, outside the stencil pass.
 * The content is reached through m_RenderSceneNode.Get() and is skipped when that yields null.
 */
#include "toolkit/text/stencil_scene_node.h"

#include "base/rounding.h"
#include "platform/render/drawing.h"
#include "platform/render/renderer.h"

namespace {

// Multiplies the 0-to-1 channel by 255 and converts it through lumora::Trunc.
uint8_t ColourByte(float vChannel) {
    return static_cast<uint8_t>(lumora::Trunc(static_cast<double>(vChannel) * 255.0));
}

}  // namespace

TStencilSceneNode::TStencilSceneNode(std::string_view vStencilSpritePath,
                                     TBaseSceneNode* vRenderSceneNode)
    : m_RenderSceneNode(vRenderSceneNode), m_Sprite(std::make_unique<TSprite>()) {
    // An empty path leaves the owned sprite without pixels, so GetMask returns null and no mask is
    // drawn.
    if (!vStencilSpritePath.empty()) LoadSpriteWithoutRefreshing(vStencilSpritePath, {}, *m_Sprite);
}

// m_Sprite stays null here; the borrowed sprite is the only mask.
TStencilSceneNode::TStencilSceneNode(TSprite* vStencilSprite, TBaseSceneNode* vRenderSceneNode)
    : m_RenderSceneNode(vRenderSceneNode), m_SpritePointer(vStencilSprite) {}

// The borrowed mask and the content reference are shared with vOther. An owned sprite is made only
// when vOther had one, so a null owned sprite stays null in the copy.
TStencilSceneNode::TStencilSceneNode(const TStencilSceneNode& vOther, TCopyTag)
    : TBaseSceneNode(vOther, TCopyTag{}),
      m_RenderSceneNode(vOther.m_RenderSceneNode),
      m_SpritePointer(vOther.m_SpritePointer),
      m_ImageZoom(vOther.m_ImageZoom),
      m_ImageOffset(vOther.m_ImageOffset) {
    if (vOther.m_Sprite) {
        m_Sprite = std::make_unique<TSprite>();
        if (vOther.m_Sprite->HasPixels()) CopySprite(*vOther.m_Sprite, *m_Sprite);
    }
}

std::unique_ptr<TBaseSceneNode> TStencilSceneNode::Clone() const {
    auto copy = std::make_unique<TStencilSceneNode>(*this, TCopyTag{});
    CloneChildrenInto(*copy);
    return copy;
}

TSprite* TStencilSceneNode::GetMask() const {
    // The borrowed mask wins even when the owned one has pixels.
    TSprite* mask = m_SpritePointer ? m_SpritePointer : m_Sprite.get();
    return mask && mask->HasPixels() ? mask : nullptr;
}

// vRenderStencilLayer and vWorldMatrix are ignored. An invisible node draws nothing, not even its
// children.
void TStencilSceneNode::Render(float vParentAlpha, float vParentLightness,
                               bool vRenderBoundingVolume, bool vSmoothed,
                               bool /*vRenderStencilLayer*/, const TMatrix* /*vWorldMatrix*/,
                               bool vRenderToStencilBuffer) {
    if (!m_Transform.m_Visible) return;
    const float alpha = vParentAlpha * m_Transform.m_Alpha;
    const float lightness = vParentLightness * m_Transform.m_Lightness;
    const bool smoothed = vSmoothed || m_Smoothed;
    TBaseSceneNode* content = m_RenderSceneNode.Get();
    if (alpha != 0 && content) {
        // In the plain case, null is passed instead of an identity matrix.
        const bool plain = m_ImageZoom.Equals(1, 1, 1) && m_ImageOffset.Equals(0, 0, 0);
        TMatrix extra;
        // The offset is applied negated and its z part is ignored.
        if (!plain) extra.Scale(m_ImageZoom).Translate(-m_ImageOffset.m_X, -m_ImageOffset.m_Y, 0);
        EnableStencilBuffer();
        if (TSprite* mask = GetMask()) {
            const TRenderMatrix elements(m_WorldMatrix.m_Matrix);
            // The mask is drawn with an alpha of 1 whatever the node's alpha; only the lightness
            // and colour apply.
            RenderSpriteToStencil(ColourByte(m_Transform.m_Red), ColourByte(m_Transform.m_Green),
                                  ColourByte(m_Transform.m_Blue), lightness, 1, smoothed, 1024, 768,
                                  elements, *mask);
        }
        // Particle groups are drawn with false before the content and with true after it, both
        // while the stencil buffer is on.
        RenderParticleGroups(false, alpha);
        // The content is drawn without bounding volumes and with the stencil-layer flag set.
        content->Render(alpha, lightness, false, smoothed, true, plain ? nullptr : &extra,
                        vRenderToStencilBuffer);
        RenderParticleGroups(true, alpha);
        DisableStencilBuffer();
    }
    const bool outlines = vRenderBoundingVolume || m_IsRenderingBoundingVolumes;
    // Children are drawn after the stencil buffer is off, so they are not clipped. They are called
    // even when alpha is 0, and then receive alpha 0.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->Render(alpha, lightness, outlines, smoothed, false, nullptr, false);
    if (outlines && WantsBoundingVolumeOutlines()) RenderBoundingVolumes();
}

void TStencilSceneNode::UnloadImageFromVRAM() {
    // Only the owned mask is moved in and out of video memory; a borrowed one is left to its
    // owner.
    if (m_Sprite && m_Sprite->HasPixels()) DisposeSpriteDetailed(*m_Sprite, false, true);
    TBaseSceneNode::UnloadImageFromVRAM();
}

void TStencilSceneNode::LoadImageIntoVRAM() {
    if (m_Sprite && m_Sprite->HasPixels()) RefreshSpriteData(*m_Sprite);
    TBaseSceneNode::LoadImageIntoVRAM();
}
