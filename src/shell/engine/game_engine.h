#pragma once
// TGameEngine: the one object that owns the game's managers and the scene roots for the whole
// run. The loading thread creates it and runs Initialize, InitGlobalData and InitGameData; the
// frame loop then calls Update and Render once per frame; shut-down runs PrepDestroy before the
// renderer goes and destroys it last.
//
// The managers are built by their own libraries and join through TEngineHooks, at the place of
// the frame or of the set-up where they belong; an unset hook is skipped.

#include <functional>
#include <map>
#include <memory>
#include <string>

struct TEngineHooks {
    // Initialize, in order, around the loading percentages 1, 60 and 80.
    std::function<void()> LoadWorld;         // world definition, level cache
    std::function<void()> CreateSceneRoots;  // ROOT_SCENE_NODE and its children
    std::function<void()> CreateManagers;    // debug info .. matrix stack
    std::function<void()> CreateInterface;   // particle engine, bars, completion tracker
    std::function<void()> CreateMenuSystem;
    // Update: managers before the screen's step (mouse handler .. interface bar, glints,
    // sweeteners); flying objects and the scene trees after it.
    std::function<void()> UpdateBeforeScreen;
    std::function<void()> UpdateAfterScreen;
    // Render: scene-node trees and interface bar after the screen; cursor and lens; the tree
    // above the cursor.
    std::function<void()> RenderAfterScreen;
    std::function<void()> RenderCursor;
    std::function<void()> RenderAboveCursor;
    std::function<void()> RenderDebugInfo;
    std::function<void()> PrepDestroy;
    // Data set-up of the loading thread, and its release at shut-down.
    std::function<void()> InitGlobalData;
    std::function<void()> InitGameData;
    std::function<void()> KillGameData;
    // The level's images around a change of the display device (on the game screen).
    std::function<void()> ReloadLevelImages;
    std::function<void()> ClearLevelImages;
    // Releases, keyed by their log line ("Disposing Menu System"...), run by Destroy in its order.
    std::map<std::string, std::function<void()>> Dispose;
};
TEngineHooks& EngineHooks();

class TGameEngine {
  public:
    // Constructs the object only.
    static std::unique_ptr<TGameEngine> Create();
    TGameEngine() = default;
    ~TGameEngine();
    TGameEngine(const TGameEngine&) = delete;
    TGameEngine& operator=(const TGameEngine&) = delete;

    // Builds everything that lives for the whole run (loading thread).
    void Initialize();
    // One frame of logic and one frame of output (main thread).
    void Update();
    void Render();
    void RenderDebugInfo();
    // Detaches what must be released before the renderer goes.
    void PrepDestroy();
    // Frees the members in their fixed order, logging before each. Runs once.
    void Destroy();

  private:
    bool m_Initialized = false;
    bool m_Destroyed = false;
};

// The one game engine object; null until the loading thread has created it.
extern std::unique_ptr<TGameEngine> game;

// Data set-up run once on the loading thread after Initialize, and freed at shut-down.
void InitGlobalData();
void InitGameData();
void KillGameData();

// The log lines of Destroy, in their order.
extern const char* const ENGINE_DISPOSE_ORDER[22];
