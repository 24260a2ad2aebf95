/*
 * Declares node animations that change alpha, lightness or one colour channel. Each is cloned
 * through CloneAnimation and keeps its progress in public fields that Run and the start and stop
 * hooks update.
 */
#pragma once
// Predefined animations on a node's alpha, lightness and colour. Rates are per second.

#include "toolkit/animation/predefined/node_animation.h"

// Fades to one bound and finishes; with m_SwitchDirectionOnFinish it fades back to the other
// bound first, and a new start repeats the same round trip.
class TAlphaAnim : public TNodeAnimation {
  public:
    float m_MinAlpha, m_MaxAlpha, m_AlphaDeltaPerSec;
    // The current direction; Run and OnStopAnimation flip it, so it changes while the animation
    // runs.
    bool m_IsFadingIn;
    bool m_SwitchDirectionOnFinish = false;
    // Set once the direction has flipped in this run; cleared at each start.
    bool m_SwitchAlreadyProcessed = false;

    TAlphaAnim(TBaseSceneNode* vSceneNode, float vMinAlpha, float vMaxAlpha,
               float vAlphaDeltaPerSec, bool vIsFadingIn);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
    void OnStartAnimation() override { m_SwitchAlreadyProcessed = false; }
    void OnStopAnimation() override;
};

class TAlphaPulsateAnim : public TNodeAnimation {
  public:
    float m_MinAlpha, m_MaxAlpha, m_AlphaDeltaPerSec;
    // Flips each time the alpha reaches a bound.
    bool m_IsFadingIn;
    TAnimationTimer m_Timer;

    TAlphaPulsateAnim(TBaseSceneNode* vSceneNode, float vMinAlpha, float vMaxAlpha,
                      float vAlphaDeltaPerSec, bool vIsFadingIn, bool vUseTimer, float vDuration);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
    void OnStartAnimation() override { m_Timer.Reset(); }
};

class TAlphaRandomAnim : public TNodeAnimation {
  public:
    float m_MinAlpha, m_MaxAlpha, m_MinChangeInterval, m_MaxChangeInterval;
    // Its Step result ends the animation; it is reset at each start.
    TAnimationTimer m_Timer;
    bool m_SetAlphaAfterTimeElasped;
    float m_AlphaAfterTimeElasped;
    // Time left before the next random alpha; it counts down by the elapsed time and is not reset
    // at start.
    float m_ChangeTimeLeft = 0;

    TAlphaRandomAnim(TBaseSceneNode* vSceneNode, float vMinAlpha, float vMaxAlpha,
                     float vMinChangeInterval, float vMaxChangeInterval, bool vUseTimer,
                     float vDuration, bool vSetAlphaAfterTimeElasped, float vAlphaAfterTimeElasped);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
    void OnStartAnimation() override { m_Timer.Reset(); }
};

class TBlinkAnim : public TNodeAnimation {
  public:
    float m_OnDuration, m_OffDuration;
    bool m_UseTimer;
    float m_AnimationDuration;
    float m_AnimationTimeLeft = 0;
    // Alpha values written at each on and off switch.
    float m_OnAlpha = 1;
    float m_OffAlpha = 0;
    // Whether the node is currently in its on state; set from its alpha at construction.
    bool m_IsOn;
    // Time left in the current on or off period.
    float m_OnOffTimer = 0;

    TBlinkAnim(TBaseSceneNode* vSceneNode, float vOnDuration, float vOffDuration, bool vUseTimer,
               float vAnimationDuration);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
    void OnStartAnimation() override;
};

class TLightnessAnim : public TNodeAnimation {
  public:
    float m_MinLightness, m_MaxLightness, m_LightnessDeltaPerSec;
    bool m_IsLightnessIncreasing;

    TLightnessAnim(TBaseSceneNode* vSceneNode, float vMinLightness, float vMaxLightness,
                   float vLightnessDeltaPerSec, bool vIsLightnessIncreasing);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
};

enum TTintColor { TRed = 0, TGreen = 1, TBlue = 2 };

// Moves one colour channel towards a target over a duration (not snapped at the end).
class TTintAnim : public TNodeAnimation {
  public:
    float m_Duration;
    TTintColor m_TintColor;
    float m_TargetTintColor;
    // Counts down from m_Duration by the elapsed time; the animation finishes when it reaches 0.
    float m_DurationLeft = 0;
    // Derived at start from the distance to the target and m_Duration / 1000; 0 means there is
    // nothing to do.
    float m_ChangePerSec = 0;

    TTintAnim(TBaseSceneNode* vSceneNode, float vDuration, TTintColor vTintColor,
              float vTargetTintColor);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
    void OnStartAnimation() override;

  private:
    // Read and write the selected channel; any value other than green or blue means red.
    float Channel(const TTransform& vTransform) const;
    void SetChannel(TTransform& vTransform, float vValue) const;
};
