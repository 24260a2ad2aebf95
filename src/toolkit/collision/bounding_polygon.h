#pragma once
// A closed outline in local coordinates; the last vertex connects back to the first.
// Record: name (256), tint (3), vertex count (4-byte signed), then x, y, z per vertex.

#include <vector>

#include "toolkit/collision/bounding_volume.h"

class TBoundingPolygon : public TBoundingVolume {
  public:
    std::vector<TVec3> m_Vertex;

    explicit TBoundingPolygon(std::string vName);
    TBoundingPolygon(const TVec3& vPoint1, const TVec3& vPoint2, const TVec3& vPoint3,
                     std::string vName);
    void AddVertex(const TVec3& vVertex) { m_Vertex.push_back(vVertex); }
    void AddVertex(float vX, float vY, float vZ) { m_Vertex.emplace_back(vX, vY, vZ); }

    TBoundingPolygon(const TBoundingPolygon&) = default;

    using TBoundingVolume::Intersect;
    bool Intersect(const TBoundingVolume& vBoundingVolume) const override;
    bool Intersect(float vX, float vY, float vZ) const override;
    TBoundingVolumeType GetType() const override { return tBoundingPolygonType; }
    void Render() const override;
    std::unique_ptr<TBoundingVolume> Clone() const override;
    void Encode(lumora::TByteWriter& vWriter) const override;
    bool Decode(lumora::TByteReader& vReader, bool doDecode) override;

    // A point on a vertex or an edge is inside; otherwise the winding of the normalised
    // vectors to the vertices decides (a sum of about 360 degrees).
    bool ContainsLocal(const TVec3& vPoint) const;
};
