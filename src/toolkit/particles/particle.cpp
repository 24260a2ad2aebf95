/*
 * Gives each particle its per-step look changes and keeps the pool's bookkeeping. Reset sizes the
 * motion blocks and the per-slot arrays together. SetExtraWork keeps m_NumWithExtraWork equal to
 * the number of slots with non-zero work bits, so DoExtraWork can return at once when no particle
 * needs turning or look changes. Move then integrates velocity and position for every slot in one
 * sweep over the blocks.
 */
#include "toolkit/particles/particle.h"

#include <algorithm>
#include <cmath>

#include "toolkit/math/transform.h"

namespace {

// Clamps to [0, 1]; for example 1.3 gives 1 and -0.2 gives 0.
float Clamp01(float v) {
    return v > 1 ? 1.0f : (v < 0 ? 0.0f : v);
}

}  // namespace

void TParticle::SetRotation(float vRotation) {
    if (std::isnan(vRotation)) return;
    m_Rotation = FoldRotation(vRotation);
}

// Phase changes read this to decide whether the slot gets the PARTICLE_CHANGES_LOOKS bit.
bool TParticle::HasLooksChanges() const {
    return !m_AnchorChange.Equals(0, 0, 0) || !m_PivotChange.Equals(0, 0, 0) ||
           !m_ScaleChange.Equals(0, 0, 0) || !m_ShearChange.Equals(0, 0, 0) ||
           m_RotationChange != 0 || m_BeforeShearRotationChange != 0 || m_AlphaChange != 0 ||
           m_RedTintChange != 0 || m_BlueTintChange != 0 || m_GreenTintChange != 0 ||
           m_LightnessChange != 0;
}

// Each value moves linearly by rate times seconds; for example alpha 0.5 with a rate of -0.2 per
// second over 0.5 s becomes 0.4. Only the colours, alpha and lightness are clamped, so an
// overshoot at a phase's end stays in [0, 1]. Anchor, pivot, scale and shear are not clamped.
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
    // Rounds up to whole blocks; 20 slots with 8 per block make 3 blocks, so the motion arrays
    // hold 24 slots.
    const std::size_t blocks =
        (vCount + TParticleMotionBlock::SLOTS - 1) / TParticleMotionBlock::SLOTS;
    m_Motion.assign(blocks, TParticleMotionBlock{});
    m_Active.assign(vCount, 0);
    m_ExtraWork.assign(vCount, 0);
    m_NumWithExtraWork = 0;
    m_Looks.assign(vCount, TParticle{});
}

void TParticlePool::Deactivate(std::size_t i) {
    // Goes through SetExtraWork so the count of slots with work drops before the slot is cleared.
    SetExtraWork(i, 0);
    m_Active[i] = 0;
}

void TParticlePool::DeactivateAll() {
    // Clears the flags and the count directly; looks and motion stay stale until births overwrite
    // them.
    std::fill(m_Active.begin(), m_Active.end(), 0);
    std::fill(m_ExtraWork.begin(), m_ExtraWork.end(), 0);
    m_NumWithExtraWork = 0;
}

void TParticlePool::SetExtraWork(std::size_t i, uint8_t vWork) {
    // Adds one for the new value and removes one for the old, so rewriting the same non-zero bits
    // leaves the count unchanged, and clearing a slot that had bits lowers it by one.
    m_NumWithExtraWork += (vWork != 0 ? 1 : 0);
    m_NumWithExtraWork -= (m_ExtraWork[i] != 0 ? 1 : 0);
    m_ExtraWork[i] = vWork;
}

void TParticlePool::TurnVelocity(std::size_t i, float vDegrees) {
    TVec3 velocity(VelocityX(i), VelocityY(i), 0);
    velocity.Rotate(vDegrees);
    VelocityX(i) = velocity.m_X;
    VelocityY(i) = velocity.m_Y;
}

void TParticlePool::DoExtraWork(float vElaspedTime) {
    // Most steps end here because no slot needs turning or changing looks.
    if (m_NumWithExtraWork == 0) return;
    const float t = vElaspedTime / 1000.0f;
    for (std::size_t i = 0; i < Size(); ++i) {
        const uint8_t work = m_ExtraWork[i];
        if (work & PARTICLE_TURNS) TurnVelocity(i, m_Looks[i].m_VelocityDirectionChange);
        if (work & PARTICLE_CHANGES_LOOKS) m_Looks[i].ChangeLooks(t);
    }
}

void TParticlePool::Move(float vElaspedTime, float vGravityX, float vGravityY) {
    // The step is given in ms and the rates are per second.
    const float t = vElaspedTime / 1000.0f;
    for (TParticleMotionBlock& b : m_Motion) {
        for (std::size_t k = 0; k < TParticleMotionBlock::SLOTS; ++k) {
            b.m_TimeToLive[k] -= vElaspedTime;
            // Velocity is updated before position, so the position uses the new velocity; from
            // rest with acceleration 100 over 0.1 s, velocity becomes 10 and x grows by 1.
            b.m_VelocityX[k] += (b.m_AccelerationX[k] + vGravityX) * t;
            b.m_VelocityY[k] += (b.m_AccelerationY[k] + vGravityY) * t;
            b.m_X[k] += b.m_VelocityX[k] * t;
            b.m_Y[k] += b.m_VelocityY[k] * t;
        }
    }
}
