/*
 * Planar helpers that use x and y only, compute in double and ignore z. They provide point
 * distances, a circle-segment test and a segment-segment test built on closed extents, so touching
 * ends and edges count as meeting. PointToSegmentDistance is the core that the circle test and the
 * polygon edge check rely on.
 */
#include "toolkit/collision/geometry.h"

#include <algorithm>
#include <cmath>

namespace {
struct TExtent {
    double min, max;
};

TExtent MakeExtent(double a, double b) {
    return {std::min(a, b), std::max(a, b)};
}

bool Inside(double value, const TExtent& extent) {
    return value >= extent.min && value <= extent.max;
}

// Two extents overlap when the maximum of one lies inside the other, ends included.
bool Overlap(const TExtent& a, const TExtent& b) {
    // Closed intervals overlap exactly when the maximum of one lies in the other: [0, 5] and [2,
    // 3] overlap because 3 lies in [0, 5]; [0, 1] and [2, 3] do not.
    return Inside(a.max, b) || Inside(b.max, a);
}
}  // namespace

float Distance(float x1, float y1, float x2, float y2) {
    const double dx = double{x2} - x1, dy = double{y2} - y1;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float PointToSegmentDistance(float Px, float Py, float x1, float y1, float x2, float y2) {
    const double dx = double{x2} - x1, dy = double{y2} - y1;
    const double lengthSquared = dx * dx + dy * dy;
    double nearestX = x1, nearestY = y1;
    // A zero-length segment skips the division and measures to its single point.
    if (lengthSquared != 0) {
        // t is P's projection onto the segment as a fraction of its length; below 0 the nearest
        // point stays at the first end, and above 1 it moves to the second. Example: for segment
        // (0,0)-(10,0) and P (5,3), t = 0.5, the nearest point is (5,0) and the distance is 3; for
        // P (-4,3), t = -0.4 and the distance to (0,0) is 5.
        const double t = ((double{Px} - x1) * dx + (double{Py} - y1) * dy) / lengthSquared;
        if (t > 1) {
            nearestX = x2;
            nearestY = y2;
        } else if (t >= 0) {
            nearestX = x1 + t * dx;
            nearestY = y1 + t * dy;
        }
    }
    const double ex = Px - nearestX, ey = Py - nearestY;
    return static_cast<float>(std::sqrt(ex * ex + ey * ey));
}

bool CircleLineSegmentIntersection(const TVec3& vCircleCenter, const TVec3& vSegmentPoint1,
                                   const TVec3& vSegmentPoint2, float vCircleRadius) {
    // A segment at exactly the radius counts as meeting.
    return PointToSegmentDistance(vCircleCenter.m_X, vCircleCenter.m_Y, vSegmentPoint1.m_X,
                                  vSegmentPoint1.m_Y, vSegmentPoint2.m_X,
                                  vSegmentPoint2.m_Y) <= vCircleRadius;
}

namespace {
bool SamePoint(const TVec3& a, const TVec3& b) {
    return a.m_X == b.m_X && a.m_Y == b.m_Y;
}

bool DegenerateMeets(const TVec3& point, const TVec3& b1, const TVec3& b2) {
    return SamePoint(point, b1) || SamePoint(point, b2);
}
}  // namespace

bool TwoLineSegmentIntersection(const TVec3& vSegment1Point1, const TVec3& vSegment1Point2,
                                const TVec3& vSegment2Point1, const TVec3& vSegment2Point2) {
    const TVec3 &a1 = vSegment1Point1, &a2 = vSegment1Point2;
    const TVec3 &b1 = vSegment2Point1, &b2 = vSegment2Point2;
    // After these two checks both segments have length.
    if (SamePoint(a1, a2)) return DegenerateMeets(a1, b1, b2);
    if (SamePoint(b1, b2)) return DegenerateMeets(b1, a1, a2);

    const TExtent ax = MakeExtent(a1.m_X, a2.m_X), ay = MakeExtent(a1.m_Y, a2.m_Y);
    const TExtent bx = MakeExtent(b1.m_X, b2.m_X), by = MakeExtent(b1.m_Y, b2.m_Y);
    const bool aVertical = a1.m_X == a2.m_X, bVertical = b1.m_X == b2.m_X;

    if (aVertical && bVertical) return Overlap(ay, by);

    // Only called once the vertical cases are settled, so the x difference is never zero.
    auto slope = [](const TVec3& p, const TVec3& q) {
        return (double{q.m_Y} - p.m_Y) / (double{q.m_X} - p.m_X);
    };
    if (aVertical || bVertical) {
        const TVec3& v1 = aVertical ? a1 : b1;
        const TExtent& vy = aVertical ? ay : by;
        const TVec3& n1 = aVertical ? b1 : a1;
        const TVec3& n2 = aVertical ? b2 : a2;
        const TExtent& nx = aVertical ? bx : ax;
        // The non-vertical line is evaluated at the vertical one's x. Example: for (2,0)-(2,4)
        // against (0,0)-(4,4), the slope is 1 and y is 2, which lies in [0, 4], and x = 2 lies in
        // [0, 4], so they meet.
        const double m = slope(n1, n2);
        const double y = n1.m_Y + m * (double{v1.m_X} - n1.m_X);
        return Inside(y, vy) && Inside(v1.m_X, nx);
    }

    const double ma = slope(a1, a2), mb = slope(b1, b2);
    if (ma == mb) return Overlap(ax, bx) && Overlap(ay, by);
    // The intercepts c = y - m x give the crossing x = (cb - ca) / (ma - mb). Example: (0,0)-(4,4)
    // has m 1 and c 0, and (0,4)-(4,0) has m -1 and c 4, so x = 2 and y = 2, which lie inside both
    // extents, so they meet.
    const double ca = a1.m_Y - ma * a1.m_X, cb = b1.m_Y - mb * b1.m_X;
    const double x = (cb - ca) / (ma - mb);
    const double y = ma * x + ca;
    return Inside(x, ax) && Inside(x, bx) && Inside(y, ay) && Inside(y, by);
}
