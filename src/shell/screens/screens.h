#pragma once
// The screen flow: which screen the game is on, switching screens, the colour fades that cover
// the changes, the splash and loading screen, and the pause screen of the inactive window.
// Main thread only, except the values shared with the loading thread (atomics).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

inline constexpr int SCREEN_GAME = 2;
inline constexpr int SCREEN_CUTSCENE = 3;
inline constexpr int SCREEN_TITLE = 4;
inline constexpr int SCREEN_LOADING = 99;
inline constexpr int SCREEN_GAMESTART = 100;
inline constexpr int SCREEN_ENDGAME = 101;
inline constexpr int SCREEN_PROCESS_LAUNCHSCREENSET = 102;
inline constexpr int SCREEN_PROCESS_SCREENSETCOMPLETE = 103;
inline constexpr int SCREEN_PROCESS_LEVELCOMPLETE = 104;
inline constexpr int SCREEN_PROCESS_FINISH_LEVEL = 105;
inline constexpr int SCREEN_GAME_LOADED = 106;
inline constexpr int SCREEN_PROCESS_CREATEPROFILE = 110;
inline constexpr int SCREEN_PROCESS_STARTGAME = 1000;
inline constexpr int SCREEN_PROCESS_BGLOADINGLEVELS = 2000;

inline constexpr float SPLASH_SCREEN_FADE_IN_DURATION = 500;
inline constexpr float SPLASH_SCREEN_HOLD_DURATION = 1500;
inline constexpr float SPLASH_SCREEN_FADE_OUT_DURATION = 500;
inline constexpr float SPLASH_SCREEN_DURATION =
    SPLASH_SCREEN_FADE_IN_DURATION + SPLASH_SCREEN_HOLD_DURATION + SPLASH_SCREEN_FADE_OUT_DURATION;

extern int currentScreen;

// Fades.
extern float fadingInCoef;
extern float fadingOutCoef;
extern int fadingOutNextScreen;
extern uint8_t fadingR, fadingG, fadingB;
extern float m_FadingDuration;
extern float m_FadingPauseDuration;
extern bool m_IsFadingPaused;
extern bool fadingIn;

// Loading display, written by the loading thread.
extern std::atomic<int> GameLoadingPercent;
extern float GameLoadingAlpha;
extern bool m_ShowLoadingScreen;
// Splash logo timers (ms), read by the loading thread.
extern std::atomic<float> OrvaneLogoTimer;
extern std::atomic<float> OrvaneStudiosLogoTimer;
extern std::atomic<bool> m_SplashScreenFinishedRendering;

// Screen switch and fades.
void launchScreen(int screen);
void launchCloseTransition(int nextScreen, uint8_t fadeR, uint8_t fadeG, uint8_t fadeB,
                           float vFadeDuration, float vPauseDuration);
// Advances and paints the fades; at the end of every rendered frame.
void ManageAndRenderTransitions();

// Loading screen (splash logos, percentage, loading picture and indicator).
void ManageGameLoadingFrame();
void RenderGameLoadingFrame();
// One complete frame for the inactive window.
void RenderPauseScreen();

// Start-up: the splash logos and the pause backdrop, loaded before the loading screen.
bool LoadStartupScreenImages();
void FreeStartupScreenImages();
// The loading indicator "data\cursors\loading.png" (start-up step 12).
bool LoadLoadingIndicator();

// Name of the screen set being loaded, for the loading picture ("" shows none).
void SetLoadingScreenSetNameProvider(std::function<std::string()> provider);

// The screens other parts of the game provide (game, cutscene, title...). Each may leave a
// member empty. `launch` runs inside launchScreen for that screen; manage and render run from
// the engine's update and render.
struct TScreenHandlers {
    std::function<void()> launch;
    std::function<void()> manage;
    std::function<void()> render;
};
void SetScreenHandlers(int screen, TScreenHandlers handlers);
// Sets only the launch of a screen, keeping its frame steps.
void SetScreenLaunchHandler(int screen, std::function<void()> launch);
// Puts `wrapper` around a screen's frame step; it receives the step it wraps.
void WrapScreenManage(int screen, std::function<void(const std::function<void()>& frame)> wrapper);
// The engine's per-frame calls for the current screen.
void ManageCurrentScreen();
void RenderCurrentScreen();

// Where the program's "game running" flag lives (cleared by SCREEN_ENDGAME).
void SetGameRunningFlag(std::function<void(bool)> setter);
// The loading pictures of the screen sets (loaded once with the game's global data).
bool LoadLoadingScreenPictures();
void FreeLoadingScreenPictures();
