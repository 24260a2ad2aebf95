#pragma once
// The fixed roots of the scene-node trees. ROOT_SCENE_NODE holds, in this order,
// LEVEL_GLINT_ROOT, VIGNETTE_ROOT_SCENE_NODE, TOP_BAR_ROOT, UI_ROOT_SCENE_NODE,
// ABOVE_UI_SCENE_NODE, MENU_SYSTEM_ROOT, DIALOG_ROOT_SCENE_NODE and MINIGAME_ROOT_SCENE_NODE;
// ABOVE_CURSOR_ROOT_SCENE_NODE is a second root, rendered after the cursor. The pointers are
// null outside InitializeSceneRoots .. DestroySceneRoots.

#include "toolkit/scene/base_scene_node.h"

extern TBaseSceneNode* ROOT_SCENE_NODE;
extern TBaseSceneNode* LEVEL_GLINT_ROOT;
extern TBaseSceneNode* VIGNETTE_ROOT_SCENE_NODE;
extern TBaseSceneNode* TOP_BAR_ROOT;
extern TBaseSceneNode* UI_ROOT_SCENE_NODE;
extern TBaseSceneNode* ABOVE_UI_SCENE_NODE;
extern TBaseSceneNode* MENU_SYSTEM_ROOT;
extern TBaseSceneNode* DIALOG_ROOT_SCENE_NODE;
extern TBaseSceneNode* MINIGAME_ROOT_SCENE_NODE;
extern TBaseSceneNode* ABOVE_CURSOR_ROOT_SCENE_NODE;

void InitializeSceneRoots();
// Runs PrepDestroy over both trees, then frees them.
void DestroySceneRoots();
