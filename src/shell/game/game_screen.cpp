/*
 * Installs the game screen's frame and drawing handlers, plus the developer start, which can jump
 * straight to a level named on the command line instead of showing the title. Level names map
 * through a fixed table to generated level numbers and to a test of whether the profile already
 * stands there; if it does, its level is resumed rather than started. It also chains level-cache
 * creation into world loading and cleanup into game-data teardown. Finally, it points the scene's
 * cursor and image hooks at the shared sprites and supplies the waiting frame the level cache
 * draws while it blocks.
 */
#include "shell/game/game_screen.h"

#include <array>
#include <string_view>

#include "base/clock.h"
#include "base/log.h"
#include "base/settings.h"
#include "base/text.h"
#include "platform/input/frame_input.h"
#include "platform/input/input.h"
#include "platform/render/drawing.h"
#include "platform/render/renderer.h"
#include "shell/app/application.h"
#include "shell/app/command_line.h"
#include "shell/engine/game_engine.h"
#include "shell/engine/global_pictures.h"
#include "shell/engine/work_sprites.h"
#include "shell/game/game_cursors.h"
#include "shell/screens/loading_screen.h"
#include "shell/screens/screen_flow.h"
#include "shell/screens/screens.h"
#include "world/keywords.h"
#include "world/level_cache.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/profile.h"
#include "world/scene_render.h"
#include "world/world_definition.h"
#include "world/world_state.h"
#include "world/world_transition.h"
#include "world/world_update.h"

namespace {

constexpr const char* ORIGIN = "GameScreen";

// How the developer start tells that the profile is already where a name points: in that screen
// set, or at that level number; TOWER_ZONE1 always starts its level afresh.
enum class TAlreadyAt { Never, ScreenSet, LevelNumber };

struct TLevelName {
    std::string_view name;
    int level;  // the level generated when the profile is not there yet
    TAlreadyAt test;
    int testLevel;  // the level number compared with the profile's (LevelNumber only)
};
// Example: "giant_tree" is upper-cased to GIANT_TREE, generates level 7, and counts as already
// there when the profile's levelID is 6.
constexpr std::array<TLevelName, 21> LEVEL_NAMES = {{
    {"TOWER_ZONE1", 0, TAlreadyAt::Never, 0},
    {"AUNTS_FARM", 1, TAlreadyAt::ScreenSet, 0},
    {"TOWER_ZONE5", 2, TAlreadyAt::ScreenSet, 0},
    {"DEEP_FOREST", 3, TAlreadyAt::ScreenSet, 0},
    {"TOWER_ZONE4", 4, TAlreadyAt::LevelNumber, 4},
    {"FAIRY_MARKET", 5, TAlreadyAt::ScreenSet, 0},
    {"FAIRY_MARKET_MINIGAME", 6, TAlreadyAt::LevelNumber, 6},
    {"GIANT_TREE", 7, TAlreadyAt::LevelNumber, 6},
    {"WITCH_DOC", 8, TAlreadyAt::ScreenSet, 0},
    {"TOWER_DOOR", 9, TAlreadyAt::LevelNumber, 9},
    {"TOWER_ZONE2", 10, TAlreadyAt::LevelNumber, 10},
    {"TOWER_ZONE3", 11, TAlreadyAt::LevelNumber, 11},
    {"TOWER_ZONE3UPPER", 12, TAlreadyAt::LevelNumber, 12},
    {"DEEP_FOREST_2", 13, TAlreadyAt::LevelNumber, 13},
    {"ICE_CASTLE", 14, TAlreadyAt::LevelNumber, 14},
    {"TOWER_DF2PAINTING", 15, TAlreadyAt::LevelNumber, 15},
    {"TOWER_ICECASTLEPAINTING", 16, TAlreadyAt::LevelNumber, 16},
    {"DEEP_FOREST_2_MINIGAME", 17, TAlreadyAt::LevelNumber, 17},
    {"TOWER_BOOKROOM", 18, TAlreadyAt::LevelNumber, 18},
    {"TOWER_ROOF", 19, TAlreadyAt::LevelNumber, 19},
    {"DEEP_FOREST_CAVE", 20, TAlreadyAt::LevelNumber, 20},
}};

const TLevelName* FindLevelName(const std::string& name) {
    // Matching ignores case by upper-casing the given name; the table names are already upper
    // case.
    const std::string upper = lumora::UpperCase1252(name);
    for (const TLevelName& entry : LEVEL_NAMES) {
        if (entry.name == upper) return &entry;
    }
    return nullptr;
}

struct TGameScreen {
    bool imagesLoaded = false;
    // Waiting-frame fade: state 0 starts, 1 fades in, 2 holds at full, 3 fades out and 4 stays
    // finished. The coefficient runs from 0 to 1.
    int waitingFrameState = 0;
    float waitingFrameCoef = 0;
};

TGameScreen& G() {
    static TGameScreen screen;
    return screen;
}

// Clicks count only when none of these blocking modes is on.
bool Interactive() {
    return !nonInteractiveMode && !paused && !movingTransition && !transition;
}

}  // namespace

void PrepareSceneImages() {
    TGameScreen& g = G();
    // Runs once; later calls leave the images as they were set.
    if (g.imagesLoaded) return;
    g.imagesLoaded = true;
    LoadSceneCursorFrames();
    TSceneImages& images = SceneImages();
    images.black = &BlackSprite;
    images.lineSegment = &LineSegment;
    images.renderTarget = &targetSprite;
}

// The files of the screen sets a location lists as adjacent.
std::vector<std::string> AdjacentScreenSetFiles() {
    std::vector<std::string> files;
    const int loc = level.currentLocation;
    // A location out of range, checked against both its count and the array size, yields no files.
    if (loc < 0 || loc >= std::min(level.nbLocations, LEVEL_MAX_LOCATIONS)) return files;
    const TLevelLocation& location = level.location[loc];
    const int count = std::clamp(location.nbAdjacentLevel, 0, LEVEL_MAX_ADJACENT_LEVELS);
    for (int k = 0; k < count; ++k) {
        const int id = location.adjacentLevelId[k];
        // Bad ids are skipped. With four screen sets, adjacent ids 2, −1 and 5 give only set 2's
        // file.
        if (id < 0 || id >= WorldDefinition.numberOfScreenSets) continue;
        files.push_back(WorldDefinition.screenSet[id].filename);
    }
    return files;
}

int LevelNumberForName(const std::string& name) {
    const TLevelName* entry = FindLevelName(name);
    // Unknown names give −1.
    return entry != nullptr ? entry->level : -1;
}

bool IsProfileAlreadyAt(const TProfile& vProfile, const std::string& vLevel) {
    const TLevelName* entry = FindLevelName(vLevel);
    // Returns false when the profile has no copied levels or its screen-set id lies outside the
    // world. This also keeps the caller's logged index in range.
    if (entry == nullptr || !vProfile.m_LevelsCopied) return false;
    const int screenSet = vProfile.currentScreenSetID;
    if (screenSet < 0 || screenSet >= WorldDefinition.numberOfScreenSets) return false;
    switch (entry->test) {
        case TAlreadyAt::ScreenSet:
            // The profile stands in the screen set of that name (screen-set ids and level
            // numbers are different counts, so they are not compared with each other).
            return lumora::SameText(WorldDefinition.screenSet[screenSet].name, entry->name);
        case TAlreadyAt::LevelNumber:
            return vProfile.levelID == entry->testLevel;
        case TAlreadyAt::Never:
            break;
    }
    return false;
}

bool ProcessLevelToLaunch(const std::string& vLevel) {
    const TLevelName* entry = FindLevelName(vLevel);
    if (entry == nullptr) {
        Log.LogError("LAUNCH_LEVEL: unknown level name \"" + vLevel + "\"", ORIGIN);
        return false;
    }
    // The start profile plays the level: loaded when it exists, else created ("Player" when
    // there is none).
    if (CurrentProfile() == nullptr && !ProfileEngine().UseStartProfile()) return false;
    TProfile& profile = *CurrentProfile();
    // If the profile is already there, the tutorial is turned off and the profile's level is
    // resumed instead of a new one being generated.
    if (IsProfileAlreadyAt(profile, vLevel)) {
        Log.LogStatus("Launching level " + vLevel + ": the profile is already there, screen set " +
                          WorldDefinition.screenSet[profile.currentScreenSetID].name + " reloaded",
                      ORIGIN);
        tutorialPlaying = false;
        ResumeLevelOfProfile(profile);
        ProfileEngine().UpdateItemInfo();
    } else {
        Log.LogStatus("Launching level " + vLevel + " (" + std::to_string(entry->level) + ")",
                      ORIGIN);
        // A level that fails to start returns false before any screen change.
        if (!StartLevel(entry->level)) return false;
        lensAttachedToMouse = "LENS_NORMAL";
    }
    ResetWorldFrameState();
    // Marking the start cutscene as played keeps it from running on this jump.
    CurrentProfile()->startCutscenePlayed = true;
    launchScreen(SCREEN_GAME);
    return true;
}

void ManageGameFrame() {
    const bool interactive = Interactive();
    // A fade-in ends the transition once its coefficient reaches 0.
    if (fadingIn && fadingInCoef <= 0) {
        transition = false;
        fadingIn = false;
    }
    // The anticipated click becomes this frame's click event only in interactive frames. A click
    // also clears the photo-processed flag.
    const bool click = _AnticipatedLeftButtonClick && interactive;
    if (click) m_OnPhotoEventProcessed = false;
    leftClickEvent = click;
    item_underMouse = GetItemUnderMouse();
    // The overlay toggle is offered only in a developer start that named a level.
    if (LaunchLevelRequested && OKeyPressed) {
        showSceneDebugOverlay = !showSceneDebugOverlay;
        Log.LogStatus(std::string("Scene debug overlay ") + (showSceneDebugOverlay ? "on" : "off"),
                      ORIGIN);
    }
    // The world advances only while the window is active, but the moving transition advances
    // regardless. Each step it reports refreshes the level cache with the adjacent screen sets'
    // files.
    if (isWindowActive()) UpdateWorld(level, 1);
    AdvanceMovingTransition(FRAME_ELAPSED_TIME,
                            [](int) { updateLevelCache(AdjacentScreenSetFiles()); });
    doNotRemoveTool = false;
}

void RenderGameFrame() {
    SetZBuffer(false);
    RenderScene(VIEW_DISPLAY_MASK);
    RenderSceneDebugOverlay();
}

void ManageAndRenderWaitingFrame() {
    TGameScreen& g = G();
    // Each call pauses about 50 ms and handles pending events. At 0.05 per call, a full fade-in
    // takes about 20 calls, roughly a second.
    DelayTicks(50);
    PollEvents();
    switch (g.waitingFrameState) {
        case 0:
            g.waitingFrameCoef = 0;
            g.waitingFrameState = 1;
            break;
        case 1:
            g.waitingFrameCoef += 0.05f;
            if (g.waitingFrameCoef >= 1) g.waitingFrameState = 2;
            break;
        case 2:
            g.waitingFrameCoef = 1;
            break;
        case 3:
            g.waitingFrameCoef -= 0.05f;
            if (g.waitingFrameCoef <= 0) g.waitingFrameState = 4;
            break;
        default:
            break;
    }
    CalcFrameDuration();
    UpdateChrono(1);
    BeginRendering();
    ClearScreen(0, 0, 0);
    // The black clear always happens; the waiting picture is drawn only when the loading screen is
    // enabled.
    if (m_ShowLoadingScreen) RenderWaitingPicture();
    EndRendering();
}

void InstallGameScreen() {
    // The game screen has no first routine, only its frame step and its drawing.
    SetScreenHandlers(SCREEN_GAME, {{}, ManageGameFrame, RenderGameFrame});
    // The developer start replaces the profile list; without it the title comes next.
    SetScreenHandlers(SCREEN_GAMESTART,
                      {[] {
                           ProfileEngine().GetProfilesList();
                           ProfileEngine().ChooseStartProfile();
                           // If no level was requested or the launch fails, control falls through
                           // to the title.
                           if (LaunchLevelRequested && ProcessLevelToLaunch(LaunchLevelName))
                               return;
                           launchScreen(SCREEN_TITLE);
                       },
                       {},
                       {}});
    // Off the game screen the cursor is always the system pointer.
    EngineHooks().RenderCursor = [] {
        if (currentScreen == SCREEN_GAME) {
            RenderCursorAndLens();
            return;
        }
        SelectSystemCursor(CURSOR_POINTER);
    };
    std::function<void()>& loadWorld = EngineHooks().LoadWorld;
    loadWorld = [earlier = std::move(loadWorld)] {
        if (earlier) earlier();
        CreateLevelCache();
        // The megabyte count is widened before multiplying. 4096 MB is 4294967296 bytes, which
        // would overflow a 32-bit int.
        SetLevelCacheBudget(int64_t{LevelCacheMegabytes} * 1024 * 1024);
    };
    TSceneImages& images = SceneImages();
    images.cursorFrame = SceneCursorFrame;
    images.cursorFrameCount = SceneCursorFrameCount;
    images.cursorFrameDelay = SceneCursorFrameDelay;
    images.useSystemCursor = [] { return useHardwareAcceleratedCursor; };
    images.selectSystemCursor = SelectSystemCursor;
    std::function<void()>& killGameData = EngineHooks().KillGameData;
    // Earlier teardown runs first; then the cache, the displayed level entry and the talk frames
    // are freed.
    killGameData = [earlier = std::move(killGameData)] {
        if (earlier) earlier();
        clearLevelCache();
        levelDisplay.entry.reset();
        FreeSceneCursorFrames();
    };
    // The shell waits for the loading thread at shut-down and keeps the game running while it
    // only fills the cache.
    ShellHooks().LevelLoadingRunning = isLoadingThreadRunning;
    ShellHooks().LevelLoadingTarget = LoadingThreadJob;
    TLevelCacheHooks& cache = LevelCacheHooks();
    cache.isInGame = [] { return isInGame; };
    // While the cache blocks, it draws this waiting frame.
    cache.waitingFrame = ManageAndRenderWaitingFrame;
}
