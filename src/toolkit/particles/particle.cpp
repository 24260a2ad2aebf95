#include "toolkit/particles/particle.h"

#include <cmath>

#include "toolkit/math/transform.h"

namespace {

float Clamp01(float v) {
    return v > 1 ? 1.0f : (v < 0 ? 0.0f : v);
}

// v += (vOwn + vExtra) * t, then p += v * t, for one axis of every slot. One axis at a time
// keeps the loop to three arrays, which the compiler turns into vector code.
void MoveAxis(float* vPosition, float* vVelocity, const float* vAcceleration, float vExtra,
              float vSeconds, std::size_t vCount) {
    for (std::size_t i = 0; i < vCount; ++i) {
        vVelocity[i] += (vAcceleration[i] + vExtra) * vSeconds;
        vPosition[i] += vVelocity[i] * vSeconds;
    }
}

}  // namespace

void TParticle::SetRotation(float vRotation) {
    if (std::isnan(vRotation)) return;
    m_Rotation = FoldRotation(vRotation);
}

bool TParticle::HasLooksChanges() const {
    return !m_AnchorChange.Equals(0, 0, 0) || !m_PivotChange.Equals(0, 0, 0) ||
           !m_ScaleChange.Equals(0, 0, 0) || !m_ShearChange.Equals(0, 0, 0) ||
           m_RotationChange != 0 || m_BeforeShearRotationChange != 0 || m_AlphaChange != 0 ||
           m_RedTintChange != 0 || m_BlueTintChange != 0 || m_GreenTintChange != 0 ||
           m_LightnessChange != 0;
}

void TParticle::ChangeLooks(float t) {
    m_Anchor.m_X += m_AnchorChange.m_X * t;
    m_Anchor.m_Y += m_AnchorChange.m_Y * t;
    m_Pivot.m_X += m_PivotChange.m_X * t;
    m_Pivot.m_Y += m_PivotChange.m_Y * t;
    m_Scale.m_X += m_ScaleChange.m_X * t;
    m_Scale.m_Y += m_ScaleChange.m_Y * t;
    m_Shear.m_X += m_ShearChange.m_X * t;
    m_Shear.m_Y += m_ShearChange.m_Y * t;
    if (m_RotationChange != 0) SetRotation(m_Rotation + m_RotationChange * t);
    m_BeforeShearRotation += m_BeforeShearRotationChange * t;
    m_Alpha = Clamp01(m_Alpha + m_AlphaChange * t);
    m_Red = Clamp01(m_Red + m_RedTintChange * t);
    m_Blue = Clamp01(m_Blue + m_BlueTintChange * t);
    m_Green = Clamp01(m_Green + m_GreenTintChange * t);
    m_Lightness = Clamp01(m_Lightness + m_LightnessChange * t);
}

void TParticlePool::Reset(std::size_t vCount) {
    for (std::vector<float>* field : {&m_X, &m_Y, &m_VelocityX, &m_VelocityY, &m_AccelerationX,
                                      &m_AccelerationY, &m_TimeToLive})
        field->assign(vCount, 0.0f);
    m_Active.assign(vCount, 0);
    m_ExtraWork.assign(vCount, 0);
    m_Looks.assign(vCount, TParticle{});
}

void TParticlePool::Move(float vElaspedTime, float vGravityX, float vGravityY) {
    const float t = vElaspedTime / 1000.0f;
    const std::size_t n = Size();
    for (float& left : m_TimeToLive) left -= vElaspedTime;
    MoveAxis(m_X.data(), m_VelocityX.data(), m_AccelerationX.data(), vGravityX, t, n);
    MoveAxis(m_Y.data(), m_VelocityY.data(), m_AccelerationY.data(), vGravityY, t, n);
}
