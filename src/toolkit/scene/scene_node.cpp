/*
 * A scene node keeps named visuals in a string hash and sends drawing, animation and collision to
 * whichever one m_CurrentVisualName picks. Every constructor ends in the one that takes a ready
 * TVisual, which stores the name and then adds the visual. The name is kept even when that add
 * fails, so the node then has no current visual and the forwarding methods do nothing or return
 * null or zero. Image upload, unload and teardown reach every visual, while update, render and
 * bounding work touch only the current one.
 */
#include "toolkit/scene/scene_node.h"

#include "platform/render/drawing.h"
#include "base/rounding.h"

TSceneNode::TSceneNode() : TSceneNode("Default") {}

TSceneNode::TSceneNode(std::string_view vVisualName, bool vSmoothed)
    : TSceneNode(vVisualName, std::make_unique<TVisual>(), vSmoothed) {}

TSceneNode::TSceneNode(std::string_view vVisualName, std::unique_ptr<TFrameSprite> vSprite,
                       int vFrameDuration, bool vSmoothed)
    : TSceneNode(vVisualName,
                 std::make_unique<TVisual>(std::move(vSprite), vFrameDuration, true, true),
                 vSmoothed) {}

TSceneNode::TSceneNode(std::string_view vVisualName, std::unique_ptr<TVisual> vVisual,
                       bool vSmoothed)
    : TBaseSceneNode(vSmoothed), m_CurrentVisualName(vVisualName) {
    AddVisual(vVisualName, std::move(vVisual));
}

TSceneNode::TSceneNode(std::string_view vVisualName, std::string_view vFileName, bool vSmoothed,
                       bool vRAMOnly)
    : TSceneNode(vVisualName,
                 vFileName.empty() ? std::make_unique<TVisual>()
                                   : std::make_unique<TVisual>(vFileName, vRAMOnly),
                 vSmoothed) {}

TSceneNode::TSceneNode(std::string_view vVisualName, TSprite* vSprite, bool vSmoothed)
    : TSceneNode(vVisualName, std::make_unique<TVisual>(vSprite), vSmoothed) {}

TSceneNode::TSceneNode(const TSceneNode& vOther, TCopyTag)
    : TBaseSceneNode(vOther, TCopyTag{}), m_CurrentVisualName(vOther.m_CurrentVisualName) {
    // Null entries in the source are skipped, and the current name is copied as it is, even if it
    // names no visual.
    vOther.m_Visuals.forEach([&](const std::string& name, const std::unique_ptr<TVisual>& visual) {
        if (visual) m_Visuals.setValue(name, visual->Clone());
    });
}

std::unique_ptr<TBaseSceneNode> TSceneNode::Clone() const {
    // The copy constructor copies only this node's own state, and CloneChildrenInto then attaches
    // copies of the children to it.
    auto copy = std::make_unique<TSceneNode>(*this, TCopyTag{});
    CloneChildrenInto(*copy);
    return copy;
}

void TSceneNode::PrepDestroy() {
    // Each visual runs its end-frame listeners before the base class's PrepDestroy runs.
    m_Visuals.forEach([](const std::string&, std::unique_ptr<TVisual>& visual) {
        if (visual) visual->PrepDestroy();
    });
    TBaseSceneNode::PrepDestroy();
}

bool TSceneNode::AddVisual(std::string_view vVisualName, std::unique_ptr<TVisual>&& vVisual) {
    // A taken name is refused rather than replaced, so the first visual added under a name stays.
    if (!vVisual || m_Visuals.containsKey(vVisualName)) return false;
    m_Visuals.setValue(vVisualName, std::move(vVisual));
    return true;
}

bool TSceneNode::AddVisual(std::string_view vVisualName, std::string_view vFileName) {
    // The name is checked before the visual is built, so a taken name never causes the file to be
    // loaded.
    if (m_Visuals.containsKey(vVisualName)) return false;
    return AddVisual(vVisualName, std::make_unique<TVisual>(vFileName, true));
}

TVisual* TSceneNode::GetVisual(std::string_view vVisualName) {
    // This returns null whenever the current name is empty, whatever vVisualName is.
    if (m_CurrentVisualName.empty() || m_Visuals.getCount() == 0) return nullptr;
    auto* visual = m_Visuals.getValue(vVisualName);
    return visual ? visual->get() : nullptr;
}

TVisual* TSceneNode::GetCurrentVisual() {
    return GetVisual(m_CurrentVisualName);
}

const TVisual* TSceneNode::GetCurrentVisual() const {
    return const_cast<TSceneNode*>(this)->GetCurrentVisual();
}

void TSceneNode::SetCurrentVisualName(std::string_view vVisualName) {
    if (!m_Visuals.containsKey(vVisualName)) return;
    m_CurrentVisualName = vVisualName;
    // The new visual's shapes are refitted with the stored world matrix, so a hit test made before
    // the next update already uses them.
    UpdateBoundingVolumes(m_WorldMatrix, GetWorldInvertMatrix());
}

int TSceneNode::GetCurrentVisualWidth() const {
    const TVisual* visual = GetCurrentVisual();
    return visual ? visual->GetCurrentFrameWidth() : 0;
}

int TSceneNode::GetCurrentVisualHeight() const {
    const TVisual* visual = GetCurrentVisual();
    return visual ? visual->GetCurrentFrameHeight() : 0;
}

void TSceneNode::SetAnchorToImageCenter() {
    // The anchor is half the current frame's size: a 33 by 20 frame gives (16.5, 10, 0), and with
    // no frame the anchor becomes the origin.
    m_Transform.m_Anchor = TVec3(static_cast<float>(GetCurrentVisualWidth()) / 2,
                                 static_cast<float>(GetCurrentVisualHeight()) / 2, 0);
}

// Collision shapes belong to the current visual, so these forwarding methods change only the shown
// visual's shapes, and switching visuals switches the whole shape set.
void TSceneNode::AddFrameBoundingFrame(int vHierarchyIndex) {
    if (TVisual* visual = GetCurrentVisual()) visual->AddFrameBoundingBox(vHierarchyIndex);
}

TBoundingHierarchyList* TSceneNode::GetBoundingHierarchies() {
    TVisual* visual = GetCurrentVisual();
    return visual ? &visual->m_BoundingHierarchies : nullptr;
}

void TSceneNode::AddBoundingVolume(std::unique_ptr<TBoundingVolume> vBoundingVolume,
                                   int vHierarchyIndex) {
    if (TVisual* visual = GetCurrentVisual())
        visual->AddBoundingVolume(std::move(vBoundingVolume), vHierarchyIndex);
}

void TSceneNode::AddBoundingHierarchy(std::unique_ptr<TBoundingHierarchy> vBoundingHierarchy,
                                      int vHierarchyIndex) {
    if (TVisual* visual = GetCurrentVisual())
        visual->AddBoundingHierarchy(std::move(vBoundingHierarchy), vHierarchyIndex);
}

void TSceneNode::UpdateBoundingVolumes(const TMatrix& vWorldMatrix,
                                       const TMatrix& vWorldInvertMatrix) {
    if (TVisual* visual = GetCurrentVisual())
        visual->UpdateBoundingVolumes(vWorldMatrix, vWorldInvertMatrix);
}

void TSceneNode::RenderBoundingVolumes() const {
    if (const TVisual* visual = GetCurrentVisual()) visual->RenderBoundingVolumes();
}

void TSceneNode::Update(TMatrixStack& vMatrixStack, float vElaspedTime) {
    TBaseSceneNode::Update(vMatrixStack, vElaspedTime);
    // Hidden nodes still get the base update, but their current visual does not advance, so its
    // animation resumes from the same frame once shown. Visuals that are not current never
    // advance.
    if (!m_Transform.m_Visible) return;
    if (TVisual* visual = GetCurrentVisual()) visual->Update(vElaspedTime);
}

void TSceneNode::UnloadImageFromVRAM() {
    // Every visual is unloaded or reloaded, not only the current one, so switching visuals later
    // never reaches an image left in the other state.
    m_Visuals.forEach([](const std::string&, std::unique_ptr<TVisual>& visual) {
        if (visual) visual->UnloadImageFromVRAM();
    });
    TBaseSceneNode::UnloadImageFromVRAM();
}

void TSceneNode::LoadImageIntoVRAM() {
    m_Visuals.forEach([](const std::string&, std::unique_ptr<TVisual>& visual) {
        if (visual) visual->LoadImageIntoVRAM();
    });
    TBaseSceneNode::LoadImageIntoVRAM();
}

namespace {
uint8_t ColourByte(float vChannel) {
    // A 0..1 channel is scaled to a byte and truncated: 0.5 gives 127.5 and then 127, and 1.0
    // gives 255.
    return static_cast<uint8_t>(lumora::Trunc(static_cast<double>(vChannel) * 255.0));
}
}  // namespace

void TSceneNode::RenderContent(float vAlpha, float vLightness, bool vSmoothed,
                               const TMatrix* vWorldMatrix, bool vRenderToStencilBuffer) {
    const TVisual* visual = GetCurrentVisual();
    // Nothing is drawn without a frame sprite, at an alpha of exactly zero, or when the current
    // frame is null, such as a borrowed sprite that is gone or an index out of range.
    if (!visual || !visual->m_FrameSprite || vAlpha == 0) return;
    TSprite* frame = visual->GetCurrentFrame();
    if (!frame) return;
    // A passed matrix is combined with the node's world matrix through GetMultiply; without one
    // the node's own world matrix is used.
    const TMatrix matrix = vWorldMatrix ? m_WorldMatrix.GetMultiply(*vWorldMatrix) : m_WorldMatrix;
    const TRenderMatrix elements(matrix.m_Matrix);
    const uint8_t red = ColourByte(m_Transform.m_Red);
    const uint8_t green = ColourByte(m_Transform.m_Green);
    const uint8_t blue = ColourByte(m_Transform.m_Blue);
    if (vRenderToStencilBuffer) {
        // The stencil pass takes no texture coordinates, so the transform's UV corners affect only
        // the normal pass.
        RenderSpriteToStencil(red, green, blue, vLightness, vAlpha, vSmoothed, 1024, 768, elements,
                              *frame);
        return;
    }
    const TTransform& t = m_Transform;
    // The UV corners go clockwise: top-left, top-right, bottom-right, then bottom-left.
    RenderSprite(red, green, blue, vLightness, vAlpha, vSmoothed, 1024, 768, elements, *frame,
                 t.m_TopLeftUV.m_X, t.m_TopLeftUV.m_Y, t.m_TopRightUV.m_X, t.m_TopRightUV.m_Y,
                 t.m_BottomRightUV.m_X, t.m_BottomRightUV.m_Y, t.m_BottomLeftUV.m_X,
                 t.m_BottomLeftUV.m_Y, false);
}
