/*
 * Starts and stops the base animation, registering it with the animation engine while it runs, and
 * keeps its three listener lists. A strong reference taken from weak_from_this keeps the object
 * alive while its own listeners run. It also tells an owned, live animation apart from one that is
 * being freed.
 */
#include "toolkit/animation/base_animation.h"

#include "toolkit/animation/animation_engine.h"

// The enable_shared_from_this base is built fresh, so the copy does not share the source's owner;
// running and paused take their defaults.
TBaseAnimation::TBaseAnimation(const TBaseAnimation& vOther)
    : std::enable_shared_from_this<TBaseAnimation>(),
      m_OnFrameListeners(CloneListeners(vOther.m_OnFrameListeners)),
      m_OnStopAnimationListeners(CloneListeners(vOther.m_OnStopAnimationListeners)),
      m_OnStartAnimationListeners(CloneListeners(vOther.m_OnStartAnimationListeners)),
      m_DisposeListenersOnDestroy(vOther.m_DisposeListenersOnDestroy) {}

void TBaseAnimation::StartAnimation() {
    if (m_IsRunning) return;
    // Only an animation being freed has no owner left: its stop listeners may not restart it.
    auto self = weak_from_this().lock();
    if (!self) return;
    // The flag is set before the engine call and the listeners, so a start listener that calls
    // StartAnimation again returns at once.
    m_IsRunning = true;
    AddAnimation(self);
    OnStartAnimation();
    RunOwnListeners(m_OnStartAnimationListeners);
}

void TBaseAnimation::StopAnimation() {
    if (!m_IsRunning) return;
    auto self = weak_from_this().lock();
    // Cleared before the listeners run, so a stop listener may start the animation again; during
    // destruction self is null and the engine call is skipped.
    m_IsRunning = false;
    if (self) RemoveAnimation(self);
    OnStopAnimation();
    RunOwnListeners(m_OnStopAnimationListeners);
}

void TBaseAnimation::RunOwnListeners(const TAnimationListenerList& vListeners) {
    const auto keepAlive = weak_from_this().lock();
    RunListeners(vListeners);
}

namespace {
void Append(TAnimationListenerList& vList, std::shared_ptr<TBaseAnimationListener> vListener) {
    if (vListener) vList.push_back(std::move(vListener));
}
}  // namespace

void TBaseAnimation::AddOnFrameListener(std::shared_ptr<TBaseAnimationListener> vListener) {
    Append(m_OnFrameListeners, std::move(vListener));
}

void TBaseAnimation::AddOnStopAnimationListener(std::shared_ptr<TBaseAnimationListener> vListener) {
    Append(m_OnStopAnimationListeners, std::move(vListener));
}

void TBaseAnimation::AddOnStartAnimationListener(
    std::shared_ptr<TBaseAnimationListener> vListener) {
    Append(m_OnStartAnimationListeners, std::move(vListener));
}

void TBaseAnimation::AddOnFrameListener(TBaseAnimationListenerCallBack vCallBack) {
    AddOnFrameListener(std::make_shared<TBaseAnimationListener>(std::move(vCallBack)));
}

void TBaseAnimation::AddOnStopAnimationListener(TBaseAnimationListenerCallBack vCallBack) {
    AddOnStopAnimationListener(std::make_shared<TBaseAnimationListener>(std::move(vCallBack)));
}

void TBaseAnimation::AddOnStartAnimationListener(TBaseAnimationListenerCallBack vCallBack) {
    AddOnStartAnimationListener(std::make_shared<TBaseAnimationListener>(std::move(vCallBack)));
}
