/*
 * Each Run advances m_TimeElasped, eases and scales its fraction of m_Duration in Apply and hands
 * the value to the subclass's SetT, whose true result stops the animation. A single pass clamps at
 * the end, a plain loop wraps to 0, and a bounce loop folds time back and forth in
 * AdvanceBouncing.
 */
#include "toolkit/animation/time_animation.h"

#include <cmath>

TBaseTimeAnimation::TBaseTimeAnimation(float vDuration, bool vLoop, bool vBounce, float vMaxT,
                                       TEaseType vEaseType) {
    Init(vDuration, vLoop, CreateEase(vEaseType), vBounce, vMaxT);
}

TBaseTimeAnimation::TBaseTimeAnimation(float vDuration, bool vLoop,
                                       std::unique_ptr<TBaseEaseType> vEase, bool vBounce,
                                       float vMaxT) {
    Init(vDuration, vLoop, std::move(vEase), vBounce, vMaxT);
}

TBaseTimeAnimation::TBaseTimeAnimation(const TBaseTimeAnimation& vOther)
    : TBaseAnimation(vOther),
      m_Duration(vOther.m_Duration),
      m_TimeElasped(vOther.m_TimeElasped),
      m_Loop(vOther.m_Loop),
      m_Bounce(vOther.m_Bounce),
      m_BounceIncreasing(vOther.m_BounceIncreasing),
      m_MaxT(vOther.m_MaxT),
      m_Ease(vOther.m_Ease ? vOther.m_Ease->Clone() : CreateEase(TLinear)) {}

void TBaseTimeAnimation::Init(float vDuration, bool vLoop, std::unique_ptr<TBaseEaseType> vEase,
                              bool vBounce, float vMaxT) {
    m_Duration = vDuration;
    m_Loop = vLoop;
    m_Ease = vEase ? std::move(vEase) : CreateEase(TLinear);
    m_Bounce = vBounce;
    m_MaxT = vMaxT;
    m_TimeElasped = 0;
    m_BounceIncreasing = false;
}

float TBaseTimeAnimation::Apply(float vFraction) const {
    return m_Ease->TransformT(vFraction) * m_MaxT;
}

void TBaseTimeAnimation::AdvanceBouncing(float vElaspedTime) {
    const float d = m_Duration;
    float t = m_TimeElasped + (m_BounceIncreasing ? vElaspedTime : -vElaspedTime);
    // Fold until t is back inside 0..d: a long frame may cross both ends more than once.
    const float period = 2 * d;
    if (t > d || t < 0) {
        // Example: with d 100, increasing from 90 by 30 gives t 120 and phase 120, so it turns
        // decreasing at 80; decreasing from 10 by 30 gives t -20 and phase 20, so it turns
        // increasing at 20.
        float phase = std::fmod(m_BounceIncreasing ? t : 2 * d - t, period);
        if (phase < 0) phase += period;
        // phase counts along an increasing pass: 0..d increasing, d..2d decreasing.
        m_BounceIncreasing = phase <= d;
        t = m_BounceIncreasing ? phase : period - phase;
    }
    m_TimeElasped = t;
}

bool TBaseTimeAnimation::Run(float vElaspedTime) {
    const float d = m_Duration;
    // The negation also catches NaN. A single pass stops after this one SetT; a loop goes on
    // unless SetT asks to stop.
    if (!(d > 0)) {
        // Nothing to divide by: a zero-length pass is at its end at once.
        const bool stop = SetT(Apply(1), vElaspedTime);
        return m_Loop ? stop : true;
    }
    if (!m_Loop) {
        // A finished single pass returns true without calling SetT again; the clamp makes its last
        // step pass a fraction of exactly 1.
        if (m_TimeElasped >= d) return true;
        m_TimeElasped = std::min(m_TimeElasped + vElaspedTime, d);
        const bool stop = SetT(Apply(m_TimeElasped / d), vElaspedTime);
        return stop || m_TimeElasped == d;
    }
    if (m_Bounce) {
        // Init leaves the direction decreasing, so the first step from 0 folds at once: by 16 it
        // gives phase 16, increasing at 16.
        AdvanceBouncing(vElaspedTime);
    } else {
        m_TimeElasped += vElaspedTime;
        // Example: with d 100, 90 plus 30 wraps to 20, while exactly 100 stays at fraction 1.
        if (m_TimeElasped > d) m_TimeElasped = std::fmod(m_TimeElasped, d);
    }
    return SetT(Apply(m_TimeElasped / d), vElaspedTime);
}
