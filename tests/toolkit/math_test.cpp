/*
 * Checks the math types: TVec3 operations, TMatrix composition, inversion and cofactors, and
 * TTransform's rotation folding, colour setters and its step into a matrix. Rotation angles are in
 * degrees and turn clockwise on a screen whose y axis points down. Matrix operations apply in the
 * order they are called. Most cases are tables of input and expected output, compared with
 * tolerances where floating-point error builds up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "toolkit/math/matrix.h"
#include "toolkit/math/transform.h"
#include "toolkit/math/vec3.h"

namespace {

// Normalize only shortens: (3, 4) becomes (0.6, 0.8), while (0.3, 0.4), of length 0.5, and the
// zero vector are left unchanged.
TEST(TVec3Test, NormalizeLeavesVectorsUpToLengthOneAlone) {
    struct Case {
        TVec3 in, out;
    };
    const Case cases[] = {
        {{0.3f, 0.4f, 0}, {0.3f, 0.4f, 0}},
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        TVec3 v = c.in;
        v.Normalize();
        EXPECT_FLOAT_EQ(v.m_X, c.out.m_X);
        EXPECT_FLOAT_EQ(v.m_Y, c.out.m_Y);
        EXPECT_FLOAT_EQ(v.m_Z, c.out.m_Z);
    }
    // SetLength only reaches the length for vectors longer than 1.
    TVec3 shortOne(0.3f, 0.4f, 0);
    // 0.5 times 10 is 5: the short vector is scaled by the requested length without first being
    // brought to length 1.
    shortOne.SetLength(10);
    EXPECT_FLOAT_EQ(shortOne.GetLength(), 5.0f);
}

TEST(TVec3Test, RotatePositiveAngleTurnsClockwiseOnScreen) {
    TVec3 v(1, 0, 7);
    v.Rotate(90);
    EXPECT_NEAR(v.m_X, 0, 1e-6);
    EXPECT_NEAR(v.m_Y, 1, 1e-6);  // y grows downward
    EXPECT_EQ(v.m_Z, 7);
    TVec3 p(20, 10, 0);
    // (20, 10) is 10 along x from (10, 10); turning it 180 degrees puts it 10 the other way, at
    // (0, 10).
    p.RotateAboutPoint(180, 10, 10);
    EXPECT_NEAR(p.m_X, 0, 1e-5);
    EXPECT_NEAR(p.m_Y, 10, 1e-5);
}

TEST(TVec3Test, CrossIsRightHanded) {
    const TVec3 z = TVec3(1, 0, 0).GetCross(TVec3(0, 1, 0));
    EXPECT_TRUE(z.Equals(0, 0, 1));
    // The normal (-y, x, z) of (1, 2, 3) is (-2, 1, 3).
    EXPECT_TRUE(TVec3(1, 2, 3).GetRHNormal().Equals(-2, 1, 3));
}

TEST(TMatrixTest, ComposesLeftToRight) {
    // Translate then rotate: (1, 0) -> (11, 0) -> (0, 11).
    TMatrix m = TMatrix::CreateTranslationMatrix(10, 0, 0);
    m.Rotate(90);
    const TVec3 p = m.Transform(1, 0, 0);
    EXPECT_NEAR(p.m_X, 0, 1e-5);
    EXPECT_NEAR(p.m_Y, 11, 1e-5);
    // Multiplying by itself uses copies.
    TMatrix t = TMatrix::CreateTranslationMatrix(1, 2, 3);
    t.Multiply(t);
    EXPECT_TRUE(t.Transform(0, 0, 0).Equals(2, 4, 6));
}

TEST(TMatrixTest, ShearAndReflectionFollowTheirElementLayout) {
    const TVec3 sheared = TMatrix::CreateShearMatrix(TVec3(0.5f, 2, 0)).Transform(1, 1, 0);
    EXPECT_TRUE(sheared.Equals(3, 1.5f, 0));  // x + y*2, y + x*0.5
    // With (0, 1) as the argument, x is negated and y kept.
    const TVec3 mirrored = TMatrix::CreateReflectionMatrix(0, 1).Transform(4, 5, 0);
    EXPECT_TRUE(mirrored.Equals(-4, 5, 0));
}

// Each matrix times its inverse must match the identity element by element, within 1e-5.
TEST(TMatrixTest, InvertTable) {
    struct Case {
        const char* name;
        TMatrix m;
    };
    TMatrix composite = TMatrix::CreateScaleMatrix(2, 3, 1);
    composite.Rotate(30).Translate(100, -50, 0).Shear(TVec3(0.25f, 0, 0));
    const Case cases[] = {
        {"identity", TMatrix()},
        {"translation", TMatrix::CreateTranslationMatrix(5, -7, 2)},
        {"rotation", TMatrix::CreateRotationMatrix(-45)},
        {"composite", composite},
    };
    for (const auto& c : cases) {
        TMatrix inverse = c.m;
        inverse.Invert();
        const TMatrix product = c.m.GetMultiply(inverse);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(product[i], IDENTITY_MATRIX[i], 1e-5) << c.name << " element " << i;
    }
    // A zero x scale makes the matrix singular. Invert then leaves the matrix exactly as it was.
    TMatrix singular = TMatrix::CreateScaleMatrix(0, 1, 1);
    singular.Translate(3, 4, 0);
    const TMatrix before = singular;
    singular.Invert();
    EXPECT_EQ(singular, before);
}

// 1*4 - 2*3 = -2, and a diagonal 2, 3, 4 gives 24.
TEST(TMatrixTest, DeterminantsAndCofactors) {
    EXPECT_EQ(TMatrix::Calc2x2Determinant(1, 2, 3, 4), -2);
    EXPECT_EQ(TMatrix::Calc3x3Determinant(2, 0, 0, 0, 3, 0, 0, 0, 4), 24);
    EXPECT_EQ(TMatrix::CreateScaleMatrix(2, 3, 4).GetDeterminant(), 24);
    TMatrix m = TMatrix::CreateScaleMatrix(2, 3, 4);
    // For diagonal 2, 3, 4, 1, each diagonal cofactor is the product of the other three: 12, 8 and
    // 6.
    m.Adjoint();
    EXPECT_EQ(m[0], 12);
    EXPECT_EQ(m[5], 8);
    EXPECT_EQ(m[10], 6);
}

TEST(TTransformTest, SetRotationFoldsIntoHalfOpenRange) {
    struct Case {
        float in, out;
    };
    // Angles are folded into [-180, 180). For example, 540.5 less 360 is 180.5, which wraps to
    // -179.5; 180 itself becomes -180; and -725 plus 720 is -5.
    const Case cases[] = {{190, -170},       {-180, -180}, {540.5f, -179.5f}, {180, -180},
                          {-180.5f, 179.5f}, {45, 45},     {-725, -5},        {359.75f, -0.25f}};
    for (const auto& c : cases) {
        TTransform t;
        t.SetRotation(c.in);
        EXPECT_FLOAT_EQ(t.m_Rotation, c.out) << c.in;
    }
    TTransform t;
    t.SetRotation(30);
    // A NaN angle is ignored and the previous rotation stays.
    t.SetRotation(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(t.m_Rotation, 30);
}

// The setters clamp to [0, 1], so 1.5 becomes 1 and -0.2 becomes 0.
TEST(TTransformTest, ColourSettersClampButInitDoesNot) {
    TTransform t;
    t.SetRed(1.5f);
    t.SetGreen(-0.2f);
    EXPECT_EQ(t.m_Red, 1);
    EXPECT_EQ(t.m_Green, 0);
    t.SetRGB(0.1f, 0.2f, 0.3f);
    EXPECT_FLOAT_EQ(t.m_Green, 0.2f);
    EXPECT_FLOAT_EQ(t.m_Blue, 0.3f);
    // Separate channel arguments come red, blue, green.
    TTransform raw(TVec3(), TVec3(), TVec3(), 400, TVec3(1, 1, 1), TVec3(), 0, 1.5f, 0.25f, 0.75f,
                   1, false, false, 1, true);
    // The constructor keeps 1.5 unclamped and 400 unfolded, unlike the setters.
    EXPECT_EQ(raw.m_Red, 1.5f);
    EXPECT_EQ(raw.m_Blue, 0.25f);
    EXPECT_EQ(raw.m_Green, 0.75f);
    EXPECT_EQ(raw.m_Rotation, 400);
}

// The content point at the anchor lands on the position. Flipping mirrors about the anchor: 60 is
// 10 right of it, so it lands 10 left, at 90.
TEST(TTransformTest, ConcatTransformPlacesAnchorAndPivot) {
    struct Case {
        const char* name;
        TTransform t;
        TVec3 content, expected;
    };
    TTransform flip;
    flip.m_FlipX = true;
    flip.m_Anchor = TVec3(50, 0, 0);
    flip.m_Position = TVec3(100, 100, 0);
    TTransform rotated;
    rotated.m_Anchor = TVec3(10, 10, 0);
    rotated.m_Position = TVec3(200, 100, 0);
    rotated.m_Rotation = 90;
    TTransform pivoted = rotated;
    pivoted.m_Pivot = TVec3(5, 0, 0);
    TTransform scaled;
    scaled.m_Scale = TVec3(2, 3, 1);
    scaled.m_Position = TVec3(1, 1, 0);
    const Case cases[] = {
        {"flip anchor", flip, {50, 0, 0}, {100, 100, 0}},
        {"flip mirrored", flip, {60, 0, 0}, {90, 100, 0}},
        {"rotate about anchor", rotated, {11, 10, 0}, {200, 101, 0}},
        {"pivot is fixed point", pivoted, {15, 10, 0}, {205, 100, 0}},
        {"scale", scaled, {2, 2, 0}, {5, 7, 0}},
    };
    for (const auto& c : cases) {
        TMatrix m;
        c.t.ConcatTransform(m, IDENTITY_MATRIX);
        const TVec3 p = m.GetTransform(c.content);
        EXPECT_NEAR(p.m_X, c.expected.m_X, 1e-4) << c.name;
        EXPECT_NEAR(p.m_Y, c.expected.m_Y, 1e-4) << c.name;
    }
}

TEST(TTransformTest, ScaleStepUsesExactComparison) {
    TTransform t;
    // 1.0000001f is the float just above 1; an exact comparison tells the two apart.
    t.m_Scale = TVec3(1, 1, 1.0000001f);
    EXPECT_FALSE(t.m_Scale.Equals(1, 1, 1));
    TMatrix m;
    t.ConcatTransform(m, IDENTITY_MATRIX);
    // The scale step is skipped only when the scale is exactly 1, so this tiny difference reaches
    // element 10.
    EXPECT_NE(m[10], 1.0f);
}

}  // namespace
