#pragma once
// TStencilSceneNode: a mask picture drawn into the stencil buffer, then another subtree (the
// content) drawn clipped to it, zoomed and panned. The content is not owned and not updated here:
// it usually also sits somewhere in the tree with m_StencilRenderType 2, so that it is updated
// every frame and appears only through the mask. The software back end has no stencil buffer:
// there the content is drawn unclipped.

#include <memory>
#include <string_view>

#include "platform/render/sprite.h"
#include "toolkit/math/vec3.h"
#include "toolkit/scene/base_scene_node.h"

class TStencilSceneNode : public TBaseSceneNode {
  public:
    TWeakRef<TBaseSceneNode> m_RenderSceneNode;
    std::unique_ptr<TSprite> m_Sprite;   // own mask, loaded into memory only
    TSprite* m_SpritePointer = nullptr;  // borrowed mask; its owner keeps it alive
    TVec3 m_ImageZoom{1, 1, 1};
    TVec3 m_ImageOffset{0, 0, 0};

    explicit TStencilSceneNode(std::string_view vStencilSpritePath,
                               TBaseSceneNode* vRenderSceneNode = nullptr);
    TStencilSceneNode(TSprite* vStencilSprite, TBaseSceneNode* vRenderSceneNode);
    TStencilSceneNode(const TStencilSceneNode& vOther, TCopyTag);
    std::unique_ptr<TBaseSceneNode> Clone() const override;

    // The mask in use: the borrowed one, else the own one; null when neither has pixels.
    TSprite* GetMask() const;

    void Render(float vParentAlpha = 1, float vParentLightness = 1,
                bool vRenderBoundingVolume = false, bool vSmoothed = false,
                bool vRenderStencilLayer = false, const TMatrix* vWorldMatrix = nullptr,
                bool vRenderToStencilBuffer = false) override;
    void UnloadImageFromVRAM() override;
    void LoadImageIntoVRAM() override;
};
