#pragma once
// TBatchSpriteSceneNode: many copies of one sprite, each placed by its own transform, drawn in
// one batch (additive or blended). The copies have no colour or alpha of their own: the node's
// colour, lightness and alpha apply to all.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/render/sprite.h"
#include "toolkit/math/transform.h"
#include "toolkit/scene/base_scene_node.h"

class TBatchSpriteItem {
  public:
    TTransform m_Transform;
    bool m_UseCenterAsAnchor = false;

    // A default transform at vPosition.
    TBatchSpriteItem(const TVec3& vPosition, bool vUseCenterAsAnchor);
    void Init(const TVec3& vPosition, float vRotation, bool vUseCenterAsAnchor);
    void Init(const TTransform& vTransform, bool vUseCenterAsAnchor);
    std::unique_ptr<TBatchSpriteItem> Clone() const;

    // Where the item puts the sprite (w by h pixels) in the node's space.
    TMatrix GetMatrix(int vWidth, int vHeight) const;
};

class TBatchSpriteSceneNode : public TBaseSceneNode {
  public:
    std::unique_ptr<TSprite> m_Sprite;
    std::vector<std::unique_ptr<TBatchSpriteItem>> m_BatchSpriteItems;
    bool m_IsAdditiveBlendOn = false;

    // vRAMOnly loads the sprite into memory without uploading it.
    TBatchSpriteSceneNode(std::string_view vFileName, bool vIsAdditiveBlendOn, bool vSmoothed,
                          bool vRAMOnly);
    TBatchSpriteSceneNode(const TBatchSpriteSceneNode& vOther, TCopyTag);
    std::unique_ptr<TBaseSceneNode> Clone() const override;

    // Appends the item and takes it over; returns it (null for a null item).
    TBatchSpriteItem* AddBatchSpriteItem(std::unique_ptr<TBatchSpriteItem> vItem);
    void DeleteSpriteItems();

    void UnloadImageFromVRAM() override;
    void LoadImageIntoVRAM() override;

  protected:
    void RenderContent(float vAlpha, float vLightness, bool vSmoothed, const TMatrix* vWorldMatrix,
                       bool vRenderToStencilBuffer) override;
};
