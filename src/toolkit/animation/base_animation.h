#pragma once
// Animations: objects with a Run step that the animation engine calls once per frame until it
// reports that it has finished; the engine then stops it, which runs its stop listeners.
//
// Animations are shared objects (create them with std::make_shared): the engine holds every
// running animation, so one that is started and then forgotten by its creator still runs to its
// end and is freed afterwards. Stop a running animation to cancel it.

#include <memory>

#include "toolkit/animation/animation_listener.h"

class TBaseAnimation : public std::enable_shared_from_this<TBaseAnimation> {
  public:
    bool m_IsRunning = false;
    TAnimationListenerList m_OnFrameListeners;
    TAnimationListenerList m_OnStopAnimationListeners;
    TAnimationListenerList m_OnStartAnimationListeners;
    bool m_DisposeListenersOnDestroy =
        false;  // listeners are shared; kept for callers that read it
    bool m_IsPaused = false;

    TBaseAnimation() = default;
    // Not running, not paused, listeners cloned.
    TBaseAnimation(const TBaseAnimation& vOther);
    TBaseAnimation& operator=(const TBaseAnimation&) = delete;
    // A running animation being freed (only at engine shut-down) runs its stop listeners.
    virtual ~TBaseAnimation();

    // One step; true when the animation has finished.
    virtual bool Run(float vElaspedTime) = 0;
    virtual std::shared_ptr<TBaseAnimation> Clone() const = 0;
    virtual void OnStopAnimation() {}
    virtual void OnStartAnimation() {}
    // Ignored while running: queues the animation, then OnStartAnimation, then start listeners.
    virtual void StartAnimation();
    // Ignored when stopped: queues the removal, then OnStopAnimation, then stop listeners.
    virtual void StopAnimation();

    void AddOnFrameListener(std::shared_ptr<TBaseAnimationListener> vListener);
    void AddOnStopAnimationListener(std::shared_ptr<TBaseAnimationListener> vListener);
    void AddOnStartAnimationListener(std::shared_ptr<TBaseAnimationListener> vListener);
    void AddOnFrameListener(TBaseAnimationListenerCallBack vCallBack);
    void AddOnStopAnimationListener(TBaseAnimationListenerCallBack vCallBack);
    void AddOnStartAnimationListener(TBaseAnimationListenerCallBack vCallBack);
    int GetNumOnStopAnimationListener() const {
        return static_cast<int>(m_OnStopAnimationListeners.size());
    }
    void ExecuteOnFrameListeners() { RunOwnListeners(m_OnFrameListeners); }
    void ExecuteOnStopAnimationListeners() { RunOwnListeners(m_OnStopAnimationListeners); }
    void ExecuteOnStartAnimationListeners() { RunOwnListeners(m_OnStartAnimationListeners); }

    const TLifeToken& GetLifeToken() const { return m_LifeToken; }

  private:
    // Keeps this animation alive while its own listeners run: one of them may drop the last
    // reference to it.
    void RunOwnListeners(const TAnimationListenerList& vListeners);

    TLifeToken m_LifeToken;
};

// Subclasses implement Clone through this.
template <class T>
std::shared_ptr<TBaseAnimation> CloneAnimation(const T& vAnimation) {
    return std::make_shared<T>(vAnimation);
}
