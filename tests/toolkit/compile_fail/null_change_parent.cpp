// Must not compile: leaving every parent is LeaveParent, whose result must be kept.
#include "toolkit/scene/base_scene_node.h"

void Detach(TBaseSceneNode& node) {
    node.ChangeParent(nullptr);
}
