#pragma once
// The pairwise shape tests, shared by the shapes' Intersect dispatch. Each expects both shapes
// to hold matrices.

class TBoundingCircle;
class TBoundingBox;
class TBoundingPolygon;

bool CircleCircleIntersect(const TBoundingCircle& a, const TBoundingCircle& b);
bool BoxCircleIntersect(const TBoundingBox& box, const TBoundingCircle& circle);
bool BoxBoxIntersect(const TBoundingBox& a, const TBoundingBox& b);
bool PolygonCircleIntersect(const TBoundingPolygon& polygon, const TBoundingCircle& circle);
bool PolygonBoxIntersect(const TBoundingPolygon& polygon, const TBoundingBox& box);
bool PolygonPolygonIntersect(const TBoundingPolygon& a, const TBoundingPolygon& b);
