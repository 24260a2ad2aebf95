#pragma once
// The program's spine: start-up in its fixed order, the one frame loop with its failure
// handler, and shut-down in its fixed order. Parts built elsewhere (sound, videos, cutscenes,
// fonts, menus, profiles) join through the hooks below; an unset hook is a step that does
// nothing yet.

#include <cstdint>
#include <functional>
#include <string>

struct TCommandLine;

extern bool GameRunning;
extern bool isInGame;
extern std::string ApplicationDirectory;  // absolute, no trailing "/"
extern std::string GAME_NAME;             // window title (UTF-8)
extern bool videoInitialized;
extern float Chrono;
extern int fps, fpsCount;
extern float fpsChrono;
extern bool _AltF4Pressed;
extern bool _GamePaused;
extern float _PauseMusicVolume;
extern bool isPortalBuild;
extern int64_t portalKey;
extern bool showDebugInfo;

struct TShellHooks {
    // Start-up.
    std::function<void(const std::string& driver)> StartSoundEngine;
    std::function<void()> StartVideoLibrary;
    std::function<void()> StartFonts;  // font engine and font bank
    std::function<void()> StartCutscenes;
    std::function<void()> LoadGameFont;  // gameFont, digits put into the glyph cache
    // The frame.
    // Keys are also frozen in non-interactive mode and while paused.
    std::function<bool()> KeysFrozen;  // a transition is running
    std::function<bool()> CutscenePlaying;
    std::function<void()> ShowPauseMenu;
    std::function<void(bool fullScreen)> FullScreenChanged;  // the options menu's check box
    std::function<void()> PumpMusic;
    std::function<void()> PauseMedia;  // level and cutscene videos, the sound manager's sounds
    std::function<void()> ResumeMedia;
    std::function<float()> GetMusicVolume;
    std::function<void(float)> SetMusicVolume;
    // A loading thread other than the start-up one (level caching), and its target screen.
    std::function<bool()> LevelLoadingRunning;
    std::function<int()> LevelLoadingTarget;
    // Shut-down.
    std::function<void()> EndCutscene;  // a cutscene still playing completes
    std::function<void()> StopLevelVideo;
    std::function<void()> SaveCurrentProfile;
    std::function<void()> StopMusic;
    std::function<void()> EndCutscenes;
    std::function<void()> StopSoundEngine;
    std::function<void()> EndFontBank;
    std::function<void()> EndFontEngine;
};
TShellHooks& ShellHooks();

// Runs the program; returns the process exit code.
int RunLumora(const TCommandLine& commandLine);

// isPortalBuild and portalKey from the marker file data_portal\opening.jpg.
void GetPortalKey();
// Whether any loading thread runs, and whether it is the background level-caching job.
bool IsLoadingThreadRunning();
