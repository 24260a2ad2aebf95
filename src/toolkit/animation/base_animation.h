#pragma once
// Animations: objects with a Run step that the animation engine calls once per frame until it
// reports that it has finished; the engine then stops it, which runs its stop listeners.
//
// An animation lives as long as its owners hold it, and no longer: MakeAnimation creates every
// animation and hands back the owner's reference. The engine only follows running animations,
// so an animation whose last owner lets go is stopped on the spot (its stop listeners run) and
// freed. Keep the reference for as long as the animation should run. Creating an animation any
// other way (on the stack, with new, make_shared or make_unique) does not compile.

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
    virtual ~TBaseAnimation() = default;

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
    // Only the objects MakeAnimation creates are complete: every other way of creating an
    // animation meets this and fails to compile ("abstract type").
    virtual void CreatedByMakeAnimation() = 0;

    // Keeps this animation alive while its own listeners run: one of them may drop the last
    // reference to it.
    void RunOwnListeners(const TAnimationListenerList& vListeners);

    TLifeToken m_LifeToken;
};

// The object MakeAnimation creates: the animation itself, stopped (with its stop listeners)
// when its last owner lets it go, while it is still whole.
template <class T>
class TMadeAnimation final : public T {
  public:
    using T::T;
    explicit TMadeAnimation(const T& vAnimation) : T(vAnimation) {}
    ~TMadeAnimation() override { this->StopAnimation(); }

  private:
    void CreatedByMakeAnimation() override {}
};

// Creates an animation of type T from T's constructor arguments; the result is its owner.
template <class T, class... Args>
std::shared_ptr<T> MakeAnimation(Args&&... vArgs) {
    return std::make_shared<TMadeAnimation<T>>(std::forward<Args>(vArgs)...);
}

// Subclasses implement Clone through this.
template <class T>
std::shared_ptr<TBaseAnimation> CloneAnimation(const T& vAnimation) {
    return std::make_shared<TMadeAnimation<T>>(vAnimation);
}
