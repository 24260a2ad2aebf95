/*
 * Tests, draws and stores a closed outline of any number of vertices held in local coordinates.
 * Shape tests dispatch on the other volume's type to the functions of shape_tests.h. A point test
 * maps the point into local space and calls ContainsLocal, which accepts points on a vertex or an
 * edge and otherwise sums signed winding angles. Decode validates the record's header and size on
 * a copy of the reader before it changes anything.
 */
#include "toolkit/collision/bounding_polygon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/collision/bounding_box.h"
#include "toolkit/collision/bounding_circle.h"
#include "toolkit/collision/geometry.h"
#include "toolkit/collision/shape_tests.h"
#include "toolkit/core/byte_stream.h"

TBoundingPolygon::TBoundingPolygon(std::string vName) : TBoundingVolume(std::move(vName)) {}

TBoundingPolygon::TBoundingPolygon(const TVec3& vPoint1, const TVec3& vPoint2, const TVec3& vPoint3,
                                   std::string vName)
    : TBoundingVolume(std::move(vName)), m_Vertex{vPoint1, vPoint2, vPoint3} {}

bool TBoundingPolygon::Intersect(const TBoundingVolume& vBoundingVolume) const {
    if (!HasMatrices() || !vBoundingVolume.HasMatrices()) return false;
    switch (vBoundingVolume.GetType()) {
        case tBoundingCircleType:
            return PolygonCircleIntersect(*this,
                                          static_cast<const TBoundingCircle&>(vBoundingVolume));
        case tBoundingBoxType:
            return PolygonBoxIntersect(*this, static_cast<const TBoundingBox&>(vBoundingVolume));
        case tBoundingPolygonType:
            return PolygonPolygonIntersect(*this,
                                           static_cast<const TBoundingPolygon&>(vBoundingVolume));
        default:
            return false;
    }
}

bool TBoundingPolygon::Intersect(float vX, float vY, float vZ) const {
    if (!HasMatrices()) return false;
    return ContainsLocal(m_WorldInvertMatrix.Transform(vX, vY, vZ));
}

namespace {
// Signed angle in degrees between two consecutive vectors of the winding test; 0 for pairs
// that are equal or whose cross product has no z.
double WindingStep(const TVec3& from, const TVec3& to) {
    if (from.Equals(to)) return 0;
    const float crossZ = from.GetCross(to).m_Z;
    if (crossZ == 0) return 0;
    // Rounding can push the dot of two unit vectors just past 1; acos would give NaN.
    const double dot = std::clamp(double{from.GetDot(to)}, -1.0, 1.0);
    // acos gives the unsigned angle from 0 to 180 degrees; the sign of the cross product's z gives
    // the direction of the turn.
    const double angle = std::acos(dot) * 180.0 / std::numbers::pi;
    return crossZ > 0 ? angle : -angle;
}
}  // namespace

bool TBoundingPolygon::ContainsLocal(const TVec3& vPoint) const {
    const size_t count = m_Vertex.size();
    // With no vertices there is no area, so the result is false.
    if (count == 0) return false;
    for (const auto& vertex : m_Vertex)
        if (vertex.Equals(vPoint)) return true;
    for (size_t i = 0; i < count; ++i) {
        const TVec3& a = m_Vertex[i];
        const TVec3& b = m_Vertex[(i + 1) % count];
        // Only x and y count, and only an exact zero distance, so a point a rounding error off the
        // edge is left to the winding test.
        if (PointToSegmentDistance(vPoint.m_X, vPoint.m_Y, a.m_X, a.m_Y, b.m_X, b.m_Y) == 0)
            return true;
    }
    std::vector<TVec3> directions;
    directions.reserve(count);
    // Unit vectors, so the dot product of each pair is the cosine of their angle.
    for (const auto& vertex : m_Vertex) directions.push_back(vertex.GetSub(vPoint).Normalize());
    double sum = 0;
    // Sum of signed turns between neighbours: for the square (0,0), (2,0), (2,2), (0,2) and the
    // point (1,1) each step is +90, giving 360, so the point is inside; for (3,1) the turns cancel
    // to about 0.
    for (size_t i = 0; i < count; ++i)
        sum += WindingStep(directions[i], directions[(i + 1) % count]);
    const double magnitude = std::fabs(sum);
    // The absolute value accepts either winding direction, and any magnitude from 299.99 to 360.01
    // counts as inside.
    return magnitude == 360.0 || (magnitude > 299.99 && magnitude < 360.01);
}

void TBoundingPolygon::Render() const {
    if (!HasMatrices()) return;
    const size_t count = m_Vertex.size();
    // The modulo joins the last vertex back to the first; a single vertex draws a zero-length line
    // to itself.
    for (size_t i = 0; i < count; ++i)
        DrawLine(m_WorldMatrix.GetTransform(m_Vertex[i]),
                 m_WorldMatrix.GetTransform(m_Vertex[(i + 1) % count]));
}

std::unique_ptr<TBoundingVolume> TBoundingPolygon::Clone() const {
    return std::make_unique<TBoundingPolygon>(*this);
}

void TBoundingPolygon::Encode(lumora::TByteWriter& vWriter) const {
    vWriter.WriteName(m_Name);
    EncodeTint(vWriter);
    vWriter.WriteI32(static_cast<int32_t>(m_Vertex.size()));
    for (const auto& vertex : m_Vertex) vertex.Encode(vWriter);
}

bool TBoundingPolygon::Decode(lumora::TByteReader& vReader, bool doDecode) {
    // Probing a copy of the reader means a refused record leaves both the shape and the real
    // reader untouched.
    lumora::TByteReader probe = vReader;
    std::string name;
    int32_t count = 0;
    if (!probe.ReadName(name) || !probe.Skip(3) || !probe.ReadI32(count)) return false;
    // Each vertex takes 12 bytes, so with 30 bytes left after the count at most 2 vertices fit; a
    // larger or negative count is refused.
    if (count < 0 || static_cast<size_t>(count) > probe.Remaining() / 12) return false;
    m_Name = std::move(name);
    // The probe has shown these bytes exist, so the real reader steps over the name already taken
    // and over the count, and reads only the tint between them.
    vReader.Skip(lumora::NAME_RECORD_SIZE);
    DecodeTint(vReader);
    vReader.Skip(4);
    m_Vertex.assign(static_cast<size_t>(count), TVec3());
    for (auto& vertex : m_Vertex) vertex.Decode(vReader, doDecode);
    return true;
}
