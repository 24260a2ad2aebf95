/*
 * Decides whether two shapes overlap, after bringing one shape into the other's local space with
 * the world and inverse-world matrices. Circles become a centre and a radius. Boxes and polygons
 * are tested by edge crossings and then by containment of one point. Two boxes are tested instead
 * by projecting their corners onto four axes. All of the geometry is planar, and z is ignored.
 */
#include "toolkit/collision/shape_tests.h"

#include <algorithm>
#include <array>
#include <limits>

#include "toolkit/collision/bounding_box.h"
#include "toolkit/collision/bounding_circle.h"
#include "toolkit/collision/bounding_polygon.h"
#include "toolkit/collision/geometry.h"

namespace {
// A circle brought into another shape's local space.
struct TLocalCircle {
    TVec3 center;
    float radius;
};

// The radius is the length of the mapped vector (radius, 0, 0). Subtracting the mapped origin
// cancels the translation, so only the scale along x counts. Example: a transform that doubles x
// doubles the radius, whatever it does to y.
TLocalCircle CircleInSpaceOf(const TBoundingCircle& circle, const TBoundingVolume& space) {
    const TMatrix toSpace = circle.GetWorldMatrix().GetMultiply(space.GetWorldInvertMatrix());
    const TVec3 center = toSpace.GetTransform(circle.m_Center);
    const float radius =
        toSpace.Transform(circle.m_Radius, 0, 0).Sub(toSpace.Transform(0, 0, 0)).GetLength();
    return {center, radius};
}

// Applies a's world matrix then b's inverse: from a's local space into b's.
TMatrix SpaceChange(const TBoundingVolume& from, const TBoundingVolume& into) {
    return from.GetWorldMatrix().GetMultiply(into.GetWorldInvertMatrix());
}

template <class Visit>
void ForEachEdge(const std::vector<TVec3>& vertices, Visit visit) {
    // The modulo adds the closing edge from the last vertex back to the first. An empty list gives
    // no edges, and a single vertex gives one edge of zero length.
    const size_t count = vertices.size();
    for (size_t i = 0; i < count; ++i) visit(vertices[i], vertices[(i + 1) % count]);
}

bool AnyEdgesMeet(const std::vector<TVec3>& a, const std::vector<TVec3>& b) {
    bool met = false;
    ForEachEdge(a, [&](const TVec3& a1, const TVec3& a2) {
        // Once a crossing is found, every remaining pair is skipped.
        if (met) return;
        ForEachEdge(b, [&](const TVec3& b1, const TVec3& b2) {
            if (!met && TwoLineSegmentIntersection(a1, a2, b1, b2)) met = true;
        });
    });
    return met;
}

struct TInterval {
    // Starts inverted, so the first projected corner sets both ends.
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
};

TInterval Project(const std::array<TVec3, 4>& corners, const TVec3& axis) {
    TInterval interval;
    for (const auto& corner : corners) {
        // A 2D dot product in double. Only the ratio of positions along the axis matters, so the
        // axis need not be unit length.
        const double d = double{corner.m_X} * axis.m_X + double{corner.m_Y} * axis.m_Y;
        interval.min = std::min(interval.min, d);
        interval.max = std::max(interval.max, d);
    }
    return interval;
}

bool Separates(const std::array<TVec3, 4>& a, const std::array<TVec3, 4>& b, const TVec3& axis) {
    const TInterval first = Project(a, axis), second = Project(b, axis);
    // The gap is measured from whichever interval starts later. A gap of zero, where the intervals
    // only touch, counts as separating. Example: [0, 2] and [2, 5] give a gap of 2 - 2 = 0.
    const double gap = first.min >= second.min ? first.min - second.max : second.min - first.max;
    return gap >= 0;
}
}  // namespace

bool CircleCircleIntersect(const TBoundingCircle& a, const TBoundingCircle& b) {
    // Works in world space, and circles that exactly touch count as meeting.
    return a.GetWorldCenter().GetDistance(b.GetWorldCenter()) <=
           a.GetWorldCoordRadius() + b.GetWorldCoordRadius();
}

bool BoxCircleIntersect(const TBoundingBox& box, const TBoundingCircle& circle) {
    const TLocalCircle local = CircleInSpaceOf(circle, box);
    const float boxCenterX = (box.m_Min.m_X + box.m_Max.m_X) / 2;
    const float boxCenterY = (box.m_Min.m_Y + box.m_Max.m_Y) / 2;
    // Half the box diagonal is the radius of the circle through the corners. A circle at least
    // that far beyond it cannot touch the box, which rejects most far misses before any edge test.
    const float halfDiagonal =
        Distance(box.m_Min.m_X, box.m_Min.m_Y, box.m_Max.m_X, box.m_Max.m_Y) / 2;
    if (Distance(boxCenterX, boxCenterY, local.center.m_X, local.center.m_Y) >=
        local.radius + halfDiagonal)
        return false;
    const auto corners = box.GetCorners();
    for (size_t i = 0; i < corners.size(); ++i)
        if (CircleLineSegmentIntersection(local.center, corners[i], corners[(i + 1) % 4],
                                          local.radius))
            return true;
    return box.ContainsLocal(local.center.m_X, local.center.m_Y);
}

bool BoxBoxIntersect(const TBoundingBox& a, const TBoundingBox& b) {
    const auto first = a.GetCorners();
    auto second = b.GetCorners();
    // In a's local space, a's corners are axis-aligned, so the x and y axes cover a's edges. The
    // normals of two of b's mapped edges cover b's two edge directions.
    const TMatrix toFirst = SpaceChange(b, a);
    for (auto& corner : second) toFirst.Transform(corner);
    // second: top-left, top-right, bottom-right, bottom-left
    const TVec3 topEdge = second[1].GetSub(second[0]);
    const TVec3 rightEdge = second[1].GetSub(second[2]);
    const std::array<TVec3, 4> axes{TVec3(1, 0, 0), TVec3(0, 1, 0), topEdge.GetRHNormal(),
                                    rightEdge.GetRHNormal()};
    for (const auto& axis : axes)
        if (Separates(first, second, axis)) return false;
    return true;
}

// Touching an edge, or a centre inside the polygon, counts as overlap.
bool PolygonCircleIntersect(const TBoundingPolygon& polygon, const TBoundingCircle& circle) {
    const TLocalCircle local = CircleInSpaceOf(circle, polygon);
    bool touches = false;
    ForEachEdge(polygon.m_Vertex, [&](const TVec3& p1, const TVec3& p2) {
        if (!touches && CircleLineSegmentIntersection(local.center, p1, p2, local.radius))
            touches = true;
    });
    return touches || polygon.ContainsLocal(local.center);
}

bool PolygonBoxIntersect(const TBoundingPolygon& polygon, const TBoundingBox& box) {
    const auto corners = box.GetCorners();
    const TMatrix toPolygon = SpaceChange(box, polygon);
    std::vector<TVec3> mapped;
    mapped.reserve(corners.size());
    for (const auto& corner : corners) mapped.push_back(toPolygon.GetTransform(corner));
    if (AnyEdgesMeet(polygon.m_Vertex, mapped)) return true;
    // With no edge crossing, the box either lies wholly inside the polygon or apart from it, so
    // testing the single mapped corner box.m_Min decides it.
    return polygon.ContainsLocal(toPolygon.GetTransform(box.m_Min));
}

bool PolygonPolygonIntersect(const TBoundingPolygon& a, const TBoundingPolygon& b) {
    // The smaller outline (the receiver on a tie) is mapped into the other's space.
    const bool mapA = a.m_Vertex.size() <= b.m_Vertex.size();
    const TBoundingPolygon& moved = mapA ? a : b;
    const TBoundingPolygon& fixed = mapA ? b : a;
    // An empty smaller outline never meets anything.
    if (moved.m_Vertex.empty()) return false;
    const TMatrix toFixed = SpaceChange(moved, fixed);
    std::vector<TVec3> mapped;
    mapped.reserve(moved.m_Vertex.size());
    for (const auto& vertex : moved.m_Vertex) mapped.push_back(toFixed.GetTransform(vertex));
    if (AnyEdgesMeet(mapped, fixed.m_Vertex)) return true;
    // With no edge crossing, the mapped outline is either inside the fixed one or outside it, so
    // its first vertex decides.
    return fixed.ContainsLocal(mapped.front());
}
