#pragma once
// What the world engine needs from the layers above it (script host, profile, completion
// tracker, glints, path interpolation). Each hook is installed by its owner at start-up; an
// empty hook means the feature is absent and the world carries on without it.

#include <cstdint>
#include <functional>
#include <string>

struct TLevelStart;

// What an item event carries besides the item: the held tool and lens for the pointer events,
// the move or animation name and a step or frame number for the path and animation events.
struct TItemEventArgs {
    std::string text;
    std::string lens;
    int number = 0;
    int count = 0;  // the hint event's repeat count
};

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

    // World update: runs event `eventID` (EVENT_...) of the compiled script `code` for
    // ScriptCurrentItem. Without it the world moves and animates but raises nothing.
    std::function<void(int eventID, const std::string& code, const TItemEventArgs& args)>
        raiseItemEvent;
    // The interface above the scene, as the world update and the cursor need it; an absent
    // hook answers "no", "none" or 0.
    std::function<bool()> isDialogUp;
    std::function<bool()> isMouseOverDialog;
    std::function<bool()> isVignetteHovered;
    std::function<std::string()> cursorItemName;  // the inventory item held on the cursor
    std::function<void()> releaseCursorItem;
    std::function<void()> renderCursorItem;  // paints the held item at the mouse
    std::function<float()> bottomBarHeight;  // reference pixels
    std::function<bool(const std::string& lens)> profileHasLens;
    std::function<bool(const std::string& item)> hasInventoryItem;
    // Uniform integer 0 .. n-1 (screen shake); the default is a seeded generator.
    std::function<int(int n)> random;
    // Particle emitters of item slots: follow the item, and paint at the item's place in the
    // layer (`above` selects the slots drawn over the item).
    std::function<void(int itemID, int slot, float x, float y, float elapsedMs)> updateItemEmitter;
    std::function<void(int itemID, int slot, bool above, float xview, float yview)>
        renderItemEmitter;
};

TWorldHooks& WorldHooks();
