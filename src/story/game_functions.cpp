// Host functions on the game as a whole: progression, interface and program; cutscenes; labels;
// random numbers and the debug message; and the functions that answer with constants.

#include <algorithm>
#include <cstdint>
#include <random>

#include "base/clock.h"
#include "base/labels.h"
#include "base/log.h"
#include "base/rounding.h"
#include "story/host_binding.h"
#include "story/host_functions.h"
#include "story/script_text.h"
#include "story/story_hooks.h"
#include "toolkit/scene/scene_roots.h"
#include "world/keywords.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/profile.h"
#include "world/world_state.h"

using lumora::script::THostCall;

namespace {

// The debug message's separator: the section sign of the 8-bit code page.
constexpr char DEBUG_SEPARATOR = '\xA7';

std::mt19937& Random() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Uniform in lo..hi (both included); the bounds may span the whole 32-bit range.
int64_t UniformBetween(int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(Random());
}

template <typename Fn>
void WithProfile(Fn fn) {
    if (TProfile* profile = CurrentProfile()) fn(*profile);
}

void RegisterProgression(lumora::script::TScriptEngine& e) {
    Bind(e, "getCurrentLevel", [](THostCall& c) {
        c.ReturnInt(CurrentProfile() != nullptr ? CurrentProfile()->levelID : 0);
    });
    Bind(e, "CompleteLevel",
         [](THostCall&) { WithProfile([](TProfile& p) { p.levelComplete = true; }); });
    Bind(e, "CompleteScreenSet",
         [](THostCall&) { WithProfile([](TProfile& p) { p.screensetComplete = true; }); });
    Bind(e, "IncProgress", [](THostCall&) {
        WithProfile([](TProfile& p) {
            if (p.currPoints < p.totalNumPoints) ++p.currPoints;
        });
        // The completion tracker's count of events per screen comes with the tracker.
        SayNotAvailableYet("IncScreen");
    });
    Bind(e, "getCurrentProgression", [](THostCall& c) {
        c.ReturnInt(CurrentProfile() != nullptr ? CurrentProfile()->progressionID : 0);
    });
    Bind(e, "setCurrentProgression", [](THostCall& c) {
        const auto value = static_cast<int32_t>(c.Int(0));
        WithProfile([value](TProfile& p) { p.progressionID = value; });
    });
}

void RegisterInterfaceAndGame(lumora::script::TScriptEngine& e) {
    const auto showUI = [](bool visible) {
        if (UI_ROOT_SCENE_NODE != nullptr) UI_ROOT_SCENE_NODE->m_Transform.SetVisible(visible);
    };
    Bind(e, "HideUI", [showUI](THostCall&) { showUI(false); });
    Bind(e, "ShowUI", [showUI](THostCall&) { showUI(true); });
    Bind(e, "SetShowLoadingScreen", [](THostCall& c) {
        if (StoryHooks().setShowLoadingScreen) StoryHooks().setShowLoadingScreen(c.Bool(0));
    });
    Bind(e, "launchTitleScreen", [](THostCall&) {
        if (StoryHooks().launchTitleScreen) StoryHooks().launchTitleScreen();
    });
    Bind(e, "ExitGame", [](THostCall&) {
        if (StoryHooks().exitGame) StoryHooks().exitGame();
    });
    Bind(e, "ShakeScreen", [](THostCall& c) {
        isShaking = true;
        shakingRadius = static_cast<int>(std::clamp<int64_t>(c.Int(0), 0, INT32_MAX));
        shakingChrono = static_cast<float>(c.Int(1));
        isShakingInfinite = c.Int(1) < 0;
    });
    Bind(e, "StopScreenShake", [](THostCall&) { isShaking = false; });
    Bind(e, "GetChrono", [](THostCall& c) { c.ReturnInt(lumora::Round(GetChrono())); });
    Bind(e, "RandomNumber", [](THostCall& c) {
        const int64_t range = c.Int(0);
        if (range <= 0) {
            // No number lies in 0 .. range-1: answer the nearest there is.
            Log.LogWarning("RandomNumber: range " + std::to_string(range) + " is not positive; 0",
                           "PROCESS_FUNCTION");
            c.ReturnInt(0);
            return;
        }
        c.ReturnInt(UniformBetween(0, range - 1));
    });
    Bind(e, "Rand", [](THostCall& c) {
        int64_t lo = c.Int(0);
        int64_t hi = c.Int(1);
        if (lo > hi) {
            Log.LogWarning("Rand: min " + std::to_string(lo) + " is above max " +
                               std::to_string(hi) + "; the bounds are swapped",
                           "PROCESS_FUNCTION");
            std::swap(lo, hi);
        }
        c.ReturnInt(UniformBetween(lo, hi));
    });
    Bind(e, "DebugLog", [](THostCall& c) {
        const std::string text = StoredText(c.Str(0));
        debugMessage += text;
        debugMessage += DEBUG_SEPARATOR;
        // Also in the log, where an author running without the overlay finds it.
        Log.LogStatus("DebugLog: " + text, "DebugLog");
    });
    Bind(e, "ClearLog", [](THostCall&) { debugMessage.clear(); });
}

void RegisterStoryMedia(lumora::script::TScriptEngine& e) {
    Bind(e, "GetLabelFromID", [](THostCall& c) { c.ReturnStr(Utf16To1252(GetLabel(c.Str(0)))); });
    Bind(e, "PlayCutscene", [](THostCall& c) {
        if (StoryHooks().playCutscene) StoryHooks().playCutscene(StoredText(c.Str(0)));
    });
    Bind(e, "PlayCutsceneTriggerItem", [](THostCall& c) {
        cutsceneItemToTrigger = GetItemKeyword(c.Str(1));
        if (StoryHooks().playCutscene) StoryHooks().playCutscene(StoredText(c.Str(0)));
    });
    // The item is held still for two updates while the screen flow takes the pick.
    Bind(e, "SetPhotoTarget", [](THostCall& c) {
        const int item = GetItemKeyword(c.Str(0));
        if (item < 0 || item >= static_cast<int>(level.item.size())) return;
        level.item[item].IdleCoef = 2;
        ItemToPick = c.Str(0);
    });
    // A lens is never owned in this game: the profile answers false for every name.
    Bind(e, "HasLens", [](THostCall& c) { c.ReturnBool(false); });
}

// Functions kept for the scripts that call them; they answer with constants.
void RegisterConstants(lumora::script::TScriptEngine& e) {
    for (const char* name : {"AddRing", "AddStone", "IncPuzzles", "DiscoverLore",
                             "DiscoverLocation", "DiscoverScene"}) {
        Bind(e, name, [](THostCall&) {});
    }
    for (const char* name : {"HasStoneRing", "HasStoneRingComplete"}) {
        Bind(e, name, [](THostCall& c) { c.ReturnBool(false); });
    }
    Bind(e, "GetNumStones", [](THostCall& c) { c.ReturnInt(0); });
    for (const char* name : {"IsLoreViewed", "IsLocationViewed"}) {
        Bind(e, name, [](THostCall& c) { c.ReturnBool(true); });
    }
}

}  // namespace

void SeedScriptRandom(uint32_t seed) {
    Random().seed(seed);
}

void RegisterGameFunctions(lumora::script::TScriptEngine& engine) {
    RegisterProgression(engine);
    RegisterInterfaceAndGame(engine);
    RegisterStoryMedia(engine);
    RegisterConstants(engine);
}
