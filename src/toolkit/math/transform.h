#pragma once
// The editable pose, colour and visibility of one scene node. Colour channels taken as
// separate arguments come in the order red, blue, green; SetRGB alone takes red, green, blue.

#include "toolkit/math/matrix.h"
#include "toolkit/math/vec3.h"

class TTransform {
  public:
    TVec3 m_Position;
    TVec3 m_Anchor;
    TVec3 m_Pivot;
    TVec3 m_Scale{1, 1, 1};
    float m_Rotation = 0;  // kept in [-180, 180) by SetRotation
    float m_BeforeShearRotation = 0;
    TVec3 m_Shear;
    float m_Red = 1;
    float m_Blue = 1;
    float m_Green = 1;
    float m_Alpha = 1;
    bool m_FlipX = false;
    bool m_FlipY = false;
    float m_Lightness = 1;
    bool m_Visible = true;
    bool m_Active = true;
    TVec3 m_TopLeftUV{0, 0, 0};
    TVec3 m_TopRightUV{1, 0, 0};
    TVec3 m_BottomRightUV{1, 1, 0};
    TVec3 m_BottomLeftUV{0, 1, 0};

    TTransform() = default;
    explicit TTransform(const TVec3& vPosition) : m_Position(vPosition) {}
    TTransform(const TVec3& vPosition, const TVec3& vAnchor, const TVec3& vPivot, float vRotation,
               const TVec3& vScale, const TVec3& vShear, float vBeforeShearRotation, float vRed,
               float vBlue, float vGreen, float vAlpha, bool vFlipX, bool vFlipY, float vLightness,
               bool vVisible);
    // Stores every argument as given (no clamping, no angle folding), sets active and resets
    // the texture coordinates.
    void Init(const TVec3& vPosition, const TVec3& vAnchor, const TVec3& vPivot, float vRotation,
              const TVec3& vScale, const TVec3& vShear, float vBeforeShearRotation, float vRed,
              float vBlue, float vGreen, float vAlpha, bool vFlipX, bool vFlipY, float vLightness,
              bool vVisible);
    TTransform Clone() const { return *this; }

    // Ignores NaN; folds the angle into [-180, 180).
    void SetRotation(float vRotation);
    float GetRotation() const { return m_Rotation; }
    void SetRed(float vRed) { m_Red = Clamp01(vRed); }
    void SetBlue(float vBlue) { m_Blue = Clamp01(vBlue); }
    void SetGreen(float vGreen) { m_Green = Clamp01(vGreen); }
    void SetRGB(float vR, float vG, float vB) {
        SetRed(vR);
        SetGreen(vG);
        SetBlue(vB);
    }
    // Visibility and activity go together.
    void SetVisible(bool vValue) {
        m_Visible = vValue;
        m_Active = vValue;
    }

    // Appends this transform's steps to vDestination, then the parent matrix: anchor and pivot
    // offset, flips, scale, rotation before shear, shear, rotation, pivot and position, parent.
    // Neutral steps are skipped.
    void ConcatTransform(TMatrix& vDestination, const TMatrix& vParent) const;

  private:
    static float Clamp01(float v) { return v > 1 ? 1.0f : (v < 0 ? 0.0f : v); }
};

// The angle folding of SetRotation, for callers that fold angles themselves.
float FoldRotation(float vRotation);
