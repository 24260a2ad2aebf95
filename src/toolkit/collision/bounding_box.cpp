/*
 * Tests, draws and stores an axis-aligned box held in local coordinates and reached from world
 * space through the matrices that Update stored. Shape-to-shape tests dispatch on the other
 * volume's type to the pairwise functions of shape_tests.h. Point tests map the point back through
 * the inverse matrix and compare x and y with the edges. Render maps the four local corners
 * forward through the world matrix.
 */
#include "toolkit/collision/bounding_box.h"

#include "toolkit/collision/bounding_circle.h"
#include "toolkit/collision/bounding_polygon.h"
#include "toolkit/collision/shape_tests.h"
#include "toolkit/core/byte_stream.h"

TBoundingBox::TBoundingBox(const TVec3& vMin, const TVec3& vMax, std::string vName)
    : TBoundingVolume(std::move(vName)), m_Min(vMin), m_Max(vMax) {}

bool TBoundingBox::Intersect(const TBoundingVolume& vBoundingVolume) const {
    // Both shapes need matrices from Update; a shape that never had them is never hit.
    if (!HasMatrices() || !vBoundingVolume.HasMatrices()) return false;
    switch (vBoundingVolume.GetType()) {
        case tBoundingCircleType:
            return BoxCircleIntersect(*this, static_cast<const TBoundingCircle&>(vBoundingVolume));
        case tBoundingBoxType:
            return BoxBoxIntersect(*this, static_cast<const TBoundingBox&>(vBoundingVolume));
        case tBoundingPolygonType:
            return PolygonBoxIntersect(static_cast<const TBoundingPolygon&>(vBoundingVolume),
                                       *this);
        default:
            return false;
    }
}

bool TBoundingBox::ContainsLocal(float vX, float vY) const {
    // Edges count as inside and z plays no part: with min (0, 0) and max (10, 5), the point (10,
    // 5) is inside and (10.1, 2) is not.
    return m_Min.m_X <= vX && vX <= m_Max.m_X && m_Min.m_Y <= vY && vY <= m_Max.m_Y;
}

bool TBoundingBox::Intersect(float vX, float vY, float vZ) const {
    if (!HasMatrices()) return false;
    const TVec3 local = m_WorldInvertMatrix.Transform(vX, vY, vZ);
    return ContainsLocal(local.m_X, local.m_Y);
}

std::array<TVec3, 4> TBoundingBox::GetCorners() const {
    return {TVec3(m_Min.m_X, m_Min.m_Y, 0), TVec3(m_Max.m_X, m_Min.m_Y, 0),
            TVec3(m_Max.m_X, m_Max.m_Y, 0), TVec3(m_Min.m_X, m_Max.m_Y, 0)};
}

void TBoundingBox::Render() const {
    if (!HasMatrices()) return;
    auto corners = GetCorners();
    for (auto& corner : corners) m_WorldMatrix.Transform(corner);
    // The modulo closes the outline: at i = 3 the last corner joins corner 0.
    for (size_t i = 0; i < corners.size(); ++i) DrawLine(corners[i], corners[(i + 1) % 4]);
}

std::unique_ptr<TBoundingVolume> TBoundingBox::Clone() const {
    return std::make_unique<TBoundingBox>(*this);
}

void TBoundingBox::Encode(lumora::TByteWriter& vWriter) const {
    vWriter.WriteName(m_Name);
    m_Min.Encode(vWriter);
    m_Max.Encode(vWriter);
    EncodeTint(vWriter);
}

bool TBoundingBox::Decode(lumora::TByteReader& vReader, bool doDecode) {
    // The whole record size is checked before any read, so the reads below need no checks of their
    // own.
    if (vReader.Remaining() < RECORD_SIZE) return false;
    vReader.ReadName(m_Name);
    m_Min.Decode(vReader, doDecode);
    m_Max.Decode(vReader, doDecode);
    return DecodeTint(vReader);
}
