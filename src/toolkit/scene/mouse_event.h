#pragma once
// The seventeen mouse events a scene node can receive, and the callback type bound to each.

#include <array>
#include <cstddef>

#include "toolkit/core/callback.h"

class TBaseSceneNode;

enum class TMouseEvent : std::size_t {
    Over,
    Out,
    LeftButtonDown,
    LeftButtonPress,
    LeftButtonRelease,
    LeftButtonReleaseOutside,
    LeftButtonReleaseWithoutPress,
    MiddleButtonDown,
    MiddleButtonPress,
    MiddleButtonRelease,
    MiddleButtonReleaseOutside,
    MiddleButtonReleaseWithoutPress,
    RightButtonDown,
    RightButtonPress,
    RightButtonRelease,
    RightButtonReleaseOutside,
    RightButtonReleaseWithoutPress,
};
inline constexpr std::size_t MOUSE_EVENT_COUNT = 17;

// Called with the node that received the event.
using TMouseEventCallBack = TBoundCallBack<TBaseSceneNode*>;
using TMouseEventCallBacks = std::array<TMouseEventCallBack, MOUSE_EVENT_COUNT>;
