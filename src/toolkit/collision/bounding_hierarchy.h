#pragma once
// Named groups of collision shapes: a coarse shape gates finer sub-hierarchies. A hierarchy
// owns its volumes and its sub-hierarchies; m_Parent is the enclosing hierarchy (which owns
// this one) or null at the top.
//
// Record (little-endian, no padding): name (256 bytes: length byte, 255 characters), volume
// count (4-byte signed), sub-hierarchy count (4-byte signed), then per volume its type byte
// (TBoundingVolumeType) and its record, then each sub-hierarchy record in the same form.
// Reading is bounds-checked: counts are checked against the bytes left, a pixel-exact record
// (type 3, whose 3 tint bytes name no node) is read and dropped, any other unknown type
// refuses the whole record.

#include <memory>
#include <string>
#include <vector>

#include "toolkit/collision/bounding_volume.h"

class TBoundingHierarchy {
  public:
    std::vector<std::unique_ptr<TBoundingVolume>> m_BoundingVolumes;
    std::vector<std::unique_ptr<TBoundingHierarchy>> m_BoundingHierarchies;
    std::string m_Name;  // at most 255 characters are stored
    TBoundingHierarchy* m_Parent = nullptr;

    explicit TBoundingHierarchy(std::string vName = {});
    TBoundingHierarchy(std::unique_ptr<TBoundingVolume> vBoundingVolume, std::string vName);
    TBoundingHierarchy(const TBoundingHierarchy&) = delete;
    TBoundingHierarchy& operator=(const TBoundingHierarchy&) = delete;
    ~TBoundingHierarchy();

    // Reads a hierarchy record at the reader's position; the stored name replaces vName.
    // Null (with a logged error, the reader's position unspecified) for a malformed record.
    static std::unique_ptr<TBoundingHierarchy> CreateDecode(lumora::TByteReader& vReader,
                                                            std::string vName, bool doDecode);

    // Returns the added volume.
    TBoundingVolume* AddBoundingVolume(std::unique_ptr<TBoundingVolume> vBoundingVolume);
    // Adopts vBoundingHierarchy as the last sub-hierarchy and returns it.
    TBoundingHierarchy* AddBoundingHierarchy(
        std::unique_ptr<TBoundingHierarchy> vBoundingHierarchy);
    // Hands back the sub-hierarchy with its parent cleared; null when it is not a child.
    std::unique_ptr<TBoundingHierarchy> RemoveBoundingHierarchy(
        TBoundingHierarchy* vBoundingHierarchy);

    // Points are in world (screen) coordinates.
    bool Intersect(const TVec3& vVec) const { return Intersect(vVec.m_X, vVec.m_Y, vVec.m_Z); }
    bool Intersect(float vX, float vY, float vZ) const;
    bool Intersect(const TBoundingVolume& vBoundingVolume) const;
    bool Intersect(const TBoundingHierarchy& vBoundingHierarchy) const;

    // Every volume, then every sub-hierarchy, takes copies of the two matrices.
    void UpdateBoundingVolumes(const TMatrix& vWorldMatrix, const TMatrix& vWorldInvertMatrix);
    void RenderBoundingVolumes() const;
    // A deep copy without matrices and without a parent.
    std::unique_ptr<TBoundingHierarchy> Clone() const;

    void Encode(lumora::TByteWriter& vWriter) const;
    // Replaces the contents with the record read; false (contents unchanged, error logged)
    // for a malformed record.
    bool Decode(lumora::TByteReader& vReader, bool doDecode);

    // Sub-hierarchies nest at most this deep in a file.
    static constexpr int MAX_DECODE_DEPTH = 32;

  private:
    bool DecodeAt(lumora::TByteReader& vReader, bool doDecode, int vDepth);
};
