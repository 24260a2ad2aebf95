#include "shell/engine/game_engine.h"

#include "shell/base/log.h"

std::unique_ptr<TGameEngine> game;

std::unique_ptr<TGameEngine> TGameEngine::Create() {
    return std::make_unique<TGameEngine>();
}

TGameEngine::~TGameEngine() {
    Destroy();
}

void TGameEngine::Initialize() {}

void TGameEngine::Update() {}

void TGameEngine::Render() {}

void TGameEngine::RenderDebugInfo() {}

void TGameEngine::PrepDestroy() {}

void TGameEngine::Destroy() {
    if (m_Destroyed) return;
    m_Destroyed = true;
}

void InitGlobalData() {
    Log.LogStatus("Loading Global Data", "InitGlobalData");
    Log.LogStatus("Global Data Loaded.", "InitGlobalData");
}

void InitGameData() {
    Log.LogStatus("Loading Game Data", "InitGameData");
    Log.LogStatus("Game Data Loaded", "InitGameData");
}

void KillGameData() {
    Log.LogStatus("Killing game data", "Finalization");
}
