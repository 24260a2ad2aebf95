/*
 * Starts levels, resets a loaded screen set and prepares it for display, and owns the world-state
 * globals these steps set. GenerateLevel reads a level's definition, registers its screens and
 * loads the start screen set. ResetWorld then clears runtime hint and item state, compiles each
 * item script into its levelDisplay entry, resolves names, returns every item to its start pose
 * and finishes with InitializeScreenSet. Each optional step goes through a WorldHooks() callback
 * and is skipped when that callback is unset.
 */
#include "world/level_setup.h"

#include "base/log.h"
#include "world/keywords.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/world_definition.h"
#include "world/world_hooks.h"

int currLevelID = 0;
int currScreenSetID = -1;
int hintIndex = -1;
int idOfHint = -1;
bool isShaking = false;
bool nonInteractiveMode = false;
bool paused = false;
bool vignetteUp = false;
bool MustPlayOnScreenEnterEvent = false;
bool tutorialPlaying = false;
int ScriptCurrentItem = -1;
std::array<double, 70> FACTORIAL_ARRAY{};

namespace {

constexpr std::size_t MAX_LOGGED_ITEM_NAME = 64;

// With the applyItemPathCoord hook set, the pose comes from that move and node of the item's path.
// Otherwise the start fields are copied, degrees becoming radians and percent zoom a scale:
// ANStart 90 gives about 1.5708 and ZoomStartX 150 gives 1.5.
void ApplyStartPose(int itemID, int moveID, int nodeID) {
    if (WorldHooks().applyItemPathCoord) {
        WorldHooks().applyItemPathCoord(itemID, moveID, nodeID, 0.0f);
        return;
    }
    TItemCoreStuff& it = level.item[itemID];
    it.X = it.XStart;
    it.Y = it.YStart;
    it.Angle = it.ANStart * 3.14159265358979f / 180.0f;
    it.SizeX = it.ZoomStartX / 100.0f;
    it.SizeY = it.ZoomStartY / 100.0f;
    it.Alpha = 1.0f;
    it.Darkness = 255;
}

void CompileItemScript(int itemID, bool vExecuteScripts) {
    TItemCoreStuff& it = level.item[itemID];
    TLevelDisplayItem& display = levelDisplay.item[itemID];
    // The old compiled script is cleared first, so an item with no source or no compile hook ends
    // with an empty script.
    display.script.clear();
    if (it.source.size < 1 || !WorldHooks().compileScript) return;
    ScriptCurrentItem = itemID;
    std::string error;
    const bool compiled =
        WorldHooks().compileScript(CodeToString(it.source), display.script, error);
    // A failed compile keeps nothing partial, and any error text is logged even when compilation
    // succeeded.
    if (!compiled) display.script.clear();
    if (!error.empty()) {
        const std::string name(it.key.key.View().substr(0, MAX_LOGGED_ITEM_NAME));
        Log.LogError(
            "Error compiling script for item " + name + " in level " + currScreenSet + ":" + error,
            "ResetWorld");
    }
    // When asked, the script held now is run, and it is empty after a failed compile.
    if (vExecuteScripts && WorldHooks().executeScript) WorldHooks().executeScript(display.script);
}

void ResetItemState(int itemID) {
    TItemCoreStuff& it = level.item[itemID];
    it.currentPopupID.Clear();
    it.currentPopupCoef = 0;
    it.isMouseOver = false;
    it.DisableCoef = 0;
    it.IdleCoef = 0;
    it.currentAnimation = 0;
    // The frame restarts at the first animation's start frame, whatever animation was playing
    // before.
    it.currentFrame = it.animation[0].FrameStart;
    it.currentFrameChrono = 0;
    // A default move id outside the move vector, such as the default -1, falls back to move 0.
    const bool validMove =
        it.defaultMove.id >= 0 && it.defaultMove.id < static_cast<int>(it.move.size());
    it.currentMove = validMove ? it.defaultMove.id : 0;
    it.currentStep = 0;
    it.MoveFinished = false;
    it.MustPlayStartPathEvent = true;
    it.MustApplyClipping = false;
    it.ClipX = 0;
    it.ClipY = 0;
    it.ClipWidth = 1;
    it.ClipHeight = 1;
    ApplyStartPose(itemID, it.currentMove, 0);
    it.StepChrono = 0;
}

}  // namespace

bool GenerateLevel(int levelID) {
    nonInteractiveMode = false;
    paused = false;
    vignetteUp = false;
    hintIndex = -1;
    currLevelID = levelID;
    Log.LogStatus("Loading level " + std::to_string(levelID), "GenerateLevel");
    const TLevelStart start = ReadLevelDefinition(
        levelID, ReadDataText(LevelDefinitionFileName(levelID, tutorialPlaying)));
    currScreenSetID = start.currentScreenSetID;
    // Each screen is added only when addScreen is set and the screenExists hook is missing or does
    // not know the screen.
    for (const TLevelScreen& screen : start.screens) {
        const bool known = WorldHooks().screenExists &&
                           WorldHooks().screenExists(levelID, screen.locID, screen.screenSet);
        if (!known && WorldHooks().addScreen) {
            WorldHooks().addScreen(levelID, screen.locID, screen.screenSet, screen.numEvents);
        }
    }
    if (WorldHooks().applyLevelStart) WorldHooks().applyLevelStart(start);
    if (!tutorialPlaying) {
        // An unknown start screen set would index the world definition at -1.
        if (start.currentScreenSetID < 0) {
            Log.LogError("Level " + std::to_string(levelID) + ": start screen set \"" +
                             start.startScreenSet + "\" is not in the world definition",
                         "GenerateLevel");
            return false;
        }
        if (!LoadScreenSetFromFile(WorldDefinition.screenSet[start.currentScreenSetID].filename)) {
            return false;
        }
    }
    Log.LogStatus("Level " + std::to_string(levelID) + " Loaded", "GenerateLevel");
    return true;
}

void ResetWorld(bool vExecuteScripts) {
    isShaking = false;
    // The counts come from the record, so they are clamped to the array sizes before indexing.
    for (int l = 0; l < std::clamp(level.nbLocations, 0, LEVEL_MAX_LOCATIONS); ++l) {
        TLevelLocation& loc = level.location[l];
        for (int h = 0; h < std::clamp(loc.nbHints, 0, LEVEL_MAX_HINTS_PER_LOCATION); ++h) {
            loc.hints[h].matched = false;
        }
    }
    level.HintItem = -1;
    idOfHint = -1;
    ResizeLevelDisplay(static_cast<int32_t>(level.item.size()));
    ResolveLevelTables(level);
    for (int i = 0; i < static_cast<int>(level.item.size()); ++i) {
        TItemCoreStuff& it = level.item[i];
        it.nbFriendlyVariables = 0;
        for (itemFriendlyVar& var : it.friendlyVariable) var.key.Clear();
        // A script's main body runs before its own names are resolved, as content expects.
        CompileItemScript(i, vExecuteScripts);
        ResolveItemNames(level, i);
    }
    // States are reset in a second pass, only after every item has been compiled and named.
    for (int i = 0; i < static_cast<int>(level.item.size()); ++i) ResetItemState(i);
    InitializeScreenSet();
}

void CompileLevelScripts() {
    ResizeLevelDisplay(static_cast<int32_t>(level.item.size()));
    for (int i = 0; i < static_cast<int>(level.item.size()); ++i) CompileItemScript(i, false);
}

void InitializeScreenSet() {
    MustPlayOnScreenEnterEvent = true;
    for (int i = 0; i < static_cast<int>(level.item.size()); ++i) {
        TItemCoreStuff& it = level.item[i];
        it.isMouseOver = false;
        ScriptCurrentItem = i;
        // The frame callback runs only for items that handle EVENT_ONANIMATION_FRAME and have a
        // display entry; an animation index out of range passes an empty name.
        if (it.handleEvent[EVENT_ONANIMATION_FRAME] && WorldHooks().executeOnAnimationFrame &&
            i < static_cast<int>(levelDisplay.item.size())) {
            const bool validAnimation =
                it.currentAnimation >= 0 && it.currentAnimation < ITEM_MAX_ANIMATIONS;
            const std::string name =
                validAnimation ? it.animation[it.currentAnimation].key.key.Str() : "";
            WorldHooks().executeOnAnimationFrame(levelDisplay.item[i].script, name,
                                                 it.currentFrame);
        }
        // Unlike ResetItemState, the pose is taken at the item's current move and step, so an item
        // keeps the place its path had reached.
        ApplyStartPose(i, it.currentMove, it.currentStep);
    }
}

std::string GetCurrentScreenSetFileName() {
    // The tutorial's file and name are fixed; otherwise an id outside the world definition gives
    // an empty string.
    if (tutorialPlaying) return "data\\tutorial.level";
    if (WorldDefinition.numberOfScreenSets == 0 || currScreenSetID < 0 ||
        currScreenSetID >= WorldDefinition.numberOfScreenSets) {
        return {};
    }
    return WorldDefinition.screenSet[currScreenSetID].filename;
}

std::string GetCurrentScreenSetName() {
    if (tutorialPlaying) return "TUTORIAL";
    if (WorldDefinition.numberOfScreenSets == 0 || currScreenSetID < 0 ||
        currScreenSetID >= WorldDefinition.numberOfScreenSets) {
        return {};
    }
    return WorldDefinition.screenSet[currScreenSetID].name;
}

void PrecacheSceneImages() {}

void PrecacheLocationImages() {
    Log.LogStatus("Pre-caching scene images", "PrecacheSceneImages");
    Log.LogStatus("Scene images cached", "PrecacheSceneImages");
}

// Entry n holds n factorial: entries 0 and 1 are 1, entry 5 is 120, and entry 69 is about 1.7e98,
// still within double range.
void InitFactorialArray() {
    double value = 1;
    for (std::size_t n = 0; n < FACTORIAL_ARRAY.size(); ++n) {
        if (n > 0) value *= static_cast<double>(n);
        FACTORIAL_ARRAY[n] = value;
    }
}
