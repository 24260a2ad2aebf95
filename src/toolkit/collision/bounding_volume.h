#pragma once
// The common base of every collision shape. A shape is defined in its owner's local (image)
// coordinates and tested through the owner's world matrix and its inverse, which Update hands
// over. The shape keeps copies of both, so it can never dangle: whoever moves the owner calls
// Update again before testing (scene nodes do so every frame). A shape that was never updated
// answers false to every test.
//
// Binary records (little-endian, no padding; a name is 256 bytes): see each shape's Encode.
// The type byte that precedes a record in a hierarchy is written by the hierarchy.

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/math/matrix.h"

namespace lumora {
class TByteReader;
class TByteWriter;
}  // namespace lumora

enum TBoundingVolumeType : uint8_t {
    tBoundingCircleType = 0,
    tBoundingBoxType = 1,
    tBoundingPolygonType = 2,
    tPixelPerfectCollisionType = 3,
};

class TBoundingCircle;
class TBoundingBox;
class TBoundingPolygon;

class TBoundingVolume {
  public:
    std::string m_Name;  // at most 255 characters are stored
    uint8_t m_RedTint = 255;
    uint8_t m_BlueTint = 0;
    uint8_t m_GreenTint = 0;

    explicit TBoundingVolume(std::string vName) : m_Name(std::move(vName)) {}
    virtual ~TBoundingVolume() = default;

    virtual bool Intersect(const TBoundingVolume& vBoundingVolume) const = 0;
    bool Intersect(const TVec3& vVec) const { return Intersect(vVec.m_X, vVec.m_Y, vVec.m_Z); }
    // The point is in world (screen) coordinates.
    virtual bool Intersect(float vX, float vY, float vZ) const = 0;
    virtual TBoundingVolumeType GetType() const = 0;
    // Takes copies of the owner's world matrix and its inverse.
    virtual void Update(const TMatrix& vWorldMatrix, const TMatrix& vWorldInvertMatrix);
    // Debug outline through the installed debug line routine.
    virtual void Render() const = 0;
    // A deep copy without matrices: it answers false until its first Update.
    virtual std::unique_ptr<TBoundingVolume> Clone() const = 0;
    // Writes the shape's record (without the type byte).
    virtual void Encode(lumora::TByteWriter& vWriter) const = 0;
    // Reads the shape's record; false, with the shape unchanged, when the bytes run out.
    virtual bool Decode(lumora::TByteReader& vReader, bool doDecode) = 0;

    bool HasMatrices() const { return m_HasMatrices; }
    const TMatrix& GetWorldMatrix() const { return m_WorldMatrix; }
    const TMatrix& GetWorldInvertMatrix() const { return m_WorldInvertMatrix; }

  protected:
    TBoundingVolume(const TBoundingVolume& vOther);
    TBoundingVolume& operator=(const TBoundingVolume&) = delete;

    // The record suffix shared by every shape: red, green, blue.
    void EncodeTint(lumora::TByteWriter& vWriter) const;
    bool DecodeTint(lumora::TByteReader& vReader);
    void DrawLine(const TVec3& vFrom, const TVec3& vTo) const;

    TMatrix m_WorldMatrix;
    TMatrix m_WorldInvertMatrix;
    bool m_HasMatrices = false;
};
