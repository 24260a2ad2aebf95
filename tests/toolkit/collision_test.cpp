/*
 * Checks the 2D collision code: free geometry helpers, then the box, circle and polygon bounding
 * volumes, and the bounding hierarchies that combine them. A shape is tested only after Update has
 * given it a world matrix and its inverse. Until then, every test involving it reports no hit.
 * Table cases state edge behaviour, such as touching borders and degenerate segments. Each
 * shape-pair case is run in both argument orders.
 */
#include <gtest/gtest.h>

#include "toolkit/collision/bounding_box.h"
#include "toolkit/collision/bounding_circle.h"
#include "toolkit/collision/bounding_hierarchy.h"
#include "toolkit/collision/bounding_polygon.h"
#include "toolkit/collision/geometry.h"

namespace {

// Places a shape at a world matrix, as its node's update would.
template <class Shape>
Shape& Place(Shape& shape, const TMatrix& world) {
    // Each shape receives both the world matrix and its inverse; the helper computes the inverse
    // so every call site passes a consistent pair.
    TMatrix inverse = world;
    inverse.Invert();
    shape.Update(world, inverse);
    return shape;
}

// Vertices go round the square in order from the origin, spanning 0 to size on both axes.
TBoundingPolygon Square(float size) {
    TBoundingPolygon square("square");
    square.AddVertex(0, 0, 0);
    square.AddVertex(size, 0, 0);
    square.AddVertex(size, size, 0);
    square.AddVertex(0, size, 0);
    return square;
}

// The distance is measured to the nearest point of the segment. Points beyond an end measure to
// that end; for example, (-3, 4) is 5 from A at (0, 0).
TEST(GeometryTest, PointToSegmentDistanceTable) {
    struct Case {
        float px, py, x1, y1, x2, y2, expected;
    };
    const Case cases[] = {
        {5, 5, 0, 0, 10, 0, 5},   // perpendicular foot inside
        {-3, 4, 0, 0, 10, 0, 5},  // before A
        {13, 4, 0, 0, 10, 0, 5},  // past B
        {3, 4, 0, 0, 0, 0, 5},    // zero-length segment
        {5, 0, 0, 0, 10, 0, 0},   // on the segment
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(PointToSegmentDistance(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.expected);
    EXPECT_FLOAT_EQ(Distance(0, 0, 3, 4), 5);
    // A distance exactly equal to the radius counts as touching; 0.01 further away does not.
    EXPECT_TRUE(CircleLineSegmentIntersection({5, 5, 0}, {0, 0, 0}, {10, 0, 0}, 5));
    EXPECT_FALSE(CircleLineSegmentIntersection({5, 5.01f, 0}, {0, 0, 0}, {10, 0, 0}, 5));
}

// Special cases: for two verticals or two parallel segments, the result rests on whether their
// ranges overlap. A zero-length segment counts only when it sits on an end of the other segment.
TEST(GeometryTest, TwoLineSegmentIntersectionTable) {
    struct Case {
        const char* name;
        TVec3 a1, a2, b1, b2;
        bool expected;
    };
    const Case cases[] = {
        {"crossing", {0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {10, 0, 0}, true},
        {"apart", {0, 0, 0}, {1, 1, 0}, {5, 0, 0}, {6, -1, 0}, false},
        {"lines cross outside", {0, 0, 0}, {1, 1, 0}, {3, 0, 0}, {4, -4, 0}, false},
        {"vertical meets sloped", {5, -5, 0}, {5, 5, 0}, {0, 0, 0}, {10, 1, 0}, true},
        {"vertical misses sloped", {5, 2, 0}, {5, 5, 0}, {0, 0, 0}, {10, 1, 0}, false},
        {"two verticals overlapping", {1, 0, 0}, {1, 5, 0}, {2, 3, 0}, {2, 9, 0}, true},
        {"two verticals apart", {1, 0, 0}, {1, 2, 0}, {1, 3, 0}, {1, 9, 0}, false},
        {"parallel with overlapping extents", {0, 0, 0}, {4, 4, 0}, {1, 0, 0}, {5, 4, 0}, true},
        {"parallel apart", {0, 0, 0}, {1, 1, 0}, {5, 0, 0}, {6, 1, 0}, false},
        {"degenerate at an end", {3, 3, 0}, {3, 3, 0}, {3, 3, 0}, {9, 9, 0}, true},
        {"degenerate in the middle", {5, 5, 0}, {5, 5, 0}, {0, 0, 0}, {9, 9, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TwoLineSegmentIntersection(c.a1, c.a2, c.b1, c.b2), c.expected) << c.name;
}

// Each point test includes the border, whether it is a box corner, the circle rim, or a polygon
// vertex or edge.
TEST(BoundingVolumeTest, PointContainmentTable) {
    TBoundingBox box({0, 0, 0}, {100, 50, 0}, "box");
    TBoundingCircle circle(10, 10, 0, 5, "circle");
    TBoundingPolygon square = Square(10);
    // Identity placement puts world coordinates equal to the local ones, so the table's numbers
    // can be read directly.
    Place(box, IDENTITY_MATRIX);
    Place(circle, IDENTITY_MATRIX);
    Place(square, IDENTITY_MATRIX);
    struct Case {
        const char* name;
        const TBoundingVolume& shape;
        float x, y;
        bool expected;
    };
    const Case cases[] = {
        {"box far corner", box, 100, 50, true},
        {"box just past", box, 100.01f, 50, false},
        {"box origin", box, 0, 0, true},
        {"circle rim", circle, 15, 10, true},
        {"circle outside", circle, 15.01f, 10, false},
        {"polygon vertex", square, 10, 10, true},
        {"polygon edge", square, 10, 4, true},
        {"polygon centre", square, 5, 5, true},
        {"polygon outside", square, 15, 5, false},
        {"polygon near inside", square, 0.5f, 9.5f, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shape.Intersect(c.x, c.y, 0), c.expected) << c.name;
}

TEST(BoundingVolumeTest, TestsFollowTheWorldMatrix) {
    TMatrix world = TMatrix::CreateScaleMatrix(2, 2, 1);
    world.Rotate(90).Translate(500, 300, 0);
    TBoundingBox box({0, 0, 0}, {10, 5, 0}, "box");
    Place(box, world);
    // Local (10, 5) -> scaled (20, 10) -> rotated (-10, 20) -> (490, 320).
    EXPECT_TRUE(box.Intersect(490, 320, 0));
    // Going back through the inverse: (495, 305) minus (500, 300) is (-5, 5). Rotating by -90
    // gives (5, 5), and halving gives (2.5, 2.5), inside the 10 by 5 box. (505, 305) ends at (2.5,
    // -2.5), outside it.
    EXPECT_TRUE(box.Intersect(495, 305, 0));
    EXPECT_FALSE(box.Intersect(505, 305, 0));
    TBoundingCircle circle(0, 0, 0, 10, "c");
    Place(circle, world);
    // The world radius is the local radius 10 times the scale of 2.
    EXPECT_FLOAT_EQ(circle.GetWorldCoordRadius(), 20);
}

// Here the box is never placed, so it misses even a point inside its local extent and every shape,
// in either argument order.
TEST(BoundingVolumeTest, ShapeWithoutMatricesNeverIntersects) {
    TBoundingBox box({0, 0, 0}, {10, 10, 0}, "box");
    TBoundingCircle circle(5, 5, 0, 5, "c");
    Place(circle, IDENTITY_MATRIX);
    EXPECT_FALSE(box.Intersect(5, 5, 0));
    EXPECT_FALSE(box.Intersect(circle));
    EXPECT_FALSE(circle.Intersect(box));
    Place(box, IDENTITY_MATRIX);
    // A clone starts without matrices.
    const auto clone = box.Clone();
    EXPECT_FALSE(clone->Intersect(5, 5, 0));  // a clone waits for its own update
    clone->Update(IDENTITY_MATRIX, IDENTITY_MATRIX);
    EXPECT_TRUE(clone->Intersect(5, 5, 0));
}

TEST(BoundingVolumeTest, PairTestsTable) {
    TMatrix shifted = TMatrix::CreateTranslationMatrix(100, 0, 0);
    TMatrix rotated45 = TMatrix::CreateRotationMatrix(45);
    // Rotating by 45 and shifting by 12 puts the 5 by 5 box's corner (0, 5) near (8.46, 3.54),
    // inside b1. That is why the "box against rotated box" case hits.
    rotated45.Translate(12, 0, 0);

    TBoundingCircle c1(0, 0, 0, 10, "c1"), c2(15, 0, 0, 5, "c2"), c3(16, 0, 0, 5, "c3");
    TBoundingBox b1({0, 0, 0}, {10, 10, 0}, "b1"), b2({5, 5, 0}, {20, 20, 0}, "b2");
    TBoundingBox bFar({0, 0, 0}, {10, 10, 0}, "bFar");
    TBoundingBox bTouch({10, 0, 0}, {20, 10, 0}, "bTouch");
    TBoundingBox bDiamond({0, 0, 0}, {5, 5, 0}, "bDiamond");
    TBoundingCircle cInBox(5, 5, 0, 1, "cInBox"), cNearCorner(13, 13, 0, 4, "cNearCorner");
    TBoundingPolygon square = Square(10), tri({2, 2, 0}, {4, 2, 0}, {3, 4, 0}, "tri");
    TBoundingPolygon farTri({50, 50, 0}, {60, 50, 0}, {55, 60, 0}, "farTri");
    for (TBoundingVolume* v : std::initializer_list<TBoundingVolume*>{
             &c1, &c2, &c3, &b1, &b2, &bTouch, &cInBox, &cNearCorner, &square, &tri, &farTri})
        Place(*v, IDENTITY_MATRIX);
    Place(bFar, shifted);
    Place(bDiamond, rotated45);

    struct Case {
        const char* name;
        const TBoundingVolume& a;
        const TBoundingVolume& b;
        bool expected;
    };
    // Circles 15 apart with radii 10 and 5 touch exactly, and at 16 they miss. Boxes meeting along
    // x = 10 count as separate. cNearCorner lies inside b1's extended extent, but it is about 4.24
    // from the corner (10, 10), more than its radius 4.
    const Case cases[] = {
        {"circles touching", c1, c2, true},
        {"circles apart", c1, c3, false},
        {"box overlapping box", b1, b2, true},
        {"box far away", b1, bFar, false},
        {"boxes sharing an edge are separate", b1, bTouch, false},
        {"box against rotated box", b1, bDiamond, true},
        {"circle inside box", b1, cInBox, true},
        {"circle near corner misses", b1, cNearCorner, false},
        {"circle touching box edge", b1, c2, true},
        {"triangle inside square", square, tri, true},
        {"square around triangle", tri, square, true},
        {"triangle far away", square, farTri, false},
        {"polygon edge crosses box", square, b2, true},
        {"circle inside polygon", square, cInBox, true},
        {"polygon against circle edge", square, c2, true},
        {"polygon far from box", farTri, b1, false},
    };
    // Every pair is checked in both orders, so each shape pairing's Intersect must agree with the
    // other's.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Intersect(c.b), c.expected) << c.name;
        EXPECT_EQ(c.b.Intersect(c.a), c.expected) << c.name << " (swapped)";
    }
}

// Once a hierarchy has a sub-hierarchy, a point must lie both in its own volumes and in at least
// one sub-hierarchy to count.
TEST(BoundingHierarchyTest, SubHierarchiesGateThePointTest) {
    TBoundingHierarchy root("root");
    root.AddBoundingVolume(
        std::make_unique<TBoundingBox>(TVec3(0, 0, 0), TVec3(100, 100, 0), "coarse"));
    // Before any sub-hierarchy exists, the coarse box alone decides.
    EXPECT_TRUE([&] {
        root.UpdateBoundingVolumes(IDENTITY_MATRIX, IDENTITY_MATRIX);
        return root.Intersect(50, 50, 0);
    }());
    auto* fine = root.AddBoundingHierarchy(std::make_unique<TBoundingHierarchy>(
        std::make_unique<TBoundingCircle>(20, 20, 0, 5, "fine"), "fine"));
    EXPECT_EQ(fine->m_Parent, &root);
    root.UpdateBoundingVolumes(IDENTITY_MATRIX, IDENTITY_MATRIX);
    EXPECT_TRUE(root.Intersect(22, 20, 0));
    EXPECT_FALSE(root.Intersect(50, 50, 0));  // inside the coarse shape, outside every fine one
    EXPECT_FALSE(root.Intersect(200, 20, 0));
    // A hierarchy with no volumes never reports a hit.
    EXPECT_FALSE(TBoundingHierarchy("empty").Intersect(0, 0, 0));

    // Removing hands ownership of the sub-hierarchy back and clears its parent. The root then
    // falls back to its coarse box, so (50, 50) hits again.
    auto removed = root.RemoveBoundingHierarchy(fine);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->m_Parent, nullptr);
    EXPECT_TRUE(root.Intersect(50, 50, 0));
}

// a has no sub-hierarchies, so its coarse box is used against b. b's coarse box only gets the test
// as far as its sub-hierarchies, and one of those must meet a.
TEST(BoundingHierarchyTest, HierarchyAgainstHierarchyDescendsIntoTheSecond) {
    auto make = [](TVec3 min, TVec3 max) {
        auto h = std::make_unique<TBoundingHierarchy>(
            std::make_unique<TBoundingBox>(min, max, "coarse"), "h");
        return h;
    };
    auto a = make({0, 0, 0}, {10, 10, 0});
    auto b = make({5, 5, 0}, {50, 50, 0});
    b->AddBoundingHierarchy(make({40, 40, 0}, {50, 50, 0}));
    a->UpdateBoundingVolumes(IDENTITY_MATRIX, IDENTITY_MATRIX);
    b->UpdateBoundingVolumes(IDENTITY_MATRIX, IDENTITY_MATRIX);
    EXPECT_FALSE(a->Intersect(*b));  // coarse shapes meet, b's only fine shape does not
    // This second sub-hierarchy spans 8 to 12 and overlaps a's 0 to 10 box, so one matching
    // sub-hierarchy is enough.
    b->AddBoundingHierarchy(make({8, 8, 0}, {12, 12, 0}));
    b->UpdateBoundingVolumes(IDENTITY_MATRIX, IDENTITY_MATRIX);
    EXPECT_TRUE(a->Intersect(*b));
    EXPECT_TRUE(b->Intersect(*a));
}

}  // namespace
