#pragma once
// The game screen's frame: the click handed to the world, the world update, the moving
// transition between locations, the scene painted with the cursor; the developer start that
// shows a named level (LAUNCH_LEVEL) with a fresh profile held in memory; and the waiting frame
// shown while the level cache loads a screen set. Main thread only.

#include <string>
#include <vector>

class TProfile;

// Installs the game screen's handlers, the cursor hook and the level cache's hooks. Once, at
// start-up.
void InstallGameScreen();

// The developer start: level by name ("AUNTS_FARM", ...), then the game screen. A profile that
// is already there keeps its screen set as it is; otherwise the level starts afresh. False
// (logged) for an unknown name or a level that cannot be loaded.
bool ProcessLevelToLaunch(const std::string& vLevel);
// Whether the profile is already where the developer level name points (in that screen set, or
// at that level number), so that launching it only reloads the profile's screen set.
bool IsProfileAlreadyAt(const TProfile& vProfile, const std::string& vLevel);

// The scene's shared pictures and cursors, once; and the screen sets next to the current
// location (the level cache loads them ahead).
void PrepareSceneImages();
std::vector<std::string> AdjacentScreenSetFiles();

void ManageGameFrame();
void RenderGameFrame();
// One frame of the waiting screen (50 ms, the loading picture and spinner).
void ManageAndRenderWaitingFrame();

// The level number a developer level name stands for, or -1.
int LevelNumberForName(const std::string& name);
