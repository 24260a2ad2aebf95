#pragma once
// Plane geometry used by the collision shapes; z is ignored throughout.

#include "toolkit/math/vec3.h"

float Distance(float x1, float y1, float x2, float y2);
// Distance from P to the segment AB (to A itself when the segment has no length).
float PointToSegmentDistance(float Px, float Py, float x1, float y1, float x2, float y2);
// The circle touches the segment: its centre lies no further than the radius from it.
bool CircleLineSegmentIntersection(const TVec3& vCircleCenter, const TVec3& vSegmentPoint1,
                                   const TVec3& vSegmentPoint2, float vCircleRadius);
// Parallel segments count as meeting when their x and y extents both overlap; a degenerate
// segment meets the other only at one of its ends.
bool TwoLineSegmentIntersection(const TVec3& vSegment1Point1, const TVec3& vSegment1Point2,
                                const TVec3& vSegment2Point1, const TVec3& vSegment2Point2);
