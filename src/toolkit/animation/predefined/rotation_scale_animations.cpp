/*
 * Turns and scales a scene node on each animation step, in degrees or scale units per second
 * through PerFrame, and resets per-run state in OnStartAnimation. Rotations go through
 * SetRotation. Animations that can undo their effect keep the amount they added in
 * m_CurrentRotation or m_PreviousRotationChange and subtract it in OnStopAnimation. The timed
 * animations end through TAnimationTimer::Step, called after the step's work. The rotate-by and
 * scale animations end on reaching their target, and the mouse rotation never ends itself. A
 * missing node ends any of them at once.
 */
#include "toolkit/animation/predefined/rotation_scale_animations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/animation/predefined/animation_random.h"
#include "toolkit/collision/mouse_handler.h"

TRotationAnim::TRotationAnim(TBaseSceneNode* vSceneNode, float vDegreesPerSec,
                             bool vIsRotatingClockwise, bool vUseTimer, float vDuration)
    : TNodeAnimation(vSceneNode),
      m_DegreesPerSec(vDegreesPerSec),
      m_IsRotatingClockwise(vIsRotatingClockwise),
      m_Timer{vUseTimer, vDuration, vDuration} {}

bool TRotationAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    if (!t) return true;
    const float step = PerFrame(m_DegreesPerSec, vElaspedTime);
    // Clockwise adds to the angle; otherwise it subtracts. Example: 90°/s over 20 ms turns 1.8°.
    t->SetRotation(t->m_Rotation + (m_IsRotatingClockwise ? step : -step));
    // Without a timer this keeps turning forever.
    return m_Timer.Step(vElaspedTime);
}

TRotateByAnim::TRotateByAnim(TBaseSceneNode* vSceneNode, float vRotateBy, float vDegreesPerSec,
                             bool vIsRotatingClockwise)
    : TNodeAnimation(vSceneNode),
      m_RotateBy(std::fabs(vRotateBy)),
      m_DegreesPerSec(vDegreesPerSec),
      m_IsRotatingClockwise(vIsRotatingClockwise) {}

TRotateByAnim::TRotateByAnim(TBaseSceneNode* vSceneNode, float vRotateBy, bool vIsRotatingClockwise,
                             float vDuration)
    : TRotateByAnim(vSceneNode, vRotateBy,
                    vDuration > 0 ? std::fabs(vRotateBy) / (vDuration / 1000) : 0,
                    vIsRotatingClockwise) {}

void TRotateByAnim::SetRotateBy(float vRotateBy) {
    // Takes effect at the next start, since m_DegreesLeft is loaded only in OnStartAnimation.
    m_RotateBy = std::fabs(vRotateBy);
}

bool TRotateByAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    // m_DegreesLeft stays 0 until OnStartAnimation, so a Run before the start ends at once.
    if (!t || m_DegreesLeft <= 0) return true;
    // The last turn is clipped to what is left. Example: 90° at 180°/s with 16 ms steps turns
    // 2.88° a step, and the final step takes only the remainder, so the total is exactly 90°.
    const float turn = std::min(PerFrame(m_DegreesPerSec, vElaspedTime), m_DegreesLeft);
    t->SetRotation(t->m_Rotation + (m_IsRotatingClockwise ? turn : -turn));
    m_DegreesLeft -= turn;
    return m_DegreesLeft <= 0;
}

TRotateBounceAnim::TRotateBounceAnim(TBaseSceneNode* vNode, float vMinRotationDelta,
                                     float vMaxRotationDelta, float vCycleDuration,
                                     bool vResetRotationOnStop, bool vUseTimer,
                                     float vTimerDuration)
    : TNodeTimeAnimation(vNode, vCycleDuration, true, true, 1.0f, TLinear),
      m_MinRotationDelta(vMinRotationDelta),
      m_MaxRotationDelta(vMaxRotationDelta),
      m_ResetRotationOnStop(vResetRotationOnStop),
      m_Timer{vUseTimer, vTimerDuration, vTimerDuration} {}

bool TRotateBounceAnim::SetT(float vT, float vElaspedTime) {
    TTransform* t = Transform();
    if (!t) return true;
    // Takes off the offset this animation last added, so rotation changes made elsewhere between
    // steps are kept.
    float rotation = t->m_Rotation - m_CurrentRotation;
    // Example: min -10, max 10 and vT 0.25 give an offset of -5.
    m_CurrentRotation = m_MinRotationDelta + (m_MaxRotationDelta - m_MinRotationDelta) * vT;
    // With m_Reverse set the offset swings on the opposite side.
    if (m_Reverse) m_CurrentRotation = -m_CurrentRotation;
    rotation += m_CurrentRotation;
    t->SetRotation(rotation);
    return m_Timer.Step(vElaspedTime);
}

void TRotateBounceAnim::OnStartAnimation() {
    // The base animation restarts before the own countdown and offset are cleared.
    TNodeTimeAnimation::OnStartAnimation();
    m_Timer.Reset();
    m_CurrentRotation = 0;
}

void TRotateBounceAnim::OnStopAnimation() {
    TTransform* t = Transform();
    // Subtracts the offset still applied, returning to the rotation without the swing, but only
    // when reset on stop was requested.
    if (t && m_ResetRotationOnStop) t->SetRotation(t->m_Rotation - m_CurrentRotation);
    m_CurrentRotation = 0;
}

TRotateShakeAnim::TRotateShakeAnim(TBaseSceneNode* vSceneNode, float vMinRotation,
                                   float vMaxRotation, float vRotationChangeDelay,
                                   bool vReturnToOriginalRotationOnStop, bool vUseTimer,
                                   float vDuration)
    : TNodeAnimation(vSceneNode),
      m_MinRotation(vMinRotation),
      m_MaxRotation(vMaxRotation),
      m_RotationChangeDelay(vRotationChangeDelay),
      m_ReturnToOriginalRotationOnStop(vReturnToOriginalRotationOnStop),
      m_Timer{vUseTimer, vDuration, vDuration} {}

void TRotateShakeAnim::OnStartAnimation() {
    // The delay restarts full, so the first jolt comes one delay after the start.
    m_RotationChangeDelayTimeLeft = m_RotationChangeDelay;
    m_PreviousRotationChange = 0;
    m_Timer.Reset();
}

void TRotateShakeAnim::OnStopAnimation() {
    TTransform* t = Transform();
    if (t && m_ReturnToOriginalRotationOnStop)
        t->SetRotation(t->m_Rotation - m_PreviousRotationChange);
    m_PreviousRotationChange = 0;
}

bool TRotateShakeAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    if (!t) return true;
    // The rotation changes only once per m_RotationChangeDelay; between changes only the countdown
    // moves. Example: a 100 ms delay with 16 ms steps changes on the 7th step, when 100 - 112 goes
    // below zero.
    m_RotationChangeDelayTimeLeft -= vElaspedTime;
    if (m_RotationChangeDelayTimeLeft <= 0) {
        m_RotationChangeDelayTimeLeft = m_RotationChangeDelay;
        // A countdown that has already run out ends the animation when a change is due, without a
        // further jolt.
        if (m_Timer.m_UseTimer && m_Timer.m_TimeLeft <= 0) return true;
        // Example: rotation 25 with a previous change of -5 gives a base of 30. An amount of 5
        // sets 25 again and stores -5, so the next base is 30 once more.
        const float base = t->m_Rotation - m_PreviousRotationChange;
        const auto amount =
            static_cast<float>(m_MinRotation + AnimationRandom() * (m_MaxRotation - m_MinRotation));
        t->SetRotation(base - amount);
        m_PreviousRotationChange = -amount;
    }
    return m_Timer.Step(vElaspedTime);
}

TMouseRotationFixedPositionAnim::TMouseRotationFixedPositionAnim(TBaseSceneNode* vSceneNode,
                                                                 const TVec3& vFixedPosition)
    : TNodeAnimation(vSceneNode), m_FixedPosition(vFixedPosition) {}

bool TMouseRotationFixedPositionAnim::Run(float) {
    TTransform* t = Transform();
    if (!t) return true;
    if (!MOUSE_HANDLER) return false;
    const TMouse& now = MOUSE_HANDLER->m_NewMouseState;
    const TMouse& before = MOUSE_HANDLER->m_OldMouseState;
    const TVec3 mouse(static_cast<float>(now.X), static_cast<float>(now.Y), 0);
    // Nothing happens when the mouse has not moved or sits on the pivot, which also keeps a
    // zero-length vector out of Normalize.
    if ((now.X == before.X && now.Y == before.Y) || mouse.Equals(m_FixedPosition)) return false;
    // u points from the pivot to the mouse now, w to where it was at the previous state.
    const TVec3 u = mouse.GetSub(m_FixedPosition).Normalize();
    const TVec3 w = TVec3(static_cast<float>(before.X), static_cast<float>(before.Y), 0)
                        .Sub(m_FixedPosition)
                        .Normalize();
    // The angle between the two directions, in degrees, from the acos of their dot product.
    const auto angle =
        static_cast<float>(std::acos(double{u.GetDot(w)}) * 180.0 / std::numbers::pi);
    // The sign of the cross product's Z picks the direction: positive subtracts the angle,
    // otherwise it is added.
    const float crossZ = u.GetCross(w).m_Z;
    t->SetRotation(crossZ > 0 ? t->m_Rotation - angle : t->m_Rotation + angle);
    return false;
}

TScaleAnim::TScaleAnim(TBaseSceneNode* vSceneNode, const TVec3& vMinScale, const TVec3& vMaxScale,
                       const TVec3& vDeltaChangePerSec, bool vIsScalingUp)
    : TNodeAnimation(vSceneNode),
      m_MinScale(vMinScale),
      m_MaxScale(vMaxScale),
      m_DeltaChangePerSec(vDeltaChangePerSec),
      m_IsScalingUp(vIsScalingUp) {}

namespace {
// Per-second rate that takes X and Y from vMin to vMax in vDuration milliseconds, with Z zero. A
// duration that is not positive, or NaN, gives a zero rate. Example: (1,1) to (2,3) over 500 ms
// gives (2,4) per second.
TVec3 RateOver(const TVec3& vMin, const TVec3& vMax, float vDuration) {
    if (!(vDuration > 0)) return TVec3();
    const float seconds = vDuration / 1000;
    return TVec3((vMax.m_X - vMin.m_X) / seconds, (vMax.m_Y - vMin.m_Y) / seconds, 0);
}
}  // namespace

TScaleAnim::TScaleAnim(TBaseSceneNode* vSceneNode, const TVec3& vMinScale, const TVec3& vMaxScale,
                       float vDuration, bool vIsScalingUp)
    : TScaleAnim(vSceneNode, vMinScale, vMaxScale, RateOver(vMinScale, vMaxScale, vDuration),
                 vIsScalingUp) {}

bool TScaleAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    if (!t) return true;
    TVec3& scale = t->m_Scale;
    const float dx = PerFrame(m_DeltaChangePerSec.m_X, vElaspedTime);
    const float dy = PerFrame(m_DeltaChangePerSec.m_Y, vElaspedTime);
    if (m_IsScalingUp) {
        // Ends one call after the target is reached. The clamp below keeps each axis from passing
        // its bound.
        if (scale.Equals(m_MaxScale)) return true;
        scale.m_X = std::min(scale.m_X + dx, m_MaxScale.m_X);
        scale.m_Y = std::min(scale.m_Y + dy, m_MaxScale.m_Y);
        return false;
    }
    // Scaling down mirrors scaling up, clamped from below at m_MinScale.
    if (scale.Equals(m_MinScale)) return true;
    scale.m_X = std::max(scale.m_X - dx, m_MinScale.m_X);
    scale.m_Y = std::max(scale.m_Y - dy, m_MinScale.m_Y);
    return false;
}

TScalePulsateAnim::TScalePulsateAnim(TBaseSceneNode* vSceneNode, const TVec3& vMaxScale,
                                     const TVec3& vMinScale, const TVec3& vScaleChangePerSec,
                                     bool vIsScalingUp, bool vUseTimer, float vDuration)
    : TNodeAnimation(vSceneNode),
      m_MaxScale(vMaxScale),
      m_MinScale(vMinScale),
      m_ScaleChangePerSec(vScaleChangePerSec),
      m_IsScalingUp(vIsScalingUp),
      m_Timer{vUseTimer, vDuration, vDuration} {}

void TScalePulsateAnim::OnStartAnimation() {
    m_Timer.Reset();
    const TTransform* t = Transform();
    if (!t) return;
    const TVec3& scale = t->m_Scale;
    // A start that finds the scale already at or past the end it would head for flips the
    // direction, so the first steps move the node.
    if (m_IsScalingUp && scale.m_X >= m_MaxScale.m_X && scale.m_Y >= m_MaxScale.m_Y)
        m_IsScalingUp = false;
    else if (!m_IsScalingUp && scale.m_X <= m_MinScale.m_X && scale.m_Y <= m_MinScale.m_Y)
        m_IsScalingUp = true;
}

void TScalePulsateAnim::OnStopAnimation() {
    TTransform* t = Transform();
    // Restores m_ResetScaleSize, all three axes, only when m_ResetScaleOnStop is set.
    if (t && m_ResetScaleOnStop) t->m_Scale = m_ResetScaleSize;
}

bool TScalePulsateAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    if (!t) return true;
    TVec3& scale = t->m_Scale;
    const float dx = PerFrame(m_ScaleChangePerSec.m_X, vElaspedTime);
    const float dy = PerFrame(m_ScaleChangePerSec.m_Y, vElaspedTime);
    if (m_IsScalingUp) {
        scale.m_X = std::min(scale.m_X + dx, m_MaxScale.m_X);
        scale.m_Y = std::min(scale.m_Y + dy, m_MaxScale.m_Y);
        // Once both axes reach the bound, the scale is set to exactly m_MaxScale, Z included, and
        // the direction flips.
        if (scale.m_X >= m_MaxScale.m_X && scale.m_Y >= m_MaxScale.m_Y) {
            scale = m_MaxScale;
            m_IsScalingUp = false;
        }
    } else {
        scale.m_X = std::max(scale.m_X - dx, m_MinScale.m_X);
        scale.m_Y = std::max(scale.m_Y - dy, m_MinScale.m_Y);
        if (scale.m_X <= m_MinScale.m_X && scale.m_Y <= m_MinScale.m_Y) {
            scale = m_MinScale;
            m_IsScalingUp = true;
        }
    }
    // Without a timer the pulsing never ends.
    return m_Timer.Step(vElaspedTime);
}
