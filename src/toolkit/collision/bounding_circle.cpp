/*
 * Tests, draws and stores a circle held in local coordinates. Shape tests dispatch on the other
 * volume's type to the pairwise functions of shape_tests.h, passing the box or polygon first where
 * that function takes it first. A point test maps the point into local space with the stored
 * inverse matrix, so a scaled owner needs no scaling of the radius. Render approximates the
 * outline by straight segments mapped through the world matrix, and Encode and Decode share one
 * field order: name, radius, centre, tint.
 */
#include "toolkit/collision/bounding_circle.h"

#include <numbers>

#include "base/rounding.h"
#include "toolkit/collision/bounding_box.h"
#include "toolkit/collision/bounding_polygon.h"
#include "toolkit/collision/shape_tests.h"
#include "toolkit/core/byte_stream.h"

TBoundingCircle::TBoundingCircle(const TVec3& vCenter, float vRadius, std::string vName)
    : TBoundingVolume(std::move(vName)), m_Center(vCenter), m_Radius(vRadius) {}

TBoundingCircle::TBoundingCircle(float vX, float vY, float vZ, float vRadius, std::string vName)
    : TBoundingCircle(TVec3(vX, vY, vZ), vRadius, std::move(vName)) {}

bool TBoundingCircle::Intersect(const TBoundingVolume& vBoundingVolume) const {
    if (!HasMatrices() || !vBoundingVolume.HasMatrices()) return false;
    switch (vBoundingVolume.GetType()) {
        case tBoundingCircleType:
            return CircleCircleIntersect(*this,
                                         static_cast<const TBoundingCircle&>(vBoundingVolume));
        case tBoundingBoxType:
            return BoxCircleIntersect(static_cast<const TBoundingBox&>(vBoundingVolume), *this);
        case tBoundingPolygonType:
            return PolygonCircleIntersect(static_cast<const TBoundingPolygon&>(vBoundingVolume),
                                          *this);
        default:
            return false;
    }
}

bool TBoundingCircle::Intersect(float vX, float vY, float vZ) const {
    if (!HasMatrices()) return false;
    const TVec3 local = m_WorldInvertMatrix.Transform(vX, vY, vZ);
    // Both the distance and the radius are in local units.
    return local.GetDistance(m_Center) <= m_Radius;
}

float TBoundingCircle::GetWorldCoordRadius() const {
    return m_WorldMatrix.Transform(m_Radius, 0, 0)
        .Sub(m_WorldMatrix.Transform(0, 0, 0))
        .GetLength();
}

void TBoundingCircle::Render() const {
    if (!HasMatrices()) return;
    // About one segment per 20 local units of circumference, truncated: radius 100 gives 628.3 /
    // 20, so 31 segments; radius 20 gives 6, which the next line raises to 30.
    auto segments = lumora::Trunc(double{m_Radius} * 2 * std::numbers::pi / 20);
    if (segments < 10) segments *= 5;
    // A radius under about 3.2 truncates to 0 segments, and a negative one to fewer, so nothing is
    // drawn.
    if (segments <= 0) return;
    const auto step = static_cast<float>(360.0 / static_cast<double>(segments));
    // The walk starts on the positive-x side of the centre and turns by step each pass, so after
    // all segments it is back at the start.
    TVec3 point(m_Center.m_X + m_Radius, m_Center.m_Y, m_Center.m_Z);
    for (int64_t i = 0; i < segments; ++i) {
        TVec3 next = point;
        next.RotateAboutPoint(step, m_Center);
        DrawLine(m_WorldMatrix.GetTransform(point), m_WorldMatrix.GetTransform(next));
        point = next;
    }
}

std::unique_ptr<TBoundingVolume> TBoundingCircle::Clone() const {
    return std::make_unique<TBoundingCircle>(*this);
}

void TBoundingCircle::Encode(lumora::TByteWriter& vWriter) const {
    vWriter.WriteName(m_Name);
    vWriter.WriteF32(m_Radius);
    m_Center.Encode(vWriter);
    EncodeTint(vWriter);
}

bool TBoundingCircle::Decode(lumora::TByteReader& vReader, bool doDecode) {
    // The whole record size is checked first, so the individual reads need no checks.
    if (vReader.Remaining() < RECORD_SIZE) return false;
    vReader.ReadName(m_Name);
    vReader.ReadF32(m_Radius);
    m_Center.Decode(vReader, doDecode);
    return DecodeTint(vReader);
}
