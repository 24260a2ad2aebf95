/*
 * Holds what every shape shares: the matrices handed over by Update, the tint record and line
 * drawing in the tint colour.
 */
#include "toolkit/collision/bounding_volume.h"

#include "toolkit/core/byte_stream.h"
#include "toolkit/core/debug_lines.h"

// Only the name and tint are copied; the matrices stay default and m_HasMatrices stays false,
// which makes a clone answer false until its first Update.
TBoundingVolume::TBoundingVolume(const TBoundingVolume& vOther)
    : m_Name(vOther.m_Name),
      m_RedTint(vOther.m_RedTint),
      m_BlueTint(vOther.m_BlueTint),
      m_GreenTint(vOther.m_GreenTint) {}

void TBoundingVolume::Update(const TMatrix& vWorldMatrix, const TMatrix& vWorldInvertMatrix) {
    m_WorldMatrix = vWorldMatrix;
    m_WorldInvertMatrix = vWorldInvertMatrix;
    m_HasMatrices = true;
}

void TBoundingVolume::EncodeTint(lumora::TByteWriter& vWriter) const {
    vWriter.WriteU8(m_RedTint);
    vWriter.WriteU8(m_GreenTint);
    vWriter.WriteU8(m_BlueTint);
}

bool TBoundingVolume::DecodeTint(lumora::TByteReader& vReader) {
    // All three bytes are checked first, so the reads below need no checks of their own.
    if (vReader.Remaining() < 3) return false;
    vReader.ReadU8(m_RedTint);
    vReader.ReadU8(m_GreenTint);
    vReader.ReadU8(m_BlueTint);
    return true;
}

void TBoundingVolume::DrawLine(const TVec3& vFrom, const TVec3& vTo) const {
    // Tint bytes 0 to 255 become colour parts 0 to 1 at full opacity; only x and y reach the line,
    // and z is dropped.
    lumora::DrawDebugLine(vFrom.m_X, vFrom.m_Y, vTo.m_X, vTo.m_Y, m_RedTint / 255.0f,
                          m_GreenTint / 255.0f, m_BlueTint / 255.0f, 1.0f);
}
