#pragma once
// What item scripts ask of the layers above the story (the screen flow and the program), and
// the requests they leave for the screen flow to carry out on its next frame. The shell
// installs the hooks at start-up; an empty hook does nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

class TSoundManager;

// A change of screen set asked for by GotoScreenSet: the game frame fades out while
// screenSetToLaunch is set and then loads screenSetToLoad. Empty: nothing asked.
extern std::string screenSetToLaunch;
extern std::string screenSetToLoad;
// The free-form message of the developer overlay: DebugLog appends, ClearLog empties.
extern std::string debugMessage;

struct TStoryHooks {
    // The duration of the next colour fade (m_FadingDuration, milliseconds).
    std::function<void(float durationMs)> setFadingDuration;
    // Play a cutscene file, then come back to the game screen.
    std::function<void(const std::string& file)> playCutscene;
    // Leave the game for the title screen (ends the tutorial when it plays).
    std::function<void()> launchTitleScreen;
    // End the main loop.
    std::function<void()> exitGame;
    // Whether screen-set changes show the loading screen.
    std::function<void(bool show)> setShowLoadingScreen;
    // The game's sound manager; null (or no hook) before the engine exists.
    std::function<TSoundManager*()> soundManager;
    // Whether a cutscene plays now (it keeps the music it started).
    std::function<bool()> isCutscenePlaying;
    // The frame clock's game time, milliseconds.
    std::function<double()> chrono;
};

TStoryHooks& StoryHooks();
