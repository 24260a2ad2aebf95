/*
 * Builds a node's transform, folds its angle, and turns the pose into matrix steps.
 * ConcatTransform appends those steps, then the parent's matrix, to a caller's matrix. Each
 * TMatrix step acts after the ones already held, so the call order below is the order in which
 * points are transformed.
 */
#include "toolkit/math/transform.h"

#include <cmath>

TTransform::TTransform(const TVec3& vPosition, const TVec3& vAnchor, const TVec3& vPivot,
                       float vRotation, const TVec3& vScale, const TVec3& vShear,
                       float vBeforeShearRotation, float vRed, float vBlue, float vGreen,
                       float vAlpha, bool vFlipX, bool vFlipY, float vLightness, bool vVisible) {
    Init(vPosition, vAnchor, vPivot, vRotation, vScale, vShear, vBeforeShearRotation, vRed, vBlue,
         vGreen, vAlpha, vFlipX, vFlipY, vLightness, vVisible);
}

void TTransform::Init(const TVec3& vPosition, const TVec3& vAnchor, const TVec3& vPivot,
                      float vRotation, const TVec3& vScale, const TVec3& vShear,
                      float vBeforeShearRotation, float vRed, float vBlue, float vGreen,
                      float vAlpha, bool vFlipX, bool vFlipY, float vLightness, bool vVisible) {
    m_Position = vPosition;
    m_Anchor = vAnchor;
    m_Pivot = vPivot;
    m_Rotation = vRotation;
    m_Scale = vScale;
    m_Shear = vShear;
    m_BeforeShearRotation = vBeforeShearRotation;
    m_Red = vRed;
    m_Blue = vBlue;
    m_Green = vGreen;
    m_Alpha = vAlpha;
    m_FlipX = vFlipX;
    m_FlipY = vFlipY;
    m_Lightness = vLightness;
    m_Visible = vVisible;
    m_Active = true;
    m_TopLeftUV = TVec3(0, 0, 0);
    m_TopRightUV = TVec3(1, 0, 0);
    m_BottomRightUV = TVec3(1, 1, 0);
    m_BottomLeftUV = TVec3(0, 1, 0);
}

float FoldRotation(float vRotation) {
    // Splitting off the fraction lets fmod work on whole degrees. For example, 725.5 gives 5 + 0.5
    // = 5.5, and -190 stays -190 until the branch below lifts it to 170.
    const double whole = std::trunc(double{vRotation});
    const double fraction = double{vRotation} - whole;
    double folded = fraction + std::fmod(whole, 360.0);  // fmod keeps the sign of the dividend
    // The sum lies in (-361, 361), so one correction of 360 is enough; exactly 180 becomes -180.
    if (folded < -180.0)
        folded += 360.0;
    else if (folded >= 180.0)
        folded -= 360.0;
    return static_cast<float>(folded);
}

void TTransform::SetRotation(float vRotation) {
    if (std::isnan(vRotation)) return;
    m_Rotation = FoldRotation(vRotation);
}

void TTransform::ConcatTransform(TMatrix& vDestination, const TMatrix& vParent) const {
    const TVec3 offset = m_Anchor.GetAdd(m_Pivot);
    const bool hasAnchorOrPivot = !m_Anchor.Equals(0, 0, 0) || !m_Pivot.Equals(0, 0, 0);
    // Moves anchor + pivot to the origin, so that scale and rotation turn about the pivot. With
    // anchor (10, 0), pivot (5, 0) and position (100, 0), the point (15, 0) goes to (0, 0), and
    // the last translation brings it to (105, 0).
    if (hasAnchorOrPivot) vDestination.Translate(-offset.m_X, -offset.m_Y, -offset.m_Z);
    if (m_FlipX || m_FlipY) {
        TMatrix reflection;
        // Both flips are gathered in one matrix: Reflect(0, 1) mirrors across the y axis and
        // negates x, while Reflect(1, 0) mirrors across the x axis and negates y.
        if (m_FlipX) reflection.Reflect(0, 1);
        if (m_FlipY) reflection.Reflect(1, 0);
        vDestination.Multiply(reflection);
    }
    if (!m_Scale.Equals(1, 1, 1)) vDestination.Scale(m_Scale);
    if (m_BeforeShearRotation != 0) vDestination.Rotate(m_BeforeShearRotation);
    if (!m_Shear.Equals(0, 0, 0)) vDestination.Shear(m_Shear);
    if (m_Rotation != 0) vDestination.Rotate(m_Rotation);
    if (!m_Pivot.Equals(0, 0, 0) || !m_Position.Equals(0, 0, 0))
        vDestination.Translate(m_Pivot.GetAdd(m_Position));
    // The parent comes last, so it acts on the node's already posed points.
    vDestination.Multiply(vParent);
}
