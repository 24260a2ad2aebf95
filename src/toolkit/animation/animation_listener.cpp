/*
 * Walks listener lists under a TWalkGuard and deep-copies them, skipping null entries in both.
 */
#include "toolkit/animation/animation_listener.h"

#include "toolkit/core/deferred_release.h"

void RunListeners(const TAnimationListenerList& vListeners) {
    TWalkGuard walk;
    for (size_t i = 0; i < vListeners.size(); ++i) {
        // A local shared_ptr and the size re-read each turn keep a listener alive through its own
        // call even if it edits the list.
        const std::shared_ptr<TBaseAnimationListener> listener = vListeners[i];
        if (listener) listener->Run();
    }
}

TAnimationListenerList CloneListeners(const TAnimationListenerList& vSource) {
    TAnimationListenerList copy;
    copy.reserve(vSource.size());
    for (const auto& listener : vSource)
        if (listener) copy.push_back(listener->Clone());
    return copy;
}
