/*
 * Draws many copies of one sprite in one batch, each copy placed by its own transform.
 * TBatchSpriteItem turns its transform into a matrix that puts a sprite of a given size into the
 * node's space. TBatchSpriteSceneNode owns the sprite and the list of items. It loads the sprite
 * when it is built, copies both on Clone, and moves the sprite in and out of video memory on
 * request. RenderContent chains each item's matrix with the node's world matrix and the optional
 * extra matrix, and emits one blit per item between BeginBatchDrawing and EndBatchDrawing.
 */
#include "toolkit/text/batch_sprite_scene_node.h"

#include "base/rounding.h"
#include "platform/render/drawing.h"

namespace {

// Multiplies the channel by 255 and converts it through lumora::Trunc, so a channel of 1 gives
// 255.
uint8_t ColourByte(float vChannel) {
    return static_cast<uint8_t>(lumora::Trunc(static_cast<double>(vChannel) * 255.0));
}

}  // namespace

// --- TBatchSpriteItem ----------------------------------------------------------------------------

TBatchSpriteItem::TBatchSpriteItem(const TVec3& vPosition, bool vUseCenterAsAnchor)
    : m_Transform(vPosition), m_UseCenterAsAnchor(vUseCenterAsAnchor) {}

// Replaces the whole transform with a fresh one at vPosition, so scale, shear, pivot and anchor
// set earlier are dropped before the rotation is applied.
void TBatchSpriteItem::Init(const TVec3& vPosition, float vRotation, bool vUseCenterAsAnchor) {
    m_Transform = TTransform(vPosition);
    m_Transform.SetRotation(vRotation);
    m_UseCenterAsAnchor = vUseCenterAsAnchor;
}

// Takes the transform as a whole, keeping its scale, shear, pivot and anchor as given.
void TBatchSpriteItem::Init(const TTransform& vTransform, bool vUseCenterAsAnchor) {
    m_Transform = vTransform;
    m_UseCenterAsAnchor = vUseCenterAsAnchor;
}

// Used by the node's copy constructor, so each node owns separate items and editing one copy's
// items leaves the other alone.
std::unique_ptr<TBatchSpriteItem> TBatchSpriteItem::Clone() const {
    return std::make_unique<TBatchSpriteItem>(*this);
}

// Each step runs only when its value is not the identity, in this order: move the anchor point to
// the origin, scale, rotate before shear, shear, rotate, then move to pivot plus position.
// Example: with the centre as anchor, a 64 by 32 sprite and a zero pivot, the first move is (-32,
// -16, 0), so later rotations turn the sprite about its centre.
TMatrix TBatchSpriteItem::GetMatrix(int vWidth, int vHeight) const {
    const TTransform& t = m_Transform;
    TMatrix matrix;
    if (m_UseCenterAsAnchor) {
        // With the centre as anchor, m_Anchor is ignored, but the pivot is still subtracted here
        // and added back at the end.
        matrix.Translate(-static_cast<float>(vWidth) / 2 - t.m_Pivot.m_X,
                         -static_cast<float>(vHeight) / 2 - t.m_Pivot.m_Y, -t.m_Pivot.m_Z);
    } else if (!t.m_Anchor.Equals(0, 0, 0) || !t.m_Pivot.Equals(0, 0, 0)) {
        const TVec3 offset = t.m_Anchor.GetAdd(t.m_Pivot);
        matrix.Translate(-offset.m_X, -offset.m_Y, -offset.m_Z);
    }
    // Only x and y are scaled; the z scale is ignored.
    if (!t.m_Scale.Equals(1, 1, 1)) matrix.Scale(t.m_Scale.m_X, t.m_Scale.m_Y, 1);
    if (t.m_BeforeShearRotation != 0) matrix.Rotate(t.m_BeforeShearRotation);
    if (!t.m_Shear.Equals(0, 0, 0)) matrix.Shear(t.m_Shear);
    if (t.m_Rotation != 0) matrix.Rotate(t.m_Rotation);
    // Adding the pivot back after the rotations makes them turn about the pivot rather than the
    // anchor.
    if (!t.m_Pivot.Equals(0, 0, 0) || !t.m_Position.Equals(0, 0, 0))
        matrix.Translate(t.m_Pivot.GetAdd(t.m_Position));
    return matrix;
}

// --- TBatchSpriteSceneNode ---------------------------------------------------------------------

TBatchSpriteSceneNode::TBatchSpriteSceneNode(std::string_view vFileName, bool vIsAdditiveBlendOn,
                                             bool vSmoothed, bool vRAMOnly)
    : TBaseSceneNode(vSmoothed),
      m_Sprite(std::make_unique<TSprite>()),
      m_IsAdditiveBlendOn(vIsAdditiveBlendOn) {
    // Both branches fill the sprite made above, so m_Sprite is never null after construction.
    if (vRAMOnly) {
        LoadSpriteWithoutRefreshing(vFileName, {}, *m_Sprite);
    } else {
        LoadSpritePNGorJPGWithAlpha(vFileName, *m_Sprite);
    }
}

// A fresh, empty sprite is always made, and pixels are copied only when the source has some. Items
// are deep-cloned, so the copy shares nothing with vOther.
TBatchSpriteSceneNode::TBatchSpriteSceneNode(const TBatchSpriteSceneNode& vOther, TCopyTag)
    : TBaseSceneNode(vOther, TCopyTag{}),
      m_Sprite(std::make_unique<TSprite>()),
      m_IsAdditiveBlendOn(vOther.m_IsAdditiveBlendOn) {
    if (vOther.m_Sprite && vOther.m_Sprite->HasPixels()) CopySprite(*vOther.m_Sprite, *m_Sprite);
    for (const auto& item : vOther.m_BatchSpriteItems) m_BatchSpriteItems.push_back(item->Clone());
}

std::unique_ptr<TBaseSceneNode> TBatchSpriteSceneNode::Clone() const {
    auto copy = std::make_unique<TBatchSpriteSceneNode>(*this, TCopyTag{});
    // Children are copied after the node itself, through the base class helper.
    CloneChildrenInto(*copy);
    return copy;
}

// The returned pointer stays owned by the node. Later additions move only the unique_ptr holders,
// so it remains valid until DeleteSpriteItems or the node's destruction.
TBatchSpriteItem* TBatchSpriteSceneNode::AddBatchSpriteItem(
    std::unique_ptr<TBatchSpriteItem> vItem) {
    if (!vItem) return nullptr;
    m_BatchSpriteItems.push_back(std::move(vItem));
    return m_BatchSpriteItems.back().get();
}

void TBatchSpriteSceneNode::DeleteSpriteItems() {
    m_BatchSpriteItems.clear();
}

void TBatchSpriteSceneNode::UnloadImageFromVRAM() {
    // Only a sprite that holds pixels is disposed; the base class then handles its own part.
    if (m_Sprite && m_Sprite->HasPixels()) DisposeSpriteDetailed(*m_Sprite, false, true);
    TBaseSceneNode::UnloadImageFromVRAM();
}

void TBatchSpriteSceneNode::LoadImageIntoVRAM() {
    if (m_Sprite && m_Sprite->HasPixels()) RefreshSpriteData(*m_Sprite);
    TBaseSceneNode::LoadImageIntoVRAM();
}

// BeginBatchDrawing and EndBatchDrawing run even when nothing is drawn (zero alpha or no pixels),
// so every begin is matched by an end. The smoothing and stencil flags are ignored here.
void TBatchSpriteSceneNode::RenderContent(float vAlpha, float vLightness, bool /*vSmoothed*/,
                                          const TMatrix* vWorldMatrix,
                                          bool /*vRenderToStencilBuffer*/) {
    if (!m_Sprite) return;
    TSprite& sprite = *m_Sprite;
    BeginBatchDrawing(sprite, m_IsAdditiveBlendOn);
    if (vAlpha != 0 && sprite.HasPixels()) {
        // The colour is taken once from the node's transform and used for every item.
        const uint8_t red = ColourByte(m_Transform.m_Red);
        const uint8_t green = ColourByte(m_Transform.m_Green);
        const uint8_t blue = ColourByte(m_Transform.m_Blue);
        for (const auto& item : m_BatchSpriteItems) {
            TMatrix matrix = item->GetMatrix(sprite.Width, sprite.Height);
            // The item matrix comes first, so the item places the sprite in node space before the
            // node's world matrix and the caller's extra matrix apply.
            matrix.Multiply(m_WorldMatrix);
            if (vWorldMatrix) matrix.Multiply(*vWorldMatrix);
            AddBatchedBlit(red, green, blue, vLightness, vAlpha, 1024, 768,
                           TRenderMatrix(matrix.m_Matrix), sprite.Width, sprite.Height);
        }
    }
    EndBatchDrawing();
}
