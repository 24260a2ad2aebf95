#include "shell/engine/toolkit_wiring.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/input/input.h"
#include "shell/app/application.h"
#include "base/clock.h"
#include "shell/engine/game_engine.h"
#include "shell/screens/screens.h"
#include "toolkit/animation/animation_engine.h"
#include "toolkit/animation/timer.h"
#include "toolkit/collision/mouse_handler.h"
#include "toolkit/scene/scene_roots.h"

namespace {

std::unique_ptr<TMouseHandler> mouseHandler;
std::unique_ptr<TTimerManager> timerManager;
std::function<void()> interfaceBarRenderer;
bool installed = false;

// Runs what was installed before, then the toolkit's part.
void Chain(std::function<void()>& slot, void (*step)()) {
    if (!slot) {
        slot = step;
        return;
    }
    slot = [earlier = std::move(slot), step] {
        earlier();
        step();
    };
}

void CreateManagers() {
    InitializeAnimationEngine();
    timerManager = std::make_unique<TTimerManager>();
    mouseHandler = TMouseHandler::Create();
}

// Mouse, animations and timers advance before the screen's own step reads them.
void UpdateBeforeScreen() {
    if (mouseHandler) {
        TMouse mouse;
        GetMouseInput(mouse);
        mouseHandler->Update(mouse.X, mouse.Y, mouse.Left, mouse.Middle, mouse.Right, mouse.Scroll);
    }
    UpdateAnimationEngine(FRAME_ELAPSED_TIME);
    if (timerManager) timerManager->Update();
    if (VIGNETTE_ROOT_SCENE_NODE)
        VIGNETTE_ROOT_SCENE_NODE->m_Transform.m_Visible = currentScreen == SCREEN_GAME;
}

// The tree above the cursor is on top, so it gets the mouse first.
void UpdateAfterScreen() {
    if (mouseHandler && ROOT_SCENE_NODE && ABOVE_CURSOR_ROOT_SCENE_NODE)
        mouseHandler->DispatchMouseEvents(ABOVE_CURSOR_ROOT_SCENE_NODE, ROOT_SCENE_NODE);
    if (ABOVE_CURSOR_ROOT_SCENE_NODE)
        ABOVE_CURSOR_ROOT_SCENE_NODE->UpdateAsRoot(FRAME_ELAPSED_TIME);
    if (ROOT_SCENE_NODE) ROOT_SCENE_NODE->UpdateAsRoot(FRAME_ELAPSED_TIME);
}

// ABOVE_UI_SCENE_NODE is a child of the main root but has to be drawn after the interface bar
// (flying items pass over it): it is left out of the root's pass and drawn once on its own.
void RenderSceneTrees() {
    if (!ROOT_SCENE_NODE) return;
    TBaseSceneNode* aboveUi = ABOVE_UI_SCENE_NODE;
    const bool aboveUiVisible = aboveUi && aboveUi->m_Transform.m_Visible;
    if (aboveUi) aboveUi->m_Transform.m_Visible = false;
    ROOT_SCENE_NODE->Render(1, 1, false, ROOT_SCENE_NODE->m_Smoothed);
    if (interfaceBarRenderer && currentScreen == SCREEN_GAME) interfaceBarRenderer();
    if (!aboveUi) return;
    aboveUi->m_Transform.m_Visible = aboveUiVisible;
    aboveUi->Render(ROOT_SCENE_NODE->m_Transform.m_Alpha, ROOT_SCENE_NODE->m_Transform.m_Lightness,
                    false, ROOT_SCENE_NODE->m_Smoothed);
}

void RenderAboveCursor() {
    const auto& cutscenePlaying = ShellHooks().CutscenePlaying;
    if (cutscenePlaying && cutscenePlaying()) return;
    if (ABOVE_CURSOR_ROOT_SCENE_NODE) ABOVE_CURSOR_ROOT_SCENE_NODE->Render();
}

// Before the renderer goes: end listeners of both trees, then the animations' stop round.
void PrepDestroy() {
    if (ROOT_SCENE_NODE) ROOT_SCENE_NODE->PrepDestroy();
    if (ABOVE_CURSOR_ROOT_SCENE_NODE) ABOVE_CURSOR_ROOT_SCENE_NODE->PrepDestroy();
    PrepDestroyAnimationEngine();
}

void DisposeMouseHandler() {
    mouseHandler.reset();
}
void DisposeTimerManager() {
    timerManager.reset();
}
// Both roots are owned together by the toolkit, so they go at the first of their two lines.
void DisposeSceneRoots() {
    DestroySceneRoots();
}
void DisposeAnimationEngine() {
    UpdateAnimationEngine(0);
    UnInitializeAnimationEngine();
}

}  // namespace

void SetInterfaceBarRenderer(std::function<void()> vRenderer) {
    interfaceBarRenderer = std::move(vRenderer);
}

TTimerManager* GetTimerManager() {
    return timerManager.get();
}

void InstallToolkitWiring() {
    if (installed) return;
    installed = true;
    TEngineHooks& hooks = EngineHooks();
    Chain(hooks.CreateSceneRoots, InitializeSceneRoots);
    Chain(hooks.CreateManagers, CreateManagers);
    Chain(hooks.UpdateBeforeScreen, UpdateBeforeScreen);
    Chain(hooks.UpdateAfterScreen, UpdateAfterScreen);
    Chain(hooks.RenderAfterScreen, RenderSceneTrees);
    Chain(hooks.RenderAboveCursor, RenderAboveCursor);
    Chain(hooks.PrepDestroy, PrepDestroy);
    Chain(hooks.Dispose["Disposing Mouse Handler"], DisposeMouseHandler);
    Chain(hooks.Dispose["Disposing Time Manager"], DisposeTimerManager);
    Chain(hooks.Dispose["Disposing Root Scene Nodes"], DisposeSceneRoots);
    Chain(hooks.Dispose["Disposing Animation Engine"], DisposeAnimationEngine);
}
