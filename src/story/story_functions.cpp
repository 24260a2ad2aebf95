// Host functions on the story: the profile's numbered and named story variables, and the
// navigation between locations and screen sets.

#include "base/log.h"
#include "base/text.h"
#include "story/host_binding.h"
#include "story/host_functions.h"
#include "story/script_text.h"
#include "story/story_hooks.h"
#include "world/keywords.h"
#include "world/level_file.h"
#include "world/profile.h"
#include "world/world_definition.h"
#include "world/world_state.h"
#include "world/world_transition.h"

using lumora::script::THostCall;

namespace {

// Numbered variables run 0..MAX_GLOBAL_VARS-1; each accessor checks this first, so an out-of-range
// id writes nothing and reads 0 or an empty string.
bool ValidGlobal(int64_t id) {
    return id >= 0 && id < MAX_GLOBAL_VARS;
}

// Runs `action` on the current profile; without one, `none` answers.
void OnProfile(lumora::script::TScriptEngine& e, const char* name,
               std::function<void(TProfile&, THostCall&)> action,
               std::function<void(THostCall&)> none = {}) {
    // Without a profile, the setters, bound with no none, do nothing, while each getter answers 0
    // or the empty string through its none.
    Bind(e, name, [action, none](THostCall& c) {
        if (TProfile* profile = CurrentProfile()) {
            action(*profile, c);
        } else if (none) {
            none(c);
        }
    });
}

void RegisterStoryVariables(lumora::script::TScriptEngine& e) {
    OnProfile(e, "SetGlobalVariableValue", [](TProfile& p, THostCall& c) {
        // The script's real is narrowed to float, so e.g. 0.1 reads back as the float nearest it,
        // not exactly 0.1.
        if (ValidGlobal(c.Int(0))) p.variable[c.Int(0)].floatValue = static_cast<float>(c.Real(1));
    });
    OnProfile(
        e, "GetGlobalVariableValue",
        [](TProfile& p, THostCall& c) {
            c.ReturnReal(ValidGlobal(c.Int(0)) ? p.variable[c.Int(0)].floatValue : 0.0);
        },
        [](THostCall& c) { c.ReturnReal(0); });
    OnProfile(e, "SetGlobalVariableString", [](TProfile& p, THostCall& c) {
        if (ValidGlobal(c.Int(0))) p.variable[c.Int(0)].stringValue = StoredText(c.Str(1));
    });
    OnProfile(
        e, "GetGlobalVariableString",
        [](TProfile& p, THostCall& c) {
            c.ReturnStr(ValidGlobal(c.Int(0)) ? p.variable[c.Int(0)].stringValue.View() : "");
        },
        [](THostCall& c) { c.ReturnStr(""); });
    OnProfile(e, "SetGlobalFriendlyValue", [](TProfile& p, THostCall& c) {
        // A negative id means AddFriendlyVariableID gave no slot; the write is then dropped.
        const int id = p.AddFriendlyVariableID(StoredText(c.Str(0)));
        if (id >= 0) p.friendlyVariable[id].floatValue = static_cast<float>(c.Real(1));
    });
    OnProfile(
        e, "GetGlobalFriendlyValue",
        [](TProfile& p, THostCall& c) {
            // Lookup uses GetFriendlyVariableID, which does not add, on the same StoredText form
            // of the name as the setters, so a name with an undefined byte finds the slot made
            // under its '?' form.
            const int id = p.GetFriendlyVariableID(StoredText(c.Str(0)));
            c.ReturnReal(id >= 0 ? p.friendlyVariable[id].floatValue : 0.0);
        },
        [](THostCall& c) { c.ReturnReal(0); });
    OnProfile(e, "SetGlobalFriendlyString", [](TProfile& p, THostCall& c) {
        const int id = p.AddFriendlyVariableID(StoredText(c.Str(0)));
        if (id >= 0) p.friendlyVariable[id].stringValue = StoredText(c.Str(1));
    });
    OnProfile(
        e, "GetGlobalFriendlyString",
        [](TProfile& p, THostCall& c) {
            const int id = p.GetFriendlyVariableID(StoredText(c.Str(0)));
            c.ReturnStr(id >= 0 ? p.friendlyVariable[id].stringValue.View() : "");
        },
        [](THostCall& c) { c.ReturnStr(""); });
}

// The fade of a screen-set change when the script gives none.
constexpr float SCREEN_SET_FADE_MS = 500;

// Asks the screen flow for another screen set. A file the world definition does not list would
// become screen set -1 and a path to nothing: it is refused with a log line and the player stays.
bool RequestScreenSet(const std::string& file, float fadeMs) {
    // The tutorial screen set is let through by name even when FindScreenSetByFile does not list
    // it.
    if (FindScreenSetByFile(file) < 0 && !lumora::SameText(file, TUTORIAL_SCREEN_SET)) {
        Log.LogError("GotoScreenSet: no screen set " + file + " in the world definition",
                     "GotoScreenSet");
        return false;
    }
    // Both request strings get the same file; the fade duration is set only if the shell installed
    // the hook.
    screenSetToLaunch = file;
    screenSetToLoad = file;
    transition = true;
    if (StoryHooks().setFadingDuration) StoryHooks().setFadingDuration(fadeMs);
    return true;
}

std::string CurrentLocationName() {
    // An index outside 0..LEVEL_MAX_LOCATIONS-1 gives the empty name rather than reading past the
    // location array.
    if (level.currentLocation < 0 || level.currentLocation >= LEVEL_MAX_LOCATIONS) return {};
    return level.location[level.currentLocation].key.key.Str();
}

void RegisterNavigation(lumora::script::TScriptEngine& e) {
    Bind(e, "MoveToLocation", [](THostCall& c) {
        // Arguments pass through in order, with the fourth, a real, narrowed to float.
        StartMovingTransition(c.Str(0), c.Str(1), c.Str(2), static_cast<float>(c.Real(3)),
                              c.Str(4));
    });
    Bind(e, "GotoScreenSet", [](THostCall& c) { RequestScreenSet(c.Str(0), SCREEN_SET_FADE_MS); });
    Bind(e, "GotoScreenSetWithZoom", [](THostCall& c) {
        // Argument 4 is in seconds: times 1000 it becomes the fade in milliseconds (e.g. 1.5 gives
        // 1500), and it is passed unchanged as the zoom transition's duration.
        const float seconds = static_cast<float>(c.Real(4));
        // A refused screen set starts no zoom and leaves the zoom centre and maximum untouched.
        if (!RequestScreenSet(c.Str(0), seconds * 1000)) return;
        const std::string here = CurrentLocationName();
        // The zoom is a moving transition from the current location to itself under "ZOOM"; its
        // centre and maximum zoom are written just after it starts.
        StartMovingTransition(here, "ZOOM", here, seconds, c.Str(5));
        m_ZoomTransitionCenterX = static_cast<float>(c.Real(1));
        m_ZoomTransitionCenterY = static_cast<float>(c.Real(2));
        m_ZoomTransitionMaxZoom = static_cast<float>(c.Real(3));
    });
    // The lens name is stored cleaned, so GetCurrentLens returns any undefined byte in its '?'
    // form.
    Bind(e, "ChangeLens", [](THostCall& c) { lensAttachedToMouse = StoredText(c.Str(0)); });
    Bind(e, "GetCurrentLens", [](THostCall& c) { c.ReturnStr(lensAttachedToMouse); });
}

}  // namespace

void RegisterStoryFunctions(lumora::script::TScriptEngine& engine) {
    RegisterStoryVariables(engine);
    RegisterNavigation(engine);
}
