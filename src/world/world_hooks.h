#pragma once
// What the world engine needs from the layers above it (script host, profile, completion
// tracker, glints, path interpolation). Each hook is installed by its owner at start-up; an
// empty hook means the feature is absent and the world carries on without it.

#include <cstdint>
#include <functional>
#include <string>

struct TLevelStart;

struct TWorldHooks {
    // Script host: compile a source (false with the compiler's message on failure; `code` may
    // still be filled when only a warning-like message was produced), run a main body, raise
    // the animation-frame event. Compilation and runs act on ScriptCurrentItem, set by the caller.
    std::function<bool(const std::string& source, std::string& code, std::string& error)>
        compileScript;
    std::function<void(const std::string& code)> executeScript;
    std::function<void(const std::string& code, const std::string& animation, int frameID)>
        executeOnAnimationFrame;
    // The item's pose at fraction `coef` of the segment starting at step `nodeID` of `moveID`.
    // Without it the item takes its start pose.
    std::function<void(int itemID, int moveID, int nodeID, float coef)> applyItemPathCoord;
    // Level set-up: whether the completion tracker knows a screen, and adding one to it.
    std::function<bool(int levelID, int locID, const std::string& screenSet)> screenExists;
    std::function<void(int levelID, int locID, const std::string& screenSet, int numEvents)>
        addScreen;
    // Level set-up: the profile takes the level's start values.
    std::function<void(const TLevelStart& start)> applyLevelStart;
    // Told after a new screen set became live.
    std::function<void()> onLevelChanged;
};

TWorldHooks& WorldHooks();
