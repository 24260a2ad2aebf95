/*
 * Tests a point against the opacity of the linked scene node's current frame, and clones keep the
 * same weak link to that node.
 */
#include "toolkit/collision/pixel_perfect_collision.h"

#include "base/rounding.h"
#include "toolkit/scene/scene_node.h"

TPixelPerfectCollision::TPixelPerfectCollision(TSceneNode* vSceneNode, float vAlphaThreshHold,
                                               std::string vName)
    : TBoundingVolume(std::move(vName)),
      m_AlphaThreshHold(vAlphaThreshHold),
      m_SceneNode(vSceneNode) {}

bool TPixelPerfectCollision::Intersect(float vX, float vY, float vZ) const {
    // Misses when the matrices are not set, the node is gone, or it has no visual or no current
    // frame.
    if (!HasMatrices()) return false;
    TSceneNode* node = m_SceneNode.Get();
    if (!node) return false;
    const TVisual* visual = node->GetCurrentVisual();
    const TSprite* frame = visual ? visual->GetCurrentFrame() : nullptr;
    if (!frame) return false;
    // The world-inverse matrix brings the point into the frame's pixel space, with its origin at
    // the frame's top-left corner.
    const TVec3 local = m_WorldInvertMatrix.Transform(vX, vY, vZ);
    // Written as a negated test so that NaN coordinates are rejected as well.
    if (!(local.m_X >= 0 && local.m_Y >= 0)) return false;
    if (local.m_X > frame->Width || local.m_Y > frame->Height)
        return false;  // also keeps Round in range
    const int64_t x = lumora::Round(local.m_X), y = lumora::Round(local.m_Y);
    // Rounding can reach the edge. Example: local x 99.6 on a frame 100 wide rounds to 100, which
    // is outside.
    if (x >= frame->Width || y >= frame->Height) return false;
    // Alpha is stored row by row, one byte per pixel. The check against its size covers a buffer
    // shorter than Width by Height.
    const auto index = static_cast<size_t>(y * frame->Width + x);
    if (index >= frame->AlphaData.size()) return false;
    // Example: with a threshold of 0.5, an alpha of 128 hits (0.502) and 127 misses (0.498).
    return frame->AlphaData[index] / 255.0 >= m_AlphaThreshHold;
}

std::unique_ptr<TBoundingVolume> TPixelPerfectCollision::Clone() const {
    return std::make_unique<TPixelPerfectCollision>(*this);
}
