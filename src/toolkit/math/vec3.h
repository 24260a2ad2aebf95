#pragma once
// A point or direction in the logical 1024 by 768 screen space (x right, y down). A value
// type: the operations that the toolkit calls Get... return a new vector, every other operation
// changes the receiver and returns it so that calls chain.

namespace lumora {
class TByteReader;
class TByteWriter;
}  // namespace lumora

class TVec3 {
  public:
    float m_X = 0.0f;
    float m_Y = 0.0f;
    float m_Z = 0.0f;

    constexpr TVec3() = default;
    constexpr TVec3(float vX, float vY, float vZ) : m_X(vX), m_Y(vY), m_Z(vZ) {}

    TVec3& SetVec(float vX, float vY, float vZ);
    TVec3& SetVec(const TVec3& v) { return *this = v; }
    TVec3& Copy(const TVec3& v) { return *this = v; }

    TVec3& Add(const TVec3& v) { return Add(v.m_X, v.m_Y, v.m_Z); }
    TVec3& Add(float vX, float vY, float vZ);
    TVec3& Sub(const TVec3& v) { return Sub(v.m_X, v.m_Y, v.m_Z); }
    TVec3& Sub(float vX, float vY, float vZ);
    TVec3 GetAdd(const TVec3& v) const { return TVec3(*this).Add(v); }
    TVec3 GetAdd(float vX, float vY, float vZ) const { return TVec3(*this).Add(vX, vY, vZ); }
    TVec3 GetSub(const TVec3& v) const { return TVec3(*this).Sub(v); }
    TVec3 GetSub(float vX, float vY, float vZ) const { return TVec3(*this).Sub(vX, vY, vZ); }
    TVec3& Scale(float vScalar);

    float GetLength() const;
    float GetDistance(const TVec3& v) const { return GetDistance(v.m_X, v.m_Y, v.m_Z); }
    float GetDistance(float vX, float vY, float vZ) const;
    // True for every vector no longer than 1 (the comparison has no absolute value), so
    // Normalize leaves short vectors, the zero vector included, as they are.
    bool IsNormalized() const;
    TVec3& Normalize();
    TVec3& SetLength(float vLength);

    // Degrees; with y down a positive angle turns clockwise on screen. z is never touched.
    TVec3& Rotate(float vAngle);
    TVec3& RotateAboutPoint(float vAngle, float vX, float vY);
    TVec3& RotateAboutPoint(float vAngle, const TVec3& vPoint);

    float GetDot(const TVec3& v) const { return GetDot(v.m_X, v.m_Y, v.m_Z); }
    float GetDot(float vX, float vY, float vZ) const;
    TVec3& Cross(const TVec3& v) { return Cross(v.m_X, v.m_Y, v.m_Z); }
    TVec3& Cross(float vX, float vY, float vZ);
    TVec3 GetCross(const TVec3& v) const { return TVec3(*this).Cross(v); }
    TVec3 GetRHNormal() const { return TVec3(-m_Y, m_X, m_Z); }

    // Exact comparison, no tolerance.
    bool Equals(const TVec3& v) const { return Equals(v.m_X, v.m_Y, v.m_Z); }
    bool Equals(float vX, float vY, float vZ) const;
    TVec3 Clone() const { return *this; }

    // Binary form: x, y, z as little-endian 32-bit floats, 12 bytes.
    void Encode(lumora::TByteWriter& vWriter) const;
    // False (vector unchanged) when fewer than 12 bytes are left.
    bool Decode(lumora::TByteReader& vReader, bool doDecode);
    // Converts each component from the stored byte order; the stream is read as little-endian
    // already, so this is the identity.
    TVec3& EndianDecode() { return *this; }

    // Debug marker: a square of half side vSideLength and its diagonals.
    void Render(float vSideLength, float vRed, float vGreen, float vBlue, float vAlpha) const;
};
