#pragma once
// A scene node with named looks (visuals). The current visual is the one shown, advanced and
// used for collision; the node's own collision list is not used.

#include <memory>
#include <string>
#include <string_view>

#include "toolkit/collections/string_hash.h"
#include "toolkit/scene/base_scene_node.h"
#include "toolkit/scene/visual.h"

class TSceneNode : public TBaseSceneNode {
  public:
    tStringHash<std::unique_ptr<TVisual>> m_Visuals{true, 10};
    std::string m_CurrentVisualName;

    // One empty visual named "Default".
    TSceneNode();
    // One empty visual under that name.
    explicit TSceneNode(std::string_view vVisualName, bool vSmoothed = false);
    // A frame sprite played in a loop.
    TSceneNode(std::string_view vVisualName, std::unique_ptr<TFrameSprite> vSprite,
               int vFrameDuration, bool vSmoothed);
    TSceneNode(std::string_view vVisualName, std::unique_ptr<TVisual> vVisual, bool vSmoothed);
    // A one-frame visual loaded from a file (an empty visual for an empty name).
    TSceneNode(std::string_view vVisualName, std::string_view vFileName, bool vSmoothed,
               bool vRAMOnly);
    // A borrowed sprite.
    TSceneNode(std::string_view vVisualName, TSprite* vSprite, bool vSmoothed);
    TSceneNode(const TSceneNode& vOther, TCopyTag);

    std::unique_ptr<TBaseSceneNode> Clone() const override;
    void PrepDestroy() override;

    // False, leaving vVisual with the caller, when the name exists.
    bool AddVisual(std::string_view vVisualName, std::unique_ptr<TVisual>&& vVisual);
    // A one-frame visual loaded into memory only.
    bool AddVisual(std::string_view vVisualName, std::string_view vFileName);
    TVisual* GetVisual(std::string_view vVisualName);
    TVisual* GetCurrentVisual();
    const TVisual* GetCurrentVisual() const;
    // Unknown names are ignored; collision follows the new look at once.
    void SetCurrentVisualName(std::string_view vVisualName);
    int GetCurrentVisualWidth() const;
    int GetCurrentVisualHeight() const;
    void SetAnchorToImageCenter();
    void AddFrameBoundingFrame(int vHierarchyIndex = 0);

    TBoundingHierarchyList* GetBoundingHierarchies() override;
    void AddBoundingVolume(std::unique_ptr<TBoundingVolume> vBoundingVolume,
                           int vHierarchyIndex = 0) override;
    void AddBoundingHierarchy(std::unique_ptr<TBoundingHierarchy> vBoundingHierarchy,
                              int vHierarchyIndex = -1) override;
    void UpdateBoundingVolumes(const TMatrix& vWorldMatrix,
                               const TMatrix& vWorldInvertMatrix) override;
    void RenderBoundingVolumes() const override;

    void Update(TMatrixStack& vMatrixStack, float vElaspedTime) override;
    void UnloadImageFromVRAM() override;
    void LoadImageIntoVRAM() override;

  protected:
    void RenderContent(float vAlpha, float vLightness, bool vSmoothed, const TMatrix* vWorldMatrix,
                       bool vRenderToStencilBuffer) override;
    bool WantsBoundingVolumeOutlines() const override { return m_Visuals.getCount() > 0; }
};
