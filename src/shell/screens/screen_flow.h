#pragma once
// The screen flow between levels and screen sets: the set-up of the game screen (the current
// screen set made live), the processing screens (start the game, launch a screen set, screen
// set and level complete, finish a level), the cutscene screen, the title's way into the game,
// the steps of the game frame that change screen set or level, the click on the scene, and the
// end of the tutorial. Scripts reach it through the story hooks it installs. Main thread only.

#include <string>

// Cutscene state (shared with the cutscene player when it exists).
extern std::string cutSceneFileName;
extern int cutsceneNextScreen;
extern bool cutscenePlaying;

// Installs the screens' handlers, the game frame's flow steps around the game screen's own
// frame, and the story hooks. Once, at start-up, after the game screen is installed.
void InstallScreenFlow();

// Plays a cutscene, then launches `nextScreen`.
void launchCutscene(const std::string& cutscene, int nextScreen);
bool isPlayingTutorialLevel();
void EndTutorial();

// The steps of the game frame that belong to the flow, before the world update: a requested
// screen set fades out, loads once the fade is over, and a completed screen set is processed.
// True when the frame step must end here (a screen set was just loaded).
bool ManageScreenSetSteps();
// After the world update: the click on the scene and a completed level.
void ManageFlowAfterUpdate();
void processItemPicked();

// Starts level `levelID` for the current profile (made "Player" when there is none): its start
// screen set becomes the current one, made live by the next launch of the game screen. False
// (logged) when the level cannot be started.
bool StartLevel(int levelID);
