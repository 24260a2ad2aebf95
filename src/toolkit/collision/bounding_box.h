#pragma once
// An axis-aligned box in local coordinates (edges included, z ignored). Record: name (256),
// min x, y, z, max x, y, z (4-byte floats), tint (3).

#include <array>

#include "toolkit/collision/bounding_volume.h"

class TBoundingBox : public TBoundingVolume {
  public:
    TVec3 m_Min;
    TVec3 m_Max;

    TBoundingBox(const TVec3& vMin, const TVec3& vMax, std::string vName);

    TBoundingBox(const TBoundingBox&) = default;

    using TBoundingVolume::Intersect;
    bool Intersect(const TBoundingVolume& vBoundingVolume) const override;
    bool Intersect(float vX, float vY, float vZ) const override;
    TBoundingVolumeType GetType() const override { return tBoundingBoxType; }
    void Render() const override;
    std::unique_ptr<TBoundingVolume> Clone() const override;
    void Encode(lumora::TByteWriter& vWriter) const override;
    bool Decode(lumora::TByteReader& vReader, bool doDecode) override;

    bool ContainsLocal(float vX, float vY) const;
    // Local corners: top-left, top-right, bottom-right, bottom-left.
    std::array<TVec3, 4> GetCorners() const;

    static constexpr size_t RECORD_SIZE = 256 + 24 + 3;
};
