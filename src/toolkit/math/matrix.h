#pragma once
// A 4 by 4 affine matrix, row-major (element (r, c) at 4r + c). Points are row vectors
// multiplied on the left with an implicit w of 1 and no division by w: translation sits in
// elements 12..14, and applying A first and then B is A x B. Each step operation (Translate,
// Rotate, ...) appends its step after what the matrix already holds. Angles in degrees.

#include <array>
#include <cstddef>

#include "toolkit/math/vec3.h"

class TMatrix {
  public:
    std::array<float, 16> m_Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    TMatrix() = default;

    static TMatrix CreateTranslationMatrix(const TVec3& vVec);
    static TMatrix CreateTranslationMatrix(float vX, float vY, float vZ);
    static TMatrix CreateRotationMatrix(float vAngle);
    static TMatrix CreateScaleMatrix(const TVec3& vScale);
    static TMatrix CreateScaleMatrix(float vXScale, float vYScale, float vZScale);
    // x' = x + y * amount.y, y' = y + x * amount.x.
    static TMatrix CreateShearMatrix(const TVec3& vAmount);
    // Mirror across the line through the origin along (vX, vY).
    static TMatrix CreateReflectionMatrix(float vX, float vY);

    TMatrix& MakeIdentityMatrix();
    TMatrix& Multiply(const TMatrix& vMatrix);
    TMatrix GetMultiply(const TMatrix& vMatrix) const;
    TMatrix& Multiply(float vScalar);

    TMatrix& Translate(const TVec3& vVec) { return Multiply(CreateTranslationMatrix(vVec)); }
    TMatrix& Translate(float vX, float vY, float vZ) {
        return Multiply(CreateTranslationMatrix(vX, vY, vZ));
    }
    TMatrix& Rotate(float vAngle) { return Multiply(CreateRotationMatrix(vAngle)); }
    TMatrix& Scale(const TVec3& vScale) { return Multiply(CreateScaleMatrix(vScale)); }
    TMatrix& Scale(float vX, float vY, float vZ) { return Multiply(CreateScaleMatrix(vX, vY, vZ)); }
    TMatrix& Shear(const TVec3& vAmount) { return Multiply(CreateShearMatrix(vAmount)); }
    TMatrix& Reflect(float vX, float vY) { return Multiply(CreateReflectionMatrix(vX, vY)); }

    // Transforms vVec in place and returns it.
    TVec3& Transform(TVec3& vVec) const;
    TVec3 Transform(float vX, float vY, float vZ) const;
    void TransformSingle(float& vX, float& vY, float& vZ) const;
    TVec3 GetTransform(const TVec3& vVec) const { return Transform(vVec.m_X, vVec.m_Y, vVec.m_Z); }

    TMatrix& Copy(const TMatrix& vMatrix) { return *this = vMatrix; }
    TMatrix Clone() const { return *this; }
    TMatrix& Transpose();

    static float Calc2x2Determinant(float vA, float vB, float vC, float vD);
    static float Calc3x3Determinant(float vA, float vB, float vC, float vD, float vE, float vF,
                                    float vG, float vH, float vI);
    float GetDeterminant() const;
    TMatrix& Cofactor();
    TMatrix& Adjoint() { return Cofactor().Transpose(); }
    // A singular matrix is left unchanged.
    TMatrix& Invert();

    float operator[](int vIndex) const { return m_Matrix[static_cast<std::size_t>(vIndex)]; }
    float& operator[](int vIndex) { return m_Matrix[static_cast<std::size_t>(vIndex)]; }
    bool operator==(const TMatrix&) const = default;
};

inline const TMatrix IDENTITY_MATRIX{};
