/*
 * Declares animations on a node's rotation and scale, built on TNodeAnimation or, for the swinging
 * rotation, TNodeTimeAnimation. Fields are public and read by the step code. Several pair a
 * configured value with a per-run copy that OnStartAnimation loads, and each Clone copies both
 * through CloneAnimation.
 */
#pragma once
// Predefined animations on a node's rotation (degrees, folded by SetRotation) and scale.

#include "toolkit/animation/predefined/node_animation.h"

class TRotationAnim : public TNodeAnimation {
  public:
    float m_DegreesPerSec;
    bool m_IsRotatingClockwise;
    // Optional countdown that ends the spin; it is reloaded at each start.
    TAnimationTimer m_Timer;

    TRotationAnim(TBaseSceneNode* vSceneNode, float vDegreesPerSec, bool vIsRotatingClockwise,
                  bool vUseTimer, float vDuration);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
    void OnStartAnimation() override { m_Timer.Reset(); }
};

class TRotateByAnim : public TNodeAnimation {
  public:
    float m_RotateBy;  // absolute
    float m_DegreesPerSec;
    bool m_IsRotatingClockwise;
    // Degrees still to turn in the current run; zero until OnStartAnimation.
    float m_DegreesLeft = 0;

    TRotateByAnim(TBaseSceneNode* vSceneNode, float vRotateBy, float vDegreesPerSec,
                  bool vIsRotatingClockwise);
    TRotateByAnim(TBaseSceneNode* vSceneNode, float vRotateBy, bool vIsRotatingClockwise,
                  float vDuration);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    void SetRotateBy(float vRotateBy);
    bool Run(float vElaspedTime) override;
    // Each start turns the full amount again from the current rotation.
    void OnStartAnimation() override { m_DegreesLeft = m_RotateBy; }
};

// Swings the rotation back and forth between two offsets over a cycle.
class TRotateBounceAnim : public TNodeTimeAnimation {
  public:
    // Offsets at t = 0 and t = 1; the looping, bouncing base swings t between them.
    float m_MinRotationDelta, m_MaxRotationDelta;
    bool m_ResetRotationOnStop;
    TAnimationTimer m_Timer;
    // Offset this animation currently has applied to the node's rotation.
    float m_CurrentRotation = 0;
    // Set from outside; negates the offset. It is false by default.
    bool m_Reverse = false;

    TRotateBounceAnim(TBaseSceneNode* vNode, float vMinRotationDelta, float vMaxRotationDelta,
                      float vCycleDuration, bool vResetRotationOnStop, bool vUseTimer,
                      float vTimerDuration);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool SetT(float vT, float vElaspedTime) override;
    void OnStartAnimation() override;
    void OnStopAnimation() override;
};

class TRotateShakeAnim : public TNodeAnimation {
  public:
    float m_MinRotation, m_MaxRotation, m_RotationChangeDelay;
    bool m_ReturnToOriginalRotationOnStop;
    TAnimationTimer m_Timer;
    // Last change applied, kept so the next change and OnStopAnimation can remove it.
    float m_PreviousRotationChange = 0;
    // Milliseconds until the next change.
    float m_RotationChangeDelayTimeLeft = 0;

    TRotateShakeAnim(TBaseSceneNode* vSceneNode, float vMinRotation, float vMaxRotation,
                     float vRotationChangeDelay, bool vReturnToOriginalRotationOnStop,
                     bool vUseTimer, float vDuration);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
    void OnStartAnimation() override;
    void OnStopAnimation() override;
};

// Turns the node with the mouse around a fixed point.
class TMouseRotationFixedPositionAnim : public TNodeAnimation {
  public:
    // Pivot the mouse angle is measured around, compared directly with mouse coordinates.
    TVec3 m_FixedPosition;

    TMouseRotationFixedPositionAnim(TBaseSceneNode* vSceneNode, const TVec3& vFixedPosition);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
};

class TScaleAnim : public TNodeAnimation {
  public:
    // m_DeltaChangePerSec is used only for X and Y.
    TVec3 m_MinScale, m_MaxScale, m_DeltaChangePerSec;
    // Fixed for the whole run; TScaleAnim never flips it.
    bool m_IsScalingUp;

    TScaleAnim(TBaseSceneNode* vSceneNode, const TVec3& vMinScale, const TVec3& vMaxScale,
               const TVec3& vDeltaChangePerSec, bool vIsScalingUp);
    TScaleAnim(TBaseSceneNode* vSceneNode, const TVec3& vMinScale, const TVec3& vMaxScale,
               float vDuration, bool vIsScalingUp);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
};

class TScalePulsateAnim : public TNodeAnimation {
  public:
    TVec3 m_MaxScale, m_MinScale, m_ScaleChangePerSec;
    // Flips each time a bound is reached; OnStartAnimation may also flip it.
    bool m_IsScalingUp;
    TAnimationTimer m_Timer;
    // Reset on stop is off by default, and the reset size defaults to (1,1,1).
    bool m_ResetScaleOnStop = false;
    TVec3 m_ResetScaleSize{1, 1, 1};

    TScalePulsateAnim(TBaseSceneNode* vSceneNode, const TVec3& vMaxScale, const TVec3& vMinScale,
                      const TVec3& vScaleChangePerSec, bool vIsScalingUp, bool vUseTimer,
                      float vDuration);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
    void OnStartAnimation() override;
    void OnStopAnimation() override;
};
