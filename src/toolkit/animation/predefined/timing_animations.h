/*
 * Both classes keep their own countdown in m_TimeLeft, which OnStartAnimation reloads from
 * m_Duration or m_Delay, and both clone themselves through CloneAnimation.
 */
#pragma once
// Waiting: a delay that ends (usually to run its stop listener), and a delayed show or hide.

#include "toolkit/animation/predefined/node_animation.h"

class TDelayAnim : public TBaseAnimation {
  public:
    float m_Duration;
    float m_TimeLeft = 0;

    explicit TDelayAnim(float vDuration) : m_Duration(vDuration) {}
    TDelayAnim(float vDuration, std::shared_ptr<TBaseAnimationListener> vOnStopAnimationListener);
    TDelayAnim(float vDuration, TBaseAnimationListenerCallBack vOnStopAnimationFunction);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    // Restarts the countdown at the full duration; OnStartAnimation calls it.
    void ResetTimer() { m_TimeLeft = m_Duration; }
    bool Run(float vElaspedTime) override;
    void OnStartAnimation() override { ResetTimer(); }
};

class TToggleSceneNodeVisibleAnim : public TNodeAnimation {
  public:
    bool m_ToggleVisibleOn;
    float m_Delay;
    float m_TimeLeft = 0;

    TToggleSceneNodeVisibleAnim(TBaseSceneNode* vSceneNode, bool vToggleVisibleOn, float vDelay);
    std::shared_ptr<TBaseAnimation> Clone() const override { return CloneAnimation(*this); }
    bool Run(float vElaspedTime) override;
    // A delay of 0 or less shows or hides the node on the first Run.
    void OnStartAnimation() override { m_TimeLeft = m_Delay; }
};
