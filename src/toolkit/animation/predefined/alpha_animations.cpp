/*
 * Applies per-frame changes to a scene node's transform: fading alpha to a bound, bouncing it
 * between bounds, setting random alpha, blinking, and moving lightness or one colour channel. Each
 * Run returns true, finishing the animation, as soon as the node has no transform. Otherwise it
 * applies a step sized by PerFrame from its rate and the elapsed time. Start hooks reset timers
 * and derive rates before the first Run.
 */
#include "toolkit/animation/predefined/alpha_animations.h"

#include <algorithm>

#include "base/rounding.h"
#include "toolkit/animation/predefined/animation_random.h"

TAlphaAnim::TAlphaAnim(TBaseSceneNode* vSceneNode, float vMinAlpha, float vMaxAlpha,
                       float vAlphaDeltaPerSec, bool vIsFadingIn)
    : TNodeAnimation(vSceneNode),
      m_MinAlpha(vMinAlpha),
      m_MaxAlpha(vMaxAlpha),
      m_AlphaDeltaPerSec(vAlphaDeltaPerSec),
      m_IsFadingIn(vIsFadingIn) {}

bool TAlphaAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    if (!t) return true;
    const float step = PerFrame(m_AlphaDeltaPerSec, vElaspedTime);
    if (m_IsFadingIn) {
        if (t->m_Alpha < m_MaxAlpha) {
            t->m_Alpha = std::min(t->m_Alpha + step, m_MaxAlpha);
            // Example: alpha 0.9, max 1 and step 0.2 give 1, the bound, so the same frame goes on
            // to the switch check.
            if (t->m_Alpha != m_MaxAlpha) return false;
        }
    } else if (t->m_Alpha > m_MinAlpha) {
        t->m_Alpha = std::max(t->m_Alpha - step, m_MinAlpha);
        if (t->m_Alpha != m_MinAlpha) return false;
    }
    // At the bound, the animation finishes if it does not switch or has already switched;
    // otherwise the direction flips and it keeps running towards the other bound.
    if (!m_SwitchDirectionOnFinish || m_SwitchAlreadyProcessed) return true;
    m_IsFadingIn = !m_IsFadingIn;
    m_SwitchAlreadyProcessed = true;
    return false;
}

void TAlphaAnim::OnStopAnimation() {
    // Undoes the flip so the next start fades in the original direction again.
    if (m_SwitchDirectionOnFinish && m_SwitchAlreadyProcessed) m_IsFadingIn = !m_IsFadingIn;
}

TAlphaPulsateAnim::TAlphaPulsateAnim(TBaseSceneNode* vSceneNode, float vMinAlpha, float vMaxAlpha,
                                     float vAlphaDeltaPerSec, bool vIsFadingIn, bool vUseTimer,
                                     float vDuration)
    : TNodeAnimation(vSceneNode),
      m_MinAlpha(vMinAlpha),
      m_MaxAlpha(vMaxAlpha),
      m_AlphaDeltaPerSec(vAlphaDeltaPerSec),
      m_IsFadingIn(vIsFadingIn),
      m_Timer{vUseTimer, vDuration, vDuration} {}

bool TAlphaPulsateAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    if (!t) return true;
    const float step = PerFrame(m_AlphaDeltaPerSec, vElaspedTime);
    if (m_IsFadingIn) {
        // Overshoot is clamped to the bound and the direction reverses, so the alpha bounces; only
        // the timer ends the animation.
        t->m_Alpha += step;
        if (t->m_Alpha >= m_MaxAlpha) {
            t->m_Alpha = m_MaxAlpha;
            m_IsFadingIn = false;
        }
    } else {
        t->m_Alpha -= step;
        if (t->m_Alpha <= m_MinAlpha) {
            t->m_Alpha = m_MinAlpha;
            m_IsFadingIn = true;
        }
    }
    return m_Timer.Step(vElaspedTime);
}

TAlphaRandomAnim::TAlphaRandomAnim(TBaseSceneNode* vSceneNode, float vMinAlpha, float vMaxAlpha,
                                   float vMinChangeInterval, float vMaxChangeInterval,
                                   bool vUseTimer, float vDuration, bool vSetAlphaAfterTimeElasped,
                                   float vAlphaAfterTimeElasped)
    : TNodeAnimation(vSceneNode),
      m_MinAlpha(vMinAlpha),
      m_MaxAlpha(vMaxAlpha),
      m_MinChangeInterval(vMinChangeInterval),
      m_MaxChangeInterval(vMaxChangeInterval),
      m_Timer{vUseTimer, vDuration, vDuration},
      m_SetAlphaAfterTimeElasped(vSetAlphaAfterTimeElasped),
      m_AlphaAfterTimeElasped(vAlphaAfterTimeElasped) {}

bool TAlphaRandomAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    if (!t) return true;
    // m_ChangeTimeLeft starts at 0, so the first Run already picks a random alpha.
    m_ChangeTimeLeft -= vElaspedTime;
    if (m_ChangeTimeLeft <= 0) {
        t->m_Alpha = static_cast<float>(m_MinAlpha + AnimationRandom() * (m_MaxAlpha - m_MinAlpha));
        // The interval is truncated to a whole number: min 0.5, max 2 and a draw of 0.9 give 1.85,
        // stored as 1. An interval below 1 becomes 0, so a new alpha is drawn every frame.
        m_ChangeTimeLeft = static_cast<float>(lumora::Trunc(
            m_MinChangeInterval + AnimationRandom() * (m_MaxChangeInterval - m_MinChangeInterval)));
    }
    if (!m_Timer.Step(vElaspedTime)) return false;
    // The final alpha is applied only on the frame the timer reports done.
    if (m_SetAlphaAfterTimeElasped) t->m_Alpha = m_AlphaAfterTimeElasped;
    return true;
}

// m_IsOn starts true when the node's alpha is non-zero, and false for a null node.
TBlinkAnim::TBlinkAnim(TBaseSceneNode* vSceneNode, float vOnDuration, float vOffDuration,
                       bool vUseTimer, float vAnimationDuration)
    : TNodeAnimation(vSceneNode),
      m_OnDuration(vOnDuration),
      m_OffDuration(vOffDuration),
      m_UseTimer(vUseTimer),
      m_AnimationDuration(vAnimationDuration),
      m_AnimationTimeLeft(vAnimationDuration),
      m_IsOn(vSceneNode && vSceneNode->m_Transform.m_Alpha != 0) {}

void TBlinkAnim::OnStartAnimation() {
    // Loads the wait for the current state, so the first switch comes after a full on or off
    // period.
    m_OnOffTimer = m_IsOn ? m_OnDuration : m_OffDuration;
    m_AnimationTimeLeft = m_AnimationDuration;
}

bool TBlinkAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    if (!t) return true;
    m_OnOffTimer -= vElaspedTime;
    if (m_OnOffTimer <= 0) {
        // Both conditionals read m_IsOn before it flips: a node that is on goes to m_OffAlpha and
        // then waits m_OffDuration.
        t->m_Alpha = m_IsOn ? m_OffAlpha : m_OnAlpha;
        m_OnOffTimer = m_IsOn ? m_OffDuration : m_OnDuration;
        m_IsOn = !m_IsOn;
    }
    // Without the timer the blink never finishes by itself.
    if (!m_UseTimer) return false;
    m_AnimationTimeLeft -= vElaspedTime;
    return m_AnimationTimeLeft <= 0;
}

TLightnessAnim::TLightnessAnim(TBaseSceneNode* vSceneNode, float vMinLightness, float vMaxLightness,
                               float vLightnessDeltaPerSec, bool vIsLightnessIncreasing)
    : TNodeAnimation(vSceneNode),
      m_MinLightness(vMinLightness),
      m_MaxLightness(vMaxLightness),
      m_LightnessDeltaPerSec(vLightnessDeltaPerSec),
      m_IsLightnessIncreasing(vIsLightnessIncreasing) {}

bool TLightnessAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    if (!t) return true;
    const float step = PerFrame(m_LightnessDeltaPerSec, vElaspedTime);
    if (m_IsLightnessIncreasing) {
        // A value already at or past the bound finishes at once; a step that overshoots is snapped
        // to the bound.
        if (t->m_Lightness >= m_MaxLightness) return true;
        t->m_Lightness += step;
        if (t->m_Lightness < m_MaxLightness) return false;
        t->m_Lightness = m_MaxLightness;
        return true;
    }
    if (t->m_Lightness <= m_MinLightness) return true;
    t->m_Lightness -= step;
    if (t->m_Lightness > m_MinLightness) return false;
    t->m_Lightness = m_MinLightness;
    return true;
}

TTintAnim::TTintAnim(TBaseSceneNode* vSceneNode, float vDuration, TTintColor vTintColor,
                     float vTargetTintColor)
    : TNodeAnimation(vSceneNode),
      m_Duration(vDuration),
      m_TintColor(vTintColor),
      m_TargetTintColor(vTargetTintColor) {}

float TTintAnim::Channel(const TTransform& vTransform) const {
    if (m_TintColor == TGreen) return vTransform.m_Green;
    if (m_TintColor == TBlue) return vTransform.m_Blue;
    return vTransform.m_Red;
}

void TTintAnim::SetChannel(TTransform& vTransform, float vValue) const {
    if (m_TintColor == TGreen)
        vTransform.SetGreen(vValue);
    else if (m_TintColor == TBlue)
        vTransform.SetBlue(vValue);
    else
        vTransform.SetRed(vValue);
}

void TTintAnim::OnStartAnimation() {
    const TTransform* t = Transform();
    const float current = t ? Channel(*t) : m_TargetTintColor;
    if (current != m_TargetTintColor && m_Duration > 0) {
        m_DurationLeft = m_Duration;
        // Example: channel 0.5, target 1 and duration 500 give (1 - 0.5) / 0.5 = 1 per second.
        m_ChangePerSec = (m_TargetTintColor - current) / (m_Duration / 1000);
        return;
    }
    // A channel already at the target, a zero or negative duration, or a missing node leaves the
    // rate at 0, which makes Run finish on its first frame.
    m_DurationLeft = 0;
    m_ChangePerSec = 0;
}

bool TTintAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    if (!t || m_ChangePerSec == 0) return true;
    SetChannel(*t, Channel(*t) + PerFrame(m_ChangePerSec, vElaspedTime));
    m_DurationLeft -= vElaspedTime;
    // The last step may overshoot the target; the channel is not set to it at the end.
    return m_DurationLeft <= 0;
}
