// Screen switching and the per-frame dispatch to the current screen.

#include "shell/screens/screens.h"

#include <charconv>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "platform/archive/data_names.h"
#include "platform/fonts/fonts.h"
#include "platform/input/frame_input.h"
#include "platform/render/drawing.h"
#include "platform/render/renderer.h"
#include "platform/sound/sound.h"
#include "shell/app/command_line.h"
#include "shell/app/game_font.h"
#include "shell/screens/loading_screen.h"
#include "shell/screens/startup_loading.h"
#include "shell/screens/title_screen.h"
#include "world/level_file.h"

// Starts on the loading screen, so the first frames go to the loading display. Later this is set
// by CommonTail and by LaunchStartupLoadingThread.
int currentScreen = SCREEN_LOADING;

namespace {

// Handlers are keyed by screen number. The setters use std::map's operator[], which creates an
// empty entry on first use, so a screen can get its launch and its frame steps in separate calls.
struct TScreenModule {
    std::map<int, TScreenHandlers> handlers;
    // Stays empty until SetGameRunningFlag is called. Every use checks it first, so without a
    // setter the end of the game and the level migration leave the program's flag alone.
    std::function<void(bool)> setGameRunning;
};

// A function-local static is built on its first call, so handlers installed during other start-up
// code always find the module ready.
TScreenModule& S() {
    static TScreenModule module;
    return module;
}

// 24 bytes hold any int64_t, whose longest form is 20 characters with the sign; for example,
// -1048576 gives "-1048576". to_chars writes no terminator, so result.ptr marks the end of the
// text.
std::string Number(int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Points into the map. std::map keeps element addresses when other entries are inserted, and
// nothing here erases an entry.
const TScreenHandlers* HandlersOf(int screen) {
    auto it = S().handlers.find(screen);
    return it == S().handlers.end() ? nullptr : &it->second;
}

// False both when the screen has no entry and when its launch member is empty. Callers rely on
// this to fall back to the title or the plain title.
bool RunLaunchHandler(int screen) {
    const TScreenHandlers* handlers = HandlersOf(screen);
    if (handlers == nullptr || !handlers->launch) return false;
    handlers->launch();
    return true;
}

// What every persistent screen does once it is set up: it becomes current and fades in.
void CommonTail(int screen) {
    currentScreen = screen;
    ClearButtonsForNewScreen();
    ResetFrameRate();
    // 1 means fully covered: the next ManageAndRenderTransitions paints a full cover and lifts it
    // over m_FadingDuration.
    fadingInCoef = 1;
    Log.LogStatus("Screen launched", "launchScreen");
}

void ClearOneFrame() {
    BeginRendering();
    ClearScreen(0, 0, 0);
    EndRendering();
}

// One presented frame per converted file keeps the window alive during a long migration and
// shows the files done so far, one per line, the latest at the bottom.
void ShowMigrationProgress(const std::string& progressText) {
    // Empty segments are skipped by the end > begin test, so "a\n\nb" yields two lines. A last
    // line without a newline is still kept.
    std::vector<std::string_view> lines;
    for (size_t begin = 0; begin < progressText.size();) {
        size_t end = progressText.find('\n', begin);
        if (end == std::string::npos) end = progressText.size();
        if (end > begin) lines.push_back(std::string_view(progressText).substr(begin, end - begin));
        begin = end + 1;
    }
    const float lineHeight = GetDisplayedLineHeight(gameFont, 1);
    // Counts the lines that fit in 0.9 of the screen height; with a line height of 0.05 that is
    // 18, so only the last 18 lines are shown. A non-positive height falls back to one line.
    const size_t fitting = lineHeight > 0 ? static_cast<size_t>(0.9f / lineHeight) : 1;
    std::string shown;
    for (size_t i = lines.size() > fitting ? lines.size() - fitting : 0; i < lines.size(); ++i) {
        if (!shown.empty()) shown += '\xA7';  // the line break of displayed text
        shown += lines[i];
    }
    // The font colour is saved and restored around the white drawing, so later text keeps its own
    // colour.
    const uint8_t r = gameFont.FontR, g = gameFont.FontG, b = gameFont.FontB;
    SetFontColor(255, 255, 255, gameFont);
    BeginRendering();
    ClearScreen(0, 0, 0);
    DisplayText(std::string_view(shown), true, gameFont, 0.02f, 0.04f, 1, 1);
    EndRendering();
    SetFontColor(r, g, b, gameFont);
}

// Converts the levels under "data" and lets the frame loop end the process.
void MigrateLevelsAndQuit() {
    MigrateAllLevels(lumora::ApplicationFolder() / "data", ShowMigrationProgress);
    if (S().setGameRunning) S().setGameRunning(false);
}

void LaunchGameStart() {
    FreeSplashLogos();
    ClearOneFrame();
    // Integer division by 1048576 (1024 × 1024) turns the usage into whole megabytes for the log.
    Log.LogStatus("VRAM USED:" + Number(getVRAMUsage() / 1048576) + " MB", "InitGame");
    // A migration request replaces the game start completely: no screen is launched after it.
    if (MigrateLevelsRequested) {
        MigrateLevelsAndQuit();
        return;
    }
    // The profile list and the developer starts belong to the game; without them, the title.
    if (!RunLaunchHandler(SCREEN_GAMESTART)) launchScreen(SCREEN_TITLE);
}

}  // namespace

void launchScreen(int screen) {
    Log.LogStatus("Launch screen " + Number(screen), "launchScreen");
    switch (screen) {
        // No CommonTail here: LaunchStartupLoadingThread sets currentScreen itself, and the
        // loading screen is driven outside the handler table.
        case SCREEN_LOADING:
            StopMusic();
            LaunchStartupLoadingThread(SCREEN_GAMESTART);
            return;
        // SCREEN_GAMESTART never becomes current. Whatever it launches, or the title it falls back
        // to, sets the screen.
        case SCREEN_GAMESTART:
            LaunchGameStart();
            return;
        case SCREEN_ENDGAME:
            if (S().setGameRunning) S().setGameRunning(false);
            RunLaunchHandler(screen);
            CommonTail(screen);
            return;
        case SCREEN_GAME:
        case SCREEN_CUTSCENE:
            // Effects queued on the screen before are not carried over.
            Log.LogStatus("Empty Sound Queue", "launchScreen");
            EmptySoundQueue();
            RunLaunchHandler(screen);
            CommonTail(screen);
            return;
        case SCREEN_TITLE:
            if (!RunLaunchHandler(screen)) LaunchPlainTitle();
            CommonTail(screen);
            return;
        // The loaded game screen runs its own launch but becomes current as SCREEN_GAME, so the
        // game screen's frame steps run afterwards.
        case SCREEN_GAME_LOADED:
            RunLaunchHandler(screen);
            CommonTail(SCREEN_GAME);
            return;
        // Process screens only run their launch. currentScreen is left unchanged, so the previous
        // screen keeps receiving frames unless the launch switches screens itself.
        default:
            RunLaunchHandler(screen);
            return;
    }
}

// Replaces all three members, whereas SetScreenLaunchHandler keeps manage and render.
void SetScreenHandlers(int screen, TScreenHandlers handlers) {
    S().handlers[screen] = std::move(handlers);
}

void SetScreenLaunchHandler(int screen, std::function<void()> launch) {
    S().handlers[screen].launch = std::move(launch);
}

// The previous manage step is moved into the new lambda, so wrapping twice nests the wrappers with
// the latest one outermost. `inner` is empty when the screen had no manage step.
void WrapScreenManage(int screen, std::function<void(const std::function<void()>& frame)> wrapper) {
    TScreenHandlers& handlers = S().handlers[screen];
    handlers.manage = [inner = std::move(handlers.manage), wrapper = std::move(wrapper)] {
        wrapper(inner);
    };
}

// The loading screen bypasses the handler table entirely.
void ManageCurrentScreen() {
    if (currentScreen == SCREEN_LOADING) {
        ManageGameLoadingFrame();
        return;
    }
    const TScreenHandlers* handlers = HandlersOf(currentScreen);
    if (handlers != nullptr && handlers->manage) handlers->manage();
}

// The plain title is drawn only when the title screen has no render handler of its own.
void RenderCurrentScreen() {
    if (currentScreen == SCREEN_LOADING) {
        RenderGameLoadingFrame();
        return;
    }
    const TScreenHandlers* handlers = HandlersOf(currentScreen);
    if (handlers != nullptr && handlers->render) {
        handlers->render();
        return;
    }
    if (currentScreen == SCREEN_TITLE) RenderPlainTitle();
}

void SetGameRunningFlag(std::function<void(bool)> setter) {
    S().setGameRunning = std::move(setter);
}
