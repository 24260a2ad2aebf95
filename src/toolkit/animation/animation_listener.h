#pragma once
// A listener: one action run when something happens (an animation starts, steps or stops, a
// visual reaches a frame). The base runs a bound callback; predefined listeners override Run.
// Listeners are shared: the lists that hold them keep them alive while they run.

#include <memory>
#include <vector>

#include "toolkit/core/callback.h"
#include "toolkit/core/weak_ref.h"

using TBaseAnimationListenerCallBack = TBoundCallBack<>;

class TBaseAnimationListener {
  public:
    TBaseAnimationListenerCallBack m_BaseAnimationCallBackFunction;

    TBaseAnimationListener() = default;
    explicit TBaseAnimationListener(TBaseAnimationListenerCallBack vCallBack)
        : m_BaseAnimationCallBackFunction(std::move(vCallBack)) {}
    virtual ~TBaseAnimationListener() = default;

    // Calls the callback when it is set and its owner still exists.
    virtual void Run() { m_BaseAnimationCallBackFunction(); }
    virtual std::shared_ptr<TBaseAnimationListener> Clone() const {
        return std::make_shared<TBaseAnimationListener>(*this);
    }

    const TLifeToken& GetLifeToken() const { return m_LifeToken; }

    TBaseAnimationListener(const TBaseAnimationListener&) = default;

  private:
    TLifeToken m_LifeToken;
};

using TAnimationListenerList = std::vector<std::shared_ptr<TBaseAnimationListener>>;

// Runs every listener of the list in order. The list may change while it runs (a listener
// adding or dropping listeners): each listener is kept alive for its own call and the walk
// stops at the list's current end.
void RunListeners(const TAnimationListenerList& vListeners);
// Clones every listener of vSource into a new list.
TAnimationListenerList CloneListeners(const TAnimationListenerList& vSource);
