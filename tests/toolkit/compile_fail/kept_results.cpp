// Must compile: the same calls used as intended (the control for the files that must not).
#include "toolkit/scene/base_scene_node.h"

std::unique_ptr<TBaseSceneNode> Detach(TBaseSceneNode& node, TBaseSceneNode& other) {
    node.ChangeParent(&other);
    return node.LeaveParent();
}
