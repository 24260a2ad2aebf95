/*
 * Each Run counts the frame's elapsed time down from what OnStartAnimation set and stops once the
 * countdown reaches zero; the toggle then sets the node's visibility.
 */
#include "toolkit/animation/predefined/timing_animations.h"

TDelayAnim::TDelayAnim(float vDuration,
                       std::shared_ptr<TBaseAnimationListener> vOnStopAnimationListener)
    : m_Duration(vDuration) {
    AddOnStopAnimationListener(std::move(vOnStopAnimationListener));
}

TDelayAnim::TDelayAnim(float vDuration, TBaseAnimationListenerCallBack vOnStopAnimationFunction)
    : m_Duration(vDuration) {
    AddOnStopAnimationListener(std::move(vOnStopAnimationFunction));
}

bool TDelayAnim::Run(float vElaspedTime) {
    // Before OnStartAnimation the countdown is 0, so the first Run ends at once. Example: duration
    // 500 and frames of 200 leave 300, 100, then -100, stopping on the third.
    m_TimeLeft -= vElaspedTime;
    return m_TimeLeft <= 0;
}

TToggleSceneNodeVisibleAnim::TToggleSceneNodeVisibleAnim(TBaseSceneNode* vSceneNode,
                                                         bool vToggleVisibleOn, float vDelay)
    : TNodeAnimation(vSceneNode), m_ToggleVisibleOn(vToggleVisibleOn), m_Delay(vDelay) {}

bool TToggleSceneNodeVisibleAnim::Run(float vElaspedTime) {
    TTransform* t = Transform();
    // Without a transform the animation stops at once, without counting down.
    if (!t) return true;
    m_TimeLeft -= vElaspedTime;
    if (m_TimeLeft > 0) return false;
    t->SetVisible(m_ToggleVisibleOn);
    return true;
}
