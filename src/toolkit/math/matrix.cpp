/*
 * Builds and combines 4 by 4 transforms stored as 16 floats, with the translation at indices 12 to
 * 14. Points are multiplied as row vectors, so A.GetMultiply(B) applies A first and then B.
 * Products, transforms and determinants are computed in double and stored back as float. The
 * rotation, shear and reflection builders fill only the 2D part, and translation and scale also
 * set z.
 */
#include "toolkit/math/matrix.h"

#include <cmath>
#include <numbers>

namespace {
double Radians(float vAngle) {
    return double{vAngle} * std::numbers::pi / 180.0;
}

// The 3 by 3 minor of (row, col): the matrix without that row and column.
double Minor(const std::array<float, 16>& m, int row, int col) {
    double e[9];
    int k = 0;
    for (int r = 0; r < 4; ++r) {
        if (r == row) continue;
        for (int c = 0; c < 4; ++c) {
            if (c == col) continue;
            // Copies the 9 remaining entries in row order into e, then expands that 3 by 3
            // determinant along its first row.
            e[k++] = m[static_cast<size_t>(4 * r + c)];
        }
    }
    return e[0] * (e[4] * e[8] - e[5] * e[7]) - e[1] * (e[3] * e[8] - e[5] * e[6]) +
           e[2] * (e[3] * e[7] - e[4] * e[6]);
}
}  // namespace

TMatrix TMatrix::CreateTranslationMatrix(const TVec3& vVec) {
    return CreateTranslationMatrix(vVec.m_X, vVec.m_Y, vVec.m_Z);
}

TMatrix TMatrix::CreateTranslationMatrix(float vX, float vY, float vZ) {
    // Only the translation entries are set, and the rest of the default matrix is kept.
    TMatrix result;
    result[12] = vX;
    result[13] = vY;
    result[14] = vZ;
    return result;
}

TMatrix TMatrix::CreateRotationMatrix(float vAngle) {
    const double a = Radians(vAngle);
    TMatrix result;
    // The angle is in degrees. Example: 90 maps the point (1, 0) to about (0, 1), because x' = x
    // cos - y sin and y' = x sin + y cos.
    result[0] = static_cast<float>(std::cos(a));
    result[1] = static_cast<float>(std::sin(a));
    result[4] = -result[1];
    result[5] = result[0];
    return result;
}

TMatrix TMatrix::CreateScaleMatrix(const TVec3& vScale) {
    return CreateScaleMatrix(vScale.m_X, vScale.m_Y, vScale.m_Z);
}

TMatrix TMatrix::CreateScaleMatrix(float vXScale, float vYScale, float vZScale) {
    TMatrix result;
    result[0] = vXScale;
    result[5] = vYScale;
    result[10] = vZScale;
    return result;
}

TMatrix TMatrix::CreateShearMatrix(const TVec3& vAmount) {
    TMatrix result;
    // Index 1 adds x times m_X to y, and index 4 adds y times m_Y to x. Example: an amount (0.5,
    // 0, 0) sends (2, 0) to (2, 1).
    result[1] = vAmount.m_X;
    result[4] = vAmount.m_Y;
    return result;
}

TMatrix TMatrix::CreateReflectionMatrix(float vX, float vY) {
    // Mirrors across the line through the origin in direction (vX, vY). The direction need not be
    // unit length because d divides it out. Example: (1, 0) gives diagonal entries 1 and -1, which
    // flips y.
    const double x = vX, y = vY, d = x * x + y * y;
    TMatrix result;
    result[0] = static_cast<float>((x * x - y * y) / d);
    result[1] = static_cast<float>(2 * x * y / d);
    result[4] = result[1];
    result[5] = static_cast<float>((y * y - x * x) / d);
    return result;
}

TMatrix& TMatrix::MakeIdentityMatrix() {
    return *this = TMatrix{};
}

TMatrix TMatrix::GetMultiply(const TMatrix& vMatrix) const {
    TMatrix result;
    for (size_t r = 0; r < 4; ++r) {
        for (size_t c = 0; c < 4; ++c) {
            double sum = 0;
            for (size_t k = 0; k < 4; ++k)
                sum += double{m_Matrix[4 * r + k]} * vMatrix.m_Matrix[4 * k + c];
            result.m_Matrix[4 * r + c] = static_cast<float>(sum);
        }
    }
    return result;
}

TMatrix& TMatrix::Multiply(const TMatrix& vMatrix) {
    return *this = GetMultiply(vMatrix);
}

TMatrix& TMatrix::Multiply(float vScalar) {
    // Scales all 16 entries, translation and the last column included.
    for (auto& element : m_Matrix) element *= vScalar;
    return *this;
}

void TMatrix::TransformSingle(float& vX, float& vY, float& vZ) const {
    const double x = vX, y = vY, z = vZ;
    const auto& m = m_Matrix;
    // The row-vector form: column j of the matrix gives output j, and indices 12 to 14 add the
    // translation.
    vX = static_cast<float>(x * m[0] + y * m[4] + z * m[8] + m[12]);
    vY = static_cast<float>(x * m[1] + y * m[5] + z * m[9] + m[13]);
    vZ = static_cast<float>(x * m[2] + y * m[6] + z * m[10] + m[14]);
}

TVec3& TMatrix::Transform(TVec3& vVec) const {
    TransformSingle(vVec.m_X, vVec.m_Y, vVec.m_Z);
    return vVec;
}

TVec3 TMatrix::Transform(float vX, float vY, float vZ) const {
    TransformSingle(vX, vY, vZ);
    return TVec3(vX, vY, vZ);
}

TMatrix& TMatrix::Transpose() {
    // Swaps each entry above the diagonal with its mirror below it, so each pair is exchanged
    // once.
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = r + 1; c < 4; ++c) std::swap(m_Matrix[4 * r + c], m_Matrix[4 * c + r]);
    return *this;
}

float TMatrix::Calc2x2Determinant(float vA, float vB, float vC, float vD) {
    return static_cast<float>(double{vA} * vD - double{vB} * vC);
}

float TMatrix::Calc3x3Determinant(float vA, float vB, float vC, float vD, float vE, float vF,
                                  float vG, float vH, float vI) {
    const double a = vA, b = vB, c = vC;
    return static_cast<float>(a * (double{vE} * vI - double{vF} * vH) -
                              b * (double{vD} * vI - double{vF} * vG) +
                              c * (double{vD} * vH - double{vE} * vG));
}

float TMatrix::GetDeterminant() const {
    double determinant = 0;
    for (int c = 0; c < 4; ++c) {
        const double sign = (c % 2 == 0) ? 1.0 : -1.0;
        // Cofactor expansion along the first row, with signs +, -, +, -.
        determinant += sign * m_Matrix[static_cast<size_t>(c)] * Minor(m_Matrix, 0, c);
    }
    return static_cast<float>(determinant);
}

TMatrix& TMatrix::Cofactor() {
    // Every minor must come from the original entries. Reading m_Matrix while overwriting it would
    // feed already replaced cofactors into later minors.
    const auto source = m_Matrix;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const double sign = ((r + c) % 2 == 0) ? 1.0 : -1.0;
            m_Matrix[static_cast<size_t>(4 * r + c)] =
                static_cast<float>(sign * Minor(source, r, c));
        }
    }
    return *this;
}

TMatrix& TMatrix::Invert() {
    const float determinant = GetDeterminant();
    // A determinant of exactly zero leaves the matrix as it was. A nearly singular matrix is still
    // inverted.
    if (determinant == 0.0f) return *this;
    Adjoint();
    return Multiply(static_cast<float>(1.0 / determinant));
}
