/*
 * Builds the two scene-node root trees once and publishes raw pointers to them, and to the main
 * root's eight children, through the globals. The unique_ptrs here own both roots, and the main
 * root holds the children passed to AddChild. Teardown clears every global before freeing the
 * trees.
 */
#include "toolkit/scene/scene_roots.h"

#include <memory>

TBaseSceneNode* ROOT_SCENE_NODE = nullptr;
TBaseSceneNode* LEVEL_GLINT_ROOT = nullptr;
TBaseSceneNode* VIGNETTE_ROOT_SCENE_NODE = nullptr;
TBaseSceneNode* TOP_BAR_ROOT = nullptr;
TBaseSceneNode* UI_ROOT_SCENE_NODE = nullptr;
TBaseSceneNode* ABOVE_UI_SCENE_NODE = nullptr;
TBaseSceneNode* MENU_SYSTEM_ROOT = nullptr;
TBaseSceneNode* DIALOG_ROOT_SCENE_NODE = nullptr;
TBaseSceneNode* MINIGAME_ROOT_SCENE_NODE = nullptr;
TBaseSceneNode* ABOVE_CURSOR_ROOT_SCENE_NODE = nullptr;

namespace {
std::unique_ptr<TBaseSceneNode> mainRoot;
std::unique_ptr<TBaseSceneNode> aboveCursorRoot;

TBaseSceneNode** const ROOT_CHILDREN_IN_ORDER[] = {
    &LEVEL_GLINT_ROOT,       &VIGNETTE_ROOT_SCENE_NODE, &TOP_BAR_ROOT,
    &UI_ROOT_SCENE_NODE,     &ABOVE_UI_SCENE_NODE,      &MENU_SYSTEM_ROOT,
    &DIALOG_ROOT_SCENE_NODE, &MINIGAME_ROOT_SCENE_NODE,
};
}  // namespace

void InitializeSceneRoots() {
    // A second call keeps the existing trees and pointers.
    if (mainRoot) return;
    mainRoot = std::make_unique<TBaseSceneNode>(true);
    ROOT_SCENE_NODE = mainRoot.get();
    // Children are added in the array's order, which sets their order under the root.
    for (TBaseSceneNode** slot : ROOT_CHILDREN_IN_ORDER)
        *slot = ROOT_SCENE_NODE->AddChild(std::make_unique<TBaseSceneNode>(false));
    aboveCursorRoot = std::make_unique<TBaseSceneNode>(true);
    ABOVE_CURSOR_ROOT_SCENE_NODE = aboveCursorRoot.get();
}

void DestroySceneRoots() {
    if (mainRoot) mainRoot->PrepDestroy();
    if (aboveCursorRoot) aboveCursorRoot->PrepDestroy();
    // Every global is nulled after PrepDestroy and before the trees are freed.
    for (TBaseSceneNode** slot : ROOT_CHILDREN_IN_ORDER) *slot = nullptr;
    ROOT_SCENE_NODE = nullptr;
    ABOVE_CURSOR_ROOT_SCENE_NODE = nullptr;
    mainRoot.reset();
    aboveCursorRoot.reset();
}
