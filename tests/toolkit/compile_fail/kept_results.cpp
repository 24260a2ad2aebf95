// Must compile: the same calls used as intended (the control for the files that must not).
#include "toolkit/animation/predefined/timing_animations.h"
#include "toolkit/scene/base_scene_node.h"

std::unique_ptr<TBaseSceneNode> Detach(TBaseSceneNode& node, TBaseSceneNode& other) {
    node.ChangeParent(&other);
    return node.LeaveParent();
}

std::shared_ptr<TDelayAnim> Wait() {
    auto delay = MakeAnimation<TDelayAnim>(100.0f);
    delay->StartAnimation();
    return delay;
}
