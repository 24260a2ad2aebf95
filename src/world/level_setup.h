#pragma once
// Level set-up: starting a level from its definition file, resetting a freshly loaded screen set
// (names resolved, scripts compiled, items back at their start) and preparing a screen set for
// display, plus the world-state flags these set.

#include <array>
#include <string>

extern int currLevelID;
extern int currScreenSetID;
extern int hintIndex;
extern int idOfHint;
extern bool isShaking;
extern bool nonInteractiveMode;
extern bool paused;
extern bool vignetteUp;
extern bool MustPlayOnScreenEnterEvent;
// The tutorial's screen set and level file are used while this is set.
extern bool tutorialPlaying;
// The item whose script is being compiled or run (owned here so the world can set it for the
// script host; -1 when none).
extern int ScriptCurrentItem;

extern std::array<double, 70> FACTORIAL_ARRAY;

// Sets up the profile for level `levelID` and loads its start screen set. False (logged) when
// the start screen set is not in the world definition or cannot be loaded.
bool GenerateLevel(int levelID);
void ResetWorld(bool vExecuteScripts);
// Compiles every item script of `level` without running any or resolving names (a profile's
// copy, whose names were resolved when it was first prepared).
void CompileLevelScripts();
void InitializeScreenSet();

std::string GetCurrentScreenSetFileName();
std::string GetCurrentScreenSetName();

// The renderer makes images resident when they are first drawn; these only log until the
// scene renderer provides a warm-up pass.
void PrecacheSceneImages();
void PrecacheLocationImages();
void InitFactorialArray();
