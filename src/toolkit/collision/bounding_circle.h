#pragma once
// A circle in local coordinates. Record: name (256), radius, centre x, y, z (4-byte floats),
// tint (3).

#include "toolkit/collision/bounding_volume.h"

class TBoundingCircle : public TBoundingVolume {
  public:
    TVec3 m_Center;
    float m_Radius = 0;

    TBoundingCircle(const TVec3& vCenter, float vRadius, std::string vName);
    TBoundingCircle(float vX, float vY, float vZ, float vRadius, std::string vName);

    TBoundingCircle(const TBoundingCircle&) = default;

    using TBoundingVolume::Intersect;
    bool Intersect(const TBoundingVolume& vBoundingVolume) const override;
    bool Intersect(float vX, float vY, float vZ) const override;
    TBoundingVolumeType GetType() const override { return tBoundingCircleType; }
    void Render() const override;
    std::unique_ptr<TBoundingVolume> Clone() const override;
    void Encode(lumora::TByteWriter& vWriter) const override;
    bool Decode(lumora::TByteReader& vReader, bool doDecode) override;

    // Length of world(r, 0, 0) - world(0, 0, 0): the radius follows the x scale.
    float GetWorldCoordRadius() const;
    TVec3 GetWorldCenter() const { return m_WorldMatrix.GetTransform(m_Center); }

    static constexpr size_t RECORD_SIZE = 256 + 4 + 12 + 3;
};
