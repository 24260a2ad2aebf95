#pragma once
// A pixel-exact shape: a point hits where the node's current frame is opaque enough. It never
// reports a hit with another shape. Record: tint (3) only, so a stored one cannot name its
// node and is dropped when read back.

#include "toolkit/collision/bounding_volume.h"
#include "toolkit/core/weak_ref.h"

class TSceneNode;

class TPixelPerfectCollision : public TBoundingVolume {
  public:
    float m_AlphaThreshHold = 0.5f;    // 0..1
    TWeakRef<TSceneNode> m_SceneNode;  // whose current frame is tested; not owned

    TPixelPerfectCollision(TSceneNode* vSceneNode, float vAlphaThreshHold, std::string vName);
    TPixelPerfectCollision(const TPixelPerfectCollision&) = default;

    using TBoundingVolume::Intersect;
    bool Intersect(const TBoundingVolume&) const override { return false; }
    bool Intersect(float vX, float vY, float vZ) const override;
    TBoundingVolumeType GetType() const override { return tPixelPerfectCollisionType; }
    void Render() const override {}
    std::unique_ptr<TBoundingVolume> Clone() const override;
    void Encode(lumora::TByteWriter& vWriter) const override { EncodeTint(vWriter); }
    bool Decode(lumora::TByteReader& vReader, bool) override { return DecodeTint(vReader); }
};
