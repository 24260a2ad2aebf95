#pragma once
// Joins the scene toolkit (scene roots, mouse handler, animation engine, stage timers) to the
// game engine's hooks, so that TGameEngine creates, steps, draws and frees them at their places
// of the frame. Hooks installed earlier by other parts are kept and still run first.

#include <functional>

class TTimerManager;

// Installs the hooks; call once at start-up before the loading thread creates the engine.
// A second call does nothing.
void InstallToolkitWiring();

// Draws the in-game interface bar between the main scene tree and ABOVE_UI_SCENE_NODE; called
// only on the game screen. An empty routine draws nothing.
void SetInterfaceBarRenderer(std::function<void()> vRenderer);

// The engine's stage timers; null outside Initialize .. Destroy.
TTimerManager* GetTimerManager();
