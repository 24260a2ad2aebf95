/*
 * Drives the engine's life by calling the hooks that manager libraries register in EngineHooks.
 * They run at fixed points of Initialize, of each frame's Update and Render, and of shut-down, and
 * Run skips empty hooks. Initialize moves the loading percentage between its steps and marks the
 * engine initialized; Destroy calls no release without that mark. Destroy walks
 * ENGINE_DISPOSE_ORDER, logging each line and calling the Dispose hook stored under exactly that
 * text. GameDataLoaded makes KillGameData free the data at most once, and only after InitGameData
 * has completed.
 */
#include "shell/engine/game_engine.h"

#include <algorithm>
#include <iterator>

#include "platform/input/frame_input.h"
#include "platform/input/input.h"
#include "platform/render/cursor.h"
#include "platform/render/renderer.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/settings.h"
#include "shell/engine/global_pictures.h"
#include "shell/engine/work_sprites.h"
#include "shell/screens/screens.h"
#include "world/level_setup.h"

std::unique_ptr<TGameEngine> game;

// Dispose hooks are looked up by these exact strings; a hook stored under any other key is never
// called.
const char* const ENGINE_DISPOSE_ORDER[22] = {
    "Disposing Matrix Stack",
    "Disposing Mouse Handler",
    "Disposing Flying Objects",
    "Disposing Menu System",
    "Disposing Top Bar",
    "Disposing Bottom Bar",
    "Disposing Minigame Manager",
    "Disposing Vignette Manager",
    "Disposing UI Bar",
    "Disposing Time Manager",
    "Disposing Debug Info",
    "Disposing Glint Manager",
    "Disposing Sweetners Manager",
    "Disposing Item Animation Manager",
    "Disposing Dialog Manager",
    "Disposing Root Scene Nodes",
    "Disposing Above Cursor Scene Nodes",
    "Disposing Particle Engine",
    "Disposing Sound Manager",
    "Disposing Animation Engine",
    "Disposing Profile Engine",
    "Disposing Completion Tracker",
};

namespace {

// Cap on one frame's elapsed time: a frame lasting 1200 counts as 500, so a long stall does not
// push timed logic far ahead.
constexpr float MAX_FRAME_ELAPSED = 500;
constexpr int PLAIN_POINTER_CURSOR = 16;

void Run(const std::function<void()>& hook) {
    if (hook) hook();
}

bool GameDataLoaded = false;

// The pointer: the system cursor takes its shape when the hardware cursor is on; otherwise the
// system cursor is hidden and the pointer is painted with its top-left at the mouse.
void RenderPlainPointer() {
    SetMouseCursor(PLAIN_POINTER_CURSOR);
    if (useHardwareAcceleratedCursor) {
        RenderMouse();
        return;
    }
    PaintMouseCursor(PLAIN_POINTER_CURSOR, xmouse, ymouse);
}

}  // namespace

TEngineHooks& EngineHooks() {
    static TEngineHooks hooks;
    return hooks;
}

std::unique_ptr<TGameEngine> TGameEngine::Create() {
    return std::make_unique<TGameEngine>();
}

TGameEngine::~TGameEngine() {
    Destroy();
}

void TGameEngine::Initialize() {
    const TEngineHooks& hooks = EngineHooks();
    Run(hooks.LoadWorld);
    FRAME_ELAPSED_TIME = 0;
    Run(hooks.CreateSceneRoots);
    Run(hooks.CreateManagers);
    GameLoadingPercent = 1;
    Run(hooks.CreateInterface);
    GameLoadingPercent = 60;
    Run(hooks.CreateMenuSystem);
    GameLoadingPercent = 80;
    m_Initialized = true;
}

void TGameEngine::Update() {
    const TEngineHooks& hooks = EngineHooks();
    // Zero while the window is inactive, so timed logic stands still.
    FRAME_ELAPSED_TIME =
        isWindowActive() ? std::min(static_cast<float>(getFrameDuration()), MAX_FRAME_ELAPSED) : 0;
    Run(hooks.UpdateBeforeScreen);
    // Software as a fallback tries hardware again now and then; software the player chose stays.
    if (GetCurrentRenderingMode() == tSoftware && GameDriver != "SOFTWARE") {
        UpdateHardwareRetry(TimedValue(10));
    }
    ManageCurrentScreen();
    Run(hooks.UpdateAfterScreen);
}

void TGameEngine::Render() {
    const TEngineHooks& hooks = EngineHooks();
    if (useHardwareAcceleratedCursor) ShowMouse(true);
    BeginRendering();
    RenderCurrentScreen();
    Run(hooks.RenderAfterScreen);
    // The cutscene, loading and end-of-game screens draw no pointer. The title screen,
    // non-interactive runs, pause, or a missing RenderCursor hook all fall back to the plain
    // pointer.
    bool cursorHidden = currentScreen == SCREEN_CUTSCENE || currentScreen == SCREEN_LOADING ||
                        currentScreen == SCREEN_ENDGAME;
    if (!cursorHidden) {
        bool plainPointer = currentScreen == SCREEN_TITLE || nonInteractiveMode || paused;
        if (hooks.RenderCursor && !plainPointer) {
            hooks.RenderCursor();
        } else {
            RenderPlainPointer();
        }
    }
    Run(hooks.RenderAboveCursor);
    ManageAndRenderTransitions();
    RenderDebugInfo();
    EndRendering();
}

void TGameEngine::RenderDebugInfo() {
    Run(EngineHooks().RenderDebugInfo);
}

void TGameEngine::PrepDestroy() {
    Run(EngineHooks().PrepDestroy);
}

void TGameEngine::Destroy() {
    // The flag is set before the initialization check, so both an uninitialized engine and the
    // destructor's call after an explicit Destroy return at once.
    if (m_Destroyed) return;
    m_Destroyed = true;
    if (!m_Initialized) return;
    const auto& dispose = EngineHooks().Dispose;
    for (const char* line : ENGINE_DISPOSE_ORDER) {
        Log.LogStatus(line, "Finalization");
        auto hook = dispose.find(line);
        // Every line is logged even when no hook is stored under it, so the shut-down log keeps
        // the same sequence whichever managers are installed.
        if (hook != dispose.end() && hook->second) hook->second();
    }
}

void InitGlobalData() {
    Log.LogStatus("Loading Global Data", "InitGlobalData");
    LoadGlobalPictures();
    LoadGameCursors();
    CreateWorkSprites();
    Run(EngineHooks().InitGlobalData);
    Log.LogStatus("Global Data Loaded.", "InitGlobalData");
}

void InitGameData() {
    Log.LogStatus("Loading Game Data", "InitGameData");
    GameLoadingPercent = 94;
    LoadGameDataPictures();
    Run(EngineHooks().InitGameData);
    GameLoadingPercent = 99;
    GameDataLoaded = true;
    Log.LogStatus("Game Data Loaded", "InitGameData");
}

void KillGameData() {
    // Returns at once unless InitGameData completed, and then also skips freeing the pictures,
    // work sprites and cursors that InitGlobalData made.
    if (!GameDataLoaded) return;
    GameDataLoaded = false;
    Log.LogStatus("Killing game data", "Finalization");
    Run(EngineHooks().KillGameData);
    FreeGlobalPictures();
    DisposeWorkSprites();
    FreeMouseCursors();
}
