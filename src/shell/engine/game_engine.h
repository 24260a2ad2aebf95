#pragma once
// TGameEngine: the one object that owns the game's managers and the scene roots for the whole
// run. The loading thread creates it and runs Initialize, InitGlobalData and InitGameData; the
// frame loop then calls Update and Render once per frame; shut-down runs PrepDestroy before the
// renderer goes and destroys it last. Later managers are added as members in their places.

#include <memory>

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
    // Frees the members in their fixed order, logging before each.
    void Destroy();

  private:
    bool m_Destroyed = false;
};

// The one game engine object; null until the loading thread has created it.
extern std::unique_ptr<TGameEngine> game;

// Data set-up run once on the loading thread after Initialize, and freed at shut-down.
void InitGlobalData();
void InitGameData();
void KillGameData();
