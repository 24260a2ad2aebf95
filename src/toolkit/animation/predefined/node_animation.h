#pragma once
// The common part of the predefined animations: the scene node they act on, referenced and
// checked (an animation whose node is gone finishes at its next step), and the per-second rate
// and countdown helpers.

#include "toolkit/animation/base_animation.h"
#include "toolkit/animation/time_animation.h"
#include "toolkit/core/weak_ref.h"
#include "toolkit/scene/base_scene_node.h"

// rate per second over e milliseconds
inline float PerFrame(float vRatePerSec, float vElaspedTime) {
    return vRatePerSec * vElaspedTime / 1000;
}

template <class Base>
class TNodeAnimationOf : public Base {
  public:
    TWeakRef<TBaseSceneNode> m_SceneNode;

    template <class... BaseArgs>
    explicit TNodeAnimationOf(TBaseSceneNode* vSceneNode, BaseArgs&&... vBaseArgs)
        : Base(std::forward<BaseArgs>(vBaseArgs)...), m_SceneNode(vSceneNode) {}

  protected:
    // The node's transform, or null when the node no longer exists.
    TTransform* Transform() const {
        TBaseSceneNode* node = m_SceneNode.Get();
        return node ? &node->m_Transform : nullptr;
    }
};

using TNodeAnimation = TNodeAnimationOf<TBaseAnimation>;
using TNodeTimeAnimation = TNodeAnimationOf<TBaseTimeAnimation>;

// The optional countdown of many predefined animations: reset to the duration on start,
// decreased after each step's work, over when no longer positive.
struct TAnimationTimer {
    bool m_UseTimer = false;
    float m_Duration = 0;
    float m_TimeLeft = 0;

    void Reset() { m_TimeLeft = m_Duration; }
    // Subtracts the step; true when the timer is in use and has run out.
    bool Step(float vElaspedTime) {
        if (!m_UseTimer) return false;
        m_TimeLeft -= vElaspedTime;
        return m_TimeLeft <= 0;
    }
};
