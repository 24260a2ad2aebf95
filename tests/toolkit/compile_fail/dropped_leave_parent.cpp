// Must not compile: the node handed back by LeaveParent is dropped, which would free it at once.
#include "toolkit/scene/base_scene_node.h"

void Drop(TBaseSceneNode& node) {
    node.LeaveParent();
}
