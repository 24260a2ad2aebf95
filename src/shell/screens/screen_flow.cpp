#include "shell/screens/screen_flow.h"

#include "base/log.h"
#include "base/settings.h"
#include "base/text.h"
#include "platform/input/frame_input.h"
#include "shell/app/application.h"
#include "shell/engine/sound_wiring.h"
#include "shell/game/game_screen.h"
#include "shell/screens/screens.h"
#include "shell/screens/title_screen.h"
#include "story/story_hooks.h"
#include "world/keywords.h"
#include "world/level_cache.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/profile.h"
#include "world/scene_render.h"
#include "world/world_definition.h"
#include "world/world_hooks.h"
#include "world/world_state.h"
#include "world/world_update.h"

std::string cutSceneFileName;
int cutsceneNextScreen = SCREEN_GAME;
bool cutscenePlaying = false;

namespace {

constexpr const char* ORIGIN = "launchScreen";
constexpr float FADE_MS = 500;
constexpr const char* INTRO_VIDEO = "data\\Videos\\Intro.mp4";
// Clicks below this line land on the interface bar, not on the scene.
constexpr float INTERFACE_BAR_TOP = 0.8346354f;

// The screen set whose world is live in `level` (its items moved, its scripts run), "" when
// none. Leaving it keeps its state in the profile's copy.
std::string liveScreenSet;

void FadeTo(int screen) {
    launchCloseTransition(screen, 0, 0, 0, FADE_MS, 0);
}

bool FadeOutRunning() {
    return fadingOutCoef > 0 || m_IsFadingPaused;
}

bool DialogUp() {
    return WorldHooks().isDialogUp && WorldHooks().isDialogUp();
}

bool SameScreenSet(const std::string& a, const std::string& b) {
    if (lumora::SameText(a, b)) return true;
    const int index = FindScreenSetByFile(a);
    return index >= 0 && index == FindScreenSetByFile(b);
}

// The profile keeps the live screen set as it is now, and the profile is saved.
void SaveLiveScreenSet() {
    TProfile* profile = CurrentProfile();
    if (profile == nullptr) return;
    if (!liveScreenSet.empty()) {
        profile->currentGameScreen = currentScreen;
        profile->currLoc = level.currentLocation;
        profile->levelID = currLevelID;
        KeepScreenSetCopy(*profile, liveScreenSet);
    }
    ProfileEngine().SaveCurrentProfile();
}

// Makes `file` the live screen set: the profile's copy when it has one, otherwise the shipped
// file, reset and with its scripts' main bodies run.
bool MakeScreenSetLive(const std::string& file) {
    if (!liveScreenSet.empty() && SameScreenSet(liveScreenSet, file)) {
        InitializeScreenSet();
        return true;
    }
    TProfile* profile = CurrentProfile();
    if (profile != nullptr && RestoreScreenSetCopy(*profile, file)) {
        MustPlayOnScreenLoadEvent = true;
        InitializeScreenSet();
    } else {
        if (!LoadScreenSetFromFile(file)) return false;
        ResetWorld(true);
    }
    liveScreenSet = file;
    return true;
}

// SCREEN_GAME: the current screen set made live with its pictures.
void LaunchGame() {
    Log.LogStatus("Clear Log", ORIGIN);
    debugMessage.clear();
    Log.LogStatus("DisposeMinigame", ORIGIN);
    const std::string file = GetCurrentScreenSetFileName();
    if (tutorialPlaying) {
        Log.LogStatus(std::string("Launch tutorial Level ") + TUTORIAL_SCREEN_SET, ORIGIN);
    } else {
        Log.LogStatus("Launch Level " + GetCurrentScreenSetName(), ORIGIN);
    }
    if (file.empty() || !MakeScreenSetLive(file)) {
        Log.LogError("Launch Level: screen set \"" + file + "\" cannot be loaded", ORIGIN);
        return;
    }
    Log.LogStatus("Load Level Data", ORIGIN);
    PrepareSceneImages();
    LoadLevelData(file);
    Log.LogStatus("Initialize Screen Set", ORIGIN);
    transition = false;
    movingTransition = false;
    level.HintItem = -1;
    PurgeOnDemandVisuals();
    Log.LogStatus("Update Level Cache", ORIGIN);
    updateLevelCache(AdjacentScreenSetFiles());
    Log.LogStatus("Level Cache Updated", ORIGIN);
    isInGame = true;
}

// SCREEN_TITLE: the level's unload and exit events, then the title over an empty scene.
void LaunchTitle() {
    if (isInGame) {
        MustPlayOnScreenUnloadEvent = true;
        MustPlayOnScreenExitEvent = true;
        UpdateWorld(level, 0);
        SaveLiveScreenSet();
        clearLevelCache();
        isInGame = false;
    }
    LaunchPlainTitle();
}

// Until the main menu exists, a click on the title plays.
void ManageTitle() {
    if (leftClick && !FadeOutRunning()) FadeTo(SCREEN_PROCESS_STARTGAME);
}

// SCREEN_PROCESS_STARTGAME: continue the current profile, or begin a new game.
void LaunchStartGame() {
    if (CurrentProfile() == nullptr && !GameStartProfile.empty()) {
        ProfileEngine().LoadProfile(GameStartProfile, true);
    }
    TProfile* profile = CurrentProfile();
    if (profile != nullptr && profile->m_LevelsCopied) {
        ResumeLevelOfProfile(*profile);
        int screen = profile->currentGameScreen;
        if (screen == SCREEN_TITLE) screen = SCREEN_GAME;
        if (profile->startCutscenePlayed) {
            launchScreen(screen);
        } else {
            profile->startCutscenePlayed = true;
            if (!profile->startCutsceneFile.Empty()) {
                launchCutscene(profile->startCutsceneFile.Str(), screen);
            } else {
                launchScreen(screen);
            }
        }
        return;
    }
    // A new game: the levels are prepared (here at once: the sample's are small) while the
    // intro plays, then the game starts.
    if (!StartLevel(FIRST_LEVEL)) {
        Log.LogError(
            "Cannot start a new game: level " + std::to_string(FIRST_LEVEL) + " does not start",
            ORIGIN);
        launchScreen(SCREEN_TITLE);
        return;
    }
    CurrentProfile()->startCutscenePlayed = true;
    launchCutscene(INTRO_VIDEO, SCREEN_GAME);
}

// SCREEN_PROCESS_SCREENSETCOMPLETE: the end cutscene once, then back to the game.
void LaunchScreenSetComplete() {
    SaveLiveScreenSet();
    SetCursorVisible(true);
    currentScreen = SCREEN_PROCESS_SCREENSETCOMPLETE;
    fadingIn = true;
    TProfile* profile = CurrentProfile();
    if (profile == nullptr) {
        launchScreen(SCREEN_GAME);
        return;
    }
    profile->screensetComplete = false;
    if (profile->endCutscenePlayed) {
        launchScreen(SCREEN_GAME);
        return;
    }
    profile->endCutscenePlayed = true;
    if (!profile->endCutsceneFile.Empty()) {
        launchCutscene(profile->endCutsceneFile.Str(), SCREEN_GAME);
    } else {
        launchScreen(SCREEN_GAME);
    }
}

// SCREEN_PROCESS_LEVELCOMPLETE: the level is over; without a level-complete panel yet, the
// next level follows at once.
void LaunchLevelComplete() {
    nonInteractiveMode = false;
    fadingR = fadingG = fadingB = 0;
    launchScreen(SCREEN_PROCESS_FINISH_LEVEL);
}

// SCREEN_PROCESS_FINISH_LEVEL: the next level, then the game goes on.
void LaunchFinishLevel() {
    TProfile* profile = CurrentProfile();
    const int next = (profile != nullptr ? profile->levelID : currLevelID) + 1;
    SaveLiveScreenSet();
    if (!StartLevel(next)) {
        // The last level (or a broken one): stay where the player is instead of fading for ever.
        Log.LogError("Level " + std::to_string(next) + " cannot start; the game stays in level " +
                         std::to_string(next - 1),
                     ORIGIN);
        if (CurrentProfile() != nullptr) CurrentProfile()->levelComplete = false;
        fadingInCoef = 1;
        return;
    }
    CurrentProfile()->m_CurrentLocationPageFound = false;
    lensAttachedToMouse = "LENS_NORMAL";
    currentScreen = SCREEN_GAME;
    CurrentProfile()->currentGameScreen = SCREEN_GAME;
    fadingR = fadingG = fadingB = 0;
    launchScreen(SCREEN_PROCESS_STARTGAME);
}

// SCREEN_CUTSCENE: until the cutscene player exists, a cutscene completes at once.
void LaunchCutsceneScreen() {
    Log.LogStatus("DisposeMinigame", ORIGIN);
    Log.LogWarning(
        "Cutscene player is not available yet: " + cutSceneFileName + " completed at once", ORIGIN);
    cutscenePlaying = false;
}

void ManageCutsceneFrame() {
    if (cutscenePlaying) return;
    fadingR = fadingG = fadingB = 0;
    const int next = cutsceneNextScreen;
    cutSceneFileName.clear();
    launchScreen(next);
    if (next == SCREEN_GAME) ProcessCutsceneCompletedEvent();
}

void InstallStoryHooks() {
    TStoryHooks& hooks = StoryHooks();
    hooks.setFadingDuration = [](float durationMs) { m_FadingDuration = durationMs; };
    hooks.playCutscene = [](const std::string& file) {
        cutSceneFileName = file;
        cutsceneNextScreen = SCREEN_GAME;
        FadeTo(SCREEN_CUTSCENE);
    };
    hooks.launchTitleScreen = [] {
        if (isPlayingTutorialLevel()) {
            EndTutorial();
            return;
        }
        FadeTo(SCREEN_TITLE);
    };
    hooks.exitGame = [] { GameRunning = false; };
    hooks.setShowLoadingScreen = [](bool show) { m_ShowLoadingScreen = show; };
    hooks.soundManager = GetSoundManager;
    hooks.isCutscenePlaying = [] { return cutscenePlaying; };
}

}  // namespace

bool StartLevel(int levelID) {
    tutorialPlaying = false;
    if (CurrentProfile() == nullptr && !ProfileEngine().UseStartProfile()) return false;
    if (!GenerateLevel(levelID)) return false;
    CurrentProfile()->m_LevelsCopied = true;
    CurrentProfile()->currentGameScreen = SCREEN_GAME;
    ProfileEngine().SaveCurrentProfile();
    return true;
}

void launchCutscene(const std::string& cutscene, int nextScreen) {
    cutSceneFileName = cutscene;
    cutsceneNextScreen = nextScreen;
    launchScreen(SCREEN_CUTSCENE);
}

bool isPlayingTutorialLevel() {
    return tutorialPlaying;
}

void EndTutorial() {
    liveScreenSet.clear();
    lastScreensetLoaded.clear();
    tutorialPlaying = false;
    FadeTo(SCREEN_TITLE);
}

bool ManageScreenSetSteps() {
    if (!screenSetToLaunch.empty() && !FadeOutRunning() && !DialogUp()) {
        launchCloseTransition(SCREEN_PROCESS_LAUNCHSCREENSET, 0, 0, 0, m_FadingDuration, 0);
    }
    if (!screenSetToLoad.empty() && screenSetToLaunch.empty() && !FadeOutRunning()) {
        const std::string file = screenSetToLoad;
        screenSetToLoad.clear();
        const bool tutorial = lumora::SameText(file, TUTORIAL_SCREEN_SET);
        const int index = tutorial ? -1 : FindScreenSetByFile(file);
        if ((!tutorial && index < 0) || SameScreenSet(file, liveScreenSet)) {
            // Nowhere to go (or already there): the screen comes back instead of staying black
            // and the game waiting for ever.
            if (!tutorial && index < 0) {
                Log.LogError("GotoScreenSet: no screen set " + file + " in the world definition",
                             ORIGIN);
            }
            transition = false;
            fadingInCoef = 1;
            return false;
        }
        MustPlayOnScreenUnloadEvent = true;
        MustPlayOnScreenExitEvent = true;
        UpdateWorld(level, 0);
        SaveLiveScreenSet();
        currScreenSetID = index;
        if (TProfile* profile = CurrentProfile()) profile->currentScreenSetID = index;
        tutorialPlaying = tutorial;
        launchScreen(SCREEN_GAME);
        fadingR = fadingG = fadingB = 0;
        fadingIn = true;
        return true;
    }
    const TProfile* profile = CurrentProfile();
    if (profile != nullptr && profile->screensetComplete && !FadeOutRunning() && !DialogUp()) {
        FadeTo(SCREEN_PROCESS_SCREENSETCOMPLETE);
    }
    return false;
}

void ManageFlowAfterUpdate() {
    if ((itemJustClicked >= 0 || leftClickEvent) && ymouse <= INTERFACE_BAR_TOP && !DialogUp() &&
        !vignetteUp && !cutscenePlaying) {
        processItemPicked();
    }
    const TProfile* profile = CurrentProfile();
    if (profile != nullptr && profile->levelComplete && !FadeOutRunning()) {
        FadeTo(SCREEN_PROCESS_LEVELCOMPLETE);
    }
}

void processItemPicked() {
    if (lensUseFlash) {
        // The flash itself is painted by the lens when it exists; here it is spent.
        lensUseFlash = false;
        return;
    }
    const bool holdingTool = WorldHooks().cursorItemName && !WorldHooks().cursorItemName().empty();
    if (holdingTool || itemJustClicked < 0 ||
        itemJustClicked >= static_cast<int>(level.item.size())) {
        return;
    }
    const TItemCoreStuff& clicked = level.item[itemJustClicked];
    const uint8_t role = clicked.specificRole;
    if (role == ITEM_ROLE_TRAVEL || role == ITEM_ROLE_NOPHOTO || role == ITEM_ROLE_PUZZLE ||
        clicked.specificCursor != CURSOR_NONE || ItemToPick.empty()) {
        return;
    }
    const int picked = GetItemKeyword(ItemToPick);
    if (picked >= 0 && level.item[picked].specificRole == ITEM_ROLE_TOOL) {
        Log.LogStatus("Last picked item: " + ItemToPick, "processItemPicked");
    }
}

void InstallScreenFlow() {
    SetScreenLaunchHandler(SCREEN_GAME, LaunchGame);
    WrapScreenManage(SCREEN_GAME, [](const std::function<void()>& frame) {
        if (ManageScreenSetSteps()) return;
        if (frame) frame();
        ManageFlowAfterUpdate();
    });
    SetScreenHandlers(SCREEN_TITLE, {LaunchTitle, ManageTitle, {}});
    SetScreenHandlers(SCREEN_CUTSCENE, {LaunchCutsceneScreen, ManageCutsceneFrame, [] {}});
    SetScreenHandlers(SCREEN_PROCESS_STARTGAME, {LaunchStartGame, {}, {}});
    SetScreenHandlers(SCREEN_PROCESS_LAUNCHSCREENSET, {[] { screenSetToLaunch.clear(); }, {}, {}});
    SetScreenHandlers(SCREEN_PROCESS_SCREENSETCOMPLETE, {LaunchScreenSetComplete, {}, {}});
    SetScreenHandlers(SCREEN_PROCESS_LEVELCOMPLETE, {LaunchLevelComplete, {}, {}});
    SetScreenHandlers(SCREEN_PROCESS_FINISH_LEVEL, {LaunchFinishLevel, {}, {}});
    WorldHooks().applyLevelStart = ApplyLevelStartToProfile;
    // At exit the live screen set and the profile are saved like on any other way out.
    ShellHooks().SaveCurrentProfile = SaveLiveScreenSet;
    InstallStoryHooks();
}
