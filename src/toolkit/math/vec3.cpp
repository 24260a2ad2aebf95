/*
 * Vector arithmetic, rotation, binary coding and a debug marker for TVec3. Most arithmetic widens
 * the float components to double, computes once, and rounds back to float a single time. Mutating
 * calls return *this, so Normalize().Scale() and similar chains act on the same vector.
 */
#include "toolkit/math/vec3.h"

#include <cmath>
#include <numbers>

#include "toolkit/core/byte_stream.h"
#include "toolkit/core/debug_lines.h"

TVec3& TVec3::SetVec(float vX, float vY, float vZ) {
    m_X = vX;
    m_Y = vY;
    m_Z = vZ;
    return *this;
}

TVec3& TVec3::Add(float vX, float vY, float vZ) {
    m_X += vX;
    m_Y += vY;
    m_Z += vZ;
    return *this;
}

TVec3& TVec3::Sub(float vX, float vY, float vZ) {
    m_X -= vX;
    m_Y -= vY;
    m_Z -= vZ;
    return *this;
}

TVec3& TVec3::Scale(float vScalar) {
    m_X *= vScalar;
    m_Y *= vScalar;
    m_Z *= vScalar;
    return *this;
}

float TVec3::GetLength() const {
    // Squares are summed in double, so large components do not lose precision before the square
    // root.
    const double x = m_X, y = m_Y, z = m_Z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

float TVec3::GetDistance(float vX, float vY, float vZ) const {
    const double x = double{m_X} - vX, y = double{m_Y} - vY, z = double{m_Z} - vZ;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

bool TVec3::IsNormalized() const {
    return double{GetLength()} - 1.0 < 1e-11;
}

TVec3& TVec3::Normalize() {
    if (IsNormalized()) return *this;
    // Divides in double by the length; for example, (3, 4, 0) has length 5 and becomes (0.6, 0.8,
    // 0).
    const double length = GetLength();
    m_X = static_cast<float>(m_X / length);
    m_Y = static_cast<float>(m_Y / length);
    m_Z = static_cast<float>(m_Z / length);
    return *this;
}

TVec3& TVec3::SetLength(float vLength) {
    // For (3, 4, 0), SetLength(10) normalises to (0.6, 0.8, 0) and scales to (6, 8, 0).
    return Normalize().Scale(vLength);
}

TVec3& TVec3::Rotate(float vAngle) {
    // The radians are kept as a 32-bit float before taking cosine and sine.
    const auto r = static_cast<float>(static_cast<long double>(vAngle) *
                                      std::numbers::pi_v<long double> / 180.0L);
    // The radians were rounded to float, so turning (1, 0) by 90 gives about (-4.4e-8, 1) rather
    // than exactly (0, 1).
    const double c = std::cos(double{r}), s = std::sin(double{r});
    const double x = m_X, y = m_Y;
    m_X = static_cast<float>(x * c - y * s);
    m_Y = static_cast<float>(x * s + y * c);
    return *this;
}

// Shifts the pivot to the origin, rotates, and shifts back; (2, 0) turned 90 about (1, 0) ends at
// about (1, 1).
TVec3& TVec3::RotateAboutPoint(float vAngle, float vX, float vY) {
    m_X -= vX;
    m_Y -= vY;
    Rotate(vAngle);
    m_X += vX;
    m_Y += vY;
    return *this;
}

TVec3& TVec3::RotateAboutPoint(float vAngle, const TVec3& vPoint) {
    return RotateAboutPoint(vAngle, vPoint.m_X, vPoint.m_Y);
}

float TVec3::GetDot(float vX, float vY, float vZ) const {
    return static_cast<float>(double{m_X} * vX + double{m_Y} * vY + double{m_Z} * vZ);
}

TVec3& TVec3::Cross(float vX, float vY, float vZ) {
    // The old components are copied first, because m_X is overwritten before m_Y and m_Z are
    // computed.
    const double x = m_X, y = m_Y, z = m_Z;
    m_X = static_cast<float>(y * vZ - z * vY);
    m_Y = static_cast<float>(z * vX - x * vZ);
    m_Z = static_cast<float>(x * vY - y * vX);
    return *this;
}

bool TVec3::Equals(float vX, float vY, float vZ) const {
    return m_X == vX && m_Y == vY && m_Z == vZ;
}

void TVec3::Encode(lumora::TByteWriter& vWriter) const {
    vWriter.WriteF32(m_X);
    vWriter.WriteF32(m_Y);
    vWriter.WriteF32(m_Z);
}

bool TVec3::Decode(lumora::TByteReader& vReader, bool doDecode) {
    // The size check comes before any read, so a short stream never leaves the vector half
    // updated.
    if (vReader.Remaining() < 12) return false;
    float x = 0, y = 0, z = 0;
    vReader.ReadF32(x);
    vReader.ReadF32(y);
    vReader.ReadF32(z);
    SetVec(x, y, z);
    if (doDecode) EndianDecode();
    return true;
}

void TVec3::Render(float vSideLength, float vRed, float vGreen, float vBlue, float vAlpha) const {
    const float h = vSideLength;
    const float left = m_X - h, right = m_X + h, top = m_Y - h, bottom = m_Y + h;
    auto line = [&](float x1, float y1, float x2, float y2) {
        lumora::DrawDebugLine(x1, y1, x2, y2, vRed, vGreen, vBlue, vAlpha);
    };
    // The four edges of the square come first, then its two diagonals.
    line(left, top, right, top);
    line(right, top, right, bottom);
    line(right, bottom, left, bottom);
    line(left, bottom, left, top);
    line(left, top, right, bottom);
    line(right, top, left, bottom);
}
