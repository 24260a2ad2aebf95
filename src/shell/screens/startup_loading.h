#pragma once
// The loading thread's start-up job: while the splash runs it builds the game engine and its
// global and game data, then waits until both splash logos have had their full time.

#include <functional>

// The work the start-up job does before waiting for the splash (the game installs it: create
// the engine, Initialize, InitGlobalData, InitGameData, queue the interface images).
void SetStartupLoadingJob(std::function<void()> job);
// Starts the thread (thread-safe graphics on, screen := SCREEN_LOADING). `targetScreen` is
// launched by the loading screen once the thread has finished.
void LaunchStartupLoadingThread(int targetScreen);
bool IsStartupLoadingRunning();
int GetStartupLoadingTarget();
// The game is ending: the thread finishes its job but no longer waits for the splash, whose
// time stands still while the window is inactive.
void StopWaitingForSplash();
// Waits for the thread (shut-down).
void WaitForStartupLoadingThread();
