/*
 * Binds the item family of host functions into a script engine: flags and display properties,
 * numbered and named variables, moves, positions and reference points. Each function finds its
 * item either through ScriptCurrentItem (OnCurrent) or by the item name in argument 0 (OnNamed),
 * so every named variant reads its other arguments one place later than its current-item twin. A
 * call whose item does not resolve changes nothing; a named getter then answers with its fallback
 * if it has one. All the state read and written is global: the level, the mouse position and the
 * non-interactive flag. RegisterHostFunctions chains this registration with the story, game,
 * emitter and sound families.
 */
#include "story/host_functions.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/log.h"
#include "base/rounding.h"
#include "platform/input/frame_input.h"
#include "story/emitter_functions.h"
#include "story/host_binding.h"
#include "story/script_text.h"
#include "world/keywords.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/world_hooks.h"

using lumora::script::THostCall;

namespace {

// Radians to degrees for the angle getters; an Angle of 1.5708 radians is returned as about 90.
constexpr float DEGREES_PER_RADIAN = 180.0f / 3.14159265358979f;

// Bounds-checked lookup into level.item. Any index outside [0, size) gives nullptr, so callers can
// pass an unchecked id straight through. The pointer is only good until level.item is resized.
TItemCoreStuff* ItemAt(int index) {
    if (index < 0 || index >= static_cast<int>(level.item.size())) return nullptr;
    return &level.item[index];
}

// The item of the script that is running now, or null when ScriptCurrentItem is out of range.
TItemCoreStuff* Current() {
    return ItemAt(ScriptCurrentItem);
}
// Resolves by name through GetItemKeyword, and is null whenever the index it returns falls outside
// the item list.
TItemCoreStuff* Named(const std::string& name) {
    return ItemAt(GetItemKeyword(name));
}

// Registers a function on the current item; nothing happens without one.
using TItemAction = std::function<void(TItemCoreStuff&, THostCall&)>;

// On the current item.
void OnCurrent(lumora::script::TScriptEngine& engine, const char* name, TItemAction action) {
    // The action is captured by value into the bound closure. When there is no current item the
    // call does nothing and returns no value.
    Bind(engine, name, [action](THostCall& call) {
        if (TItemCoreStuff* it = Current()) action(*it, call);
    });
}

// On the item named by argument 0; `unknown` answers for an unknown name.
void OnNamed(lumora::script::TScriptEngine& engine, const char* name, TItemAction action,
             std::function<void(THostCall&)> unknown = {}) {
    // The name is read from argument 0 on every call, so the action reads its own arguments from
    // index 1. Without an `unknown` handler, an unresolved name leaves the call with no answer.
    Bind(engine, name, [action, unknown](THostCall& call) {
        if (TItemCoreStuff* it = Named(call.Str(0))) {
            action(*it, call);
        } else if (unknown) {
            unknown(call);
        }
    });
}

// Numbered variable ids must lie in [0, ITEM_MAX_PARAMS). Outside that range getters answer 0 or
// "" and setters do nothing.
bool ValidVar(int64_t id) {
    return id >= 0 && id < ITEM_MAX_PARAMS;
}

// Precondition: itemID and moveID are valid indices, which SetItemPathByIndex checks first. This
// restarts the move from step 0 with a zeroed step chrono and MoveFinished cleared. It also sets
// MustPlayStartPathEvent for the world update to act on.
void StartMove(int itemID, int moveID) {
    TItemCoreStuff& it = level.item[itemID];
    it.currentMove = moveID;
    it.currentStep = 0;
    it.StepChrono = 0;
    it.MoveFinished = false;
    it.MustPlayStartPathEvent = true;
    // The hook is optional. When it is not installed, the item's position is not moved to step 0
    // here.
    if (WorldHooks().applyItemPathCoord) WorldHooks().applyItemPathCoord(itemID, moveID, 0, 0.0f);
    const TItemMove& move = it.move[moveID];
    // A move with no steps leaves the current animation and frame as they were.
    if (!move.step.empty()) {
        const int animation = move.step[0].animation.id;
        // The range check guards the it.animation index. An id out of range keeps the previous
        // animation.
        if (animation >= 0 && animation < ITEM_MAX_ANIMATIONS) {
            it.currentAnimation = animation;
            it.currentFrame = it.animation[animation].FrameStart;
        }
    }
    // The frame chrono is reset even when the animation was kept, so the frame in progress starts
    // its timing again.
    it.currentFrameChrono = 0;
}

// Starts the named move of item `itemID`; false for an unknown item or move.
bool SetItemPathByIndex(int itemID, const std::string& pathID) {
    // Rejects a bad item id before GetMoveKeyword is asked about it.
    if (!ItemAt(itemID)) return false;
    const int moveID = GetMoveKeyword(itemID, pathID);
    // A negative move id means the name is unknown, and the item is left untouched.
    if (moveID < 0) return false;
    StartMove(itemID, moveID);
    return true;
}

// Returns an empty string when currentMove is outside the move list, for example -1 before any
// move has started.
std::string CurrentPathName(const TItemCoreStuff& it) {
    if (it.currentMove < 0 || it.currentMove >= static_cast<int>(it.move.size())) return {};
    return it.move[it.currentMove].key.key.Str();
}

// How far ItemMouseAvoid and ItemMouseFollow move a reference point per call (normalised).
constexpr double MOUSE_NUDGE = 0.01;

// Moves the item's reference point MOUSE_NUDGE towards the mouse (direction +1) or away from it
// (-1) when the mouse is closer than `radius`. Following stops on the mouse instead of jumping
// past it; avoiding a mouse exactly on the point moves to the right, as there is no line to
// move along.
void NudgeReferencePoint(TItemCoreStuff& it, double radius, int direction) {
    // The offset runs from the reference point (XStart, YStart) to the mouse. Example: point (0.5,
    // 0.5), mouse (0.5, 0.503), radius 0.1 gives distance 0.003. Following uses step min(0.01,
    // 0.003) = 0.003, so YStart becomes 0.503, exactly on the mouse. Avoiding uses step -0.01, so
    // YStart becomes 0.49.
    const double dx = static_cast<double>(xmouse) - it.XStart;
    const double dy = static_cast<double>(ymouse) - it.YStart;
    const double distance = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN distance or radius also returns without moving.
    if (!(distance < radius)) return;
    // At zero distance following has nothing to do. Avoiding computes XStart - 0.01 * (-1), which
    // is XStart + 0.01.
    if (distance == 0) {
        if (direction < 0) it.XStart = static_cast<float>(it.XStart - MOUSE_NUDGE * direction);
        return;
    }
    // Following clamps the step to the remaining distance; avoiding always steps the full
    // MOUSE_NUDGE away.
    const double step = direction > 0 ? std::min(MOUSE_NUDGE, distance) : -MOUSE_NUDGE;
    it.XStart = static_cast<float>(it.XStart + dx / distance * step);
    it.YStart = static_cast<float>(it.YStart + dy / distance * step);
}

// Visibility, activity, role, layer, z-order, display mask, glow, hint, cursor, photo event,
// clipping and the global non-interactive mode.
void RegisterFlags(lumora::script::TScriptEngine& e) {
    OnCurrent(e, "GetName",
              [](TItemCoreStuff& it, THostCall& c) { c.ReturnStr(it.key.key.View()); });
    OnCurrent(e, "IsVisible", [](TItemCoreStuff& it, THostCall& c) { c.ReturnBool(it.visible); });
    OnCurrent(e, "SetVisible", [](TItemCoreStuff& it, THostCall& c) { it.visible = c.Bool(0); });
    OnNamed(
        e, "IsItemVisible", [](TItemCoreStuff& it, THostCall& c) { c.ReturnBool(it.visible); },
        [](THostCall& c) { c.ReturnBool(false); });
    OnNamed(e, "SetItemVisible", [](TItemCoreStuff& it, THostCall& c) { it.visible = c.Bool(1); });
    OnCurrent(e, "IsActive", [](TItemCoreStuff& it, THostCall& c) { c.ReturnBool(it.active); });
    OnCurrent(e, "SetActive", [](TItemCoreStuff& it, THostCall& c) { it.active = c.Bool(0); });
    OnCurrent(e, "SetActiveVisible", [](TItemCoreStuff& it, THostCall& c) {
        it.active = c.Bool(0);
        it.visible = c.Bool(0);
    });
    OnNamed(
        e, "IsItemActive", [](TItemCoreStuff& it, THostCall& c) { c.ReturnBool(it.active); },
        [](THostCall& c) { c.ReturnBool(false); });
    OnNamed(e, "SetItemActive", [](TItemCoreStuff& it, THostCall& c) { it.active = c.Bool(1); });
    OnNamed(e, "SetItemActiveVisible", [](TItemCoreStuff& it, THostCall& c) {
        it.active = c.Bool(1);
        it.visible = c.Bool(1);
    });
    OnNamed(
        e, "GetItemRole", [](TItemCoreStuff& it, THostCall& c) { c.ReturnInt(it.specificRole); },
        [](THostCall& c) { c.ReturnInt(-1); });
    OnNamed(e, "SetItemRole", [](TItemCoreStuff& it, THostCall& c) {
        // The narrowing cast keeps only the low byte, so a script value of 300 is stored as 44.
        // The layer and cursor setters behave the same way.
        it.specificRole = static_cast<uint8_t>(c.Int(1));
    });
    OnCurrent(e, "SetLayer",
              [](TItemCoreStuff& it, THostCall& c) { it.layer = static_cast<uint8_t>(c.Int(0)); });
    OnNamed(e, "SetItemLayer",
            [](TItemCoreStuff& it, THostCall& c) { it.layer = static_cast<uint8_t>(c.Int(1)); });
    OnCurrent(e, "GetZOrder", [](TItemCoreStuff& it, THostCall& c) { c.ReturnInt(it.zOrder); });
    OnCurrent(e, "SetZOrder",
              [](TItemCoreStuff& it, THostCall& c) { it.zOrder = static_cast<int32_t>(c.Int(0)); });
    OnNamed(
        e, "GetItemZOrder", [](TItemCoreStuff& it, THostCall& c) { c.ReturnInt(it.zOrder); },
        [](THostCall& c) { c.ReturnInt(-1); });
    OnNamed(e, "SetItemZOrder",
            [](TItemCoreStuff& it, THostCall& c) { it.zOrder = static_cast<int32_t>(c.Int(1)); });
    OnCurrent(e, "GetDisplayMask",
              [](TItemCoreStuff& it, THostCall& c) { c.ReturnInt(it.displayMask); });
    OnCurrent(e, "SetDisplayMask", [](TItemCoreStuff& it, THostCall& c) {
        it.displayMask = static_cast<int32_t>(c.Int(0));
    });
    OnNamed(
        e, "GetItemDisplayMask",
        [](TItemCoreStuff& it, THostCall& c) { c.ReturnInt(it.displayMask); },
        [](THostCall& c) { c.ReturnInt(-1); });
    OnNamed(e, "SetItemDisplayMask", [](TItemCoreStuff& it, THostCall& c) {
        it.displayMask = static_cast<int32_t>(c.Int(1));
    });
    OnCurrent(e, "GetGlowFactor",
              [](TItemCoreStuff& it, THostCall& c) { c.ReturnInt(it.glowFactor); });
    OnCurrent(e, "SetGlowFactor", [](TItemCoreStuff& it, THostCall& c) {
        it.glowFactor = static_cast<int32_t>(c.Int(0));
    });
    OnNamed(
        e, "GetItemGlowFactor",
        [](TItemCoreStuff& it, THostCall& c) { c.ReturnInt(it.glowFactor); },
        [](THostCall& c) { c.ReturnInt(0); });
    OnNamed(e, "SetItemGlowFactor", [](TItemCoreStuff& it, THostCall& c) {
        it.glowFactor = static_cast<int32_t>(c.Int(1));
    });
    OnCurrent(e, "IsHintVisible",
              [](TItemCoreStuff& it, THostCall& c) { c.ReturnBool(it.showHint); });
    OnCurrent(e, "SetShowHint", [](TItemCoreStuff& it, THostCall& c) { it.showHint = c.Bool(0); });
    OnNamed(
        e, "IsItemHintVisible", [](TItemCoreStuff& it, THostCall& c) { c.ReturnBool(it.showHint); },
        [](THostCall& c) { c.ReturnBool(false); });
    OnNamed(e, "SetItemShowHint",
            [](TItemCoreStuff& it, THostCall& c) { it.showHint = c.Bool(1); });
    OnCurrent(e, "GetHintString",
              [](TItemCoreStuff& it, THostCall& c) { c.ReturnStr(it.hintName.View()); });
    OnCurrent(e, "SetHintString",
              [](TItemCoreStuff& it, THostCall& c) { it.hintName = StoredText(c.Str(0)); });
    OnNamed(
        e, "GetItemHintString",
        [](TItemCoreStuff& it, THostCall& c) { c.ReturnStr(it.hintName.View()); },
        [](THostCall& c) { c.ReturnStr(""); });
    OnNamed(e, "SetItemHintString",
            [](TItemCoreStuff& it, THostCall& c) { it.hintName = StoredText(c.Str(1)); });
    // Stores whatever index GetItemKeyword returns, unchecked, so an unknown name is passed on to
    // level.HintItem as is.
    Bind(e, "ShowItemHint", [](THostCall& c) { level.HintItem = GetItemKeyword(c.Str(0)); });
    OnCurrent(e, "SetCursor", [](TItemCoreStuff& it, THostCall& c) {
        it.specificCursor = static_cast<uint8_t>(c.Int(0));
    });
    OnCurrent(e, "GetCursor",
              [](TItemCoreStuff& it, THostCall& c) { c.ReturnInt(it.specificCursor); });
    OnNamed(e, "SetItemCursor", [](TItemCoreStuff& it, THostCall& c) {
        it.specificCursor = static_cast<uint8_t>(c.Int(1));
    });
    OnNamed(
        e, "GetItemCursor",
        [](TItemCoreStuff& it, THostCall& c) { c.ReturnInt(it.specificCursor); },
        [](THostCall& c) { c.ReturnInt(0); });
    // Sets the item's ONPHOTO handling flag directly, whatever its previous value.
    OnCurrent(e, "SetPhotoEvent",
              [](TItemCoreStuff& it, THostCall& c) { it.handleEvent[EVENT_ONPHOTO] = c.Bool(0); });
    OnNamed(e, "SetItemPhotoEvent",
            [](TItemCoreStuff& it, THostCall& c) { it.handleEvent[EVENT_ONPHOTO] = c.Bool(1); });
    // A modal box would stop a headless run; the notice goes to the log instead.
    OnCurrent(e, "TogglePhotoEvent", [](TItemCoreStuff& it, THostCall&) {
        Log.LogWarning("Using TogglePhotoEvent with item " + it.key.key.Str(), "TogglePhotoEvent");
        // Flips the flag, so two calls in a row restore it.
        it.handleEvent[EVENT_ONPHOTO] = !it.handleEvent[EVENT_ONPHOTO];
    });
    OnNamed(e, "ToggleItemPhotoEvent", [](TItemCoreStuff& it, THostCall&) {
        Log.LogWarning("Using ToggleItemPhotoEvent with item " + it.key.key.Str(),
                       "ToggleItemPhotoEvent");
        it.handleEvent[EVENT_ONPHOTO] = !it.handleEvent[EVENT_ONPHOTO];
    });
    OnCurrent(e, "EnableClipping",
              [](TItemCoreStuff& it, THostCall&) { it.MustApplyClipping = true; });
    OnCurrent(e, "DisableClipping",
              [](TItemCoreStuff& it, THostCall&) { it.MustApplyClipping = false; });
    OnCurrent(e, "SetClipRectangle", [](TItemCoreStuff& it, THostCall& c) {
        // Converts pixel values on a 1024x768 reference into fractions. (512, 384, 256, 192)
        // becomes (0.5, 0.5, 0.25, 0.25).
        it.ClipX = static_cast<float>(c.Int(0)) / 1024.0f;
        it.ClipY = static_cast<float>(c.Int(1)) / 768.0f;
        it.ClipWidth = static_cast<float>(c.Int(2)) / 1024.0f;
        it.ClipHeight = static_cast<float>(c.Int(3)) / 768.0f;
    });
    // A single global flag, not tied to any item, so it needs no item to resolve.
    Bind(e, "SetNonInteractiveMode", [](THostCall& c) { nonInteractiveMode = c.Bool(0); });
    Bind(e, "GetNonInteractiveMode", [](THostCall& c) { c.ReturnBool(nonInteractiveMode); });
}

// Numbered variables by index, and named ("friendly") variables looked up by name.
void RegisterVariables(lumora::script::TScriptEngine& e) {
    OnCurrent(e, "GetValue", [](TItemCoreStuff& it, THostCall& c) {
        // The index is validated before use, and the stored float is widened to double for the
        // script.
        c.ReturnReal(ValidVar(c.Int(0)) ? it.variable[c.Int(0)].floatValue : 0.0);
    });
    OnCurrent(e, "SetValue", [](TItemCoreStuff& it, THostCall& c) {
        // The script's real is narrowed to float, so precision beyond float is lost on a round
        // trip.
        if (ValidVar(c.Int(0))) it.variable[c.Int(0)].floatValue = static_cast<float>(c.Real(1));
    });
    OnNamed(
        e, "GetItemValue",
        [](TItemCoreStuff& it, THostCall& c) {
            c.ReturnReal(ValidVar(c.Int(1)) ? it.variable[c.Int(1)].floatValue : 0.0);
        },
        [](THostCall& c) { c.ReturnReal(0); });
    OnNamed(e, "SetItemValue", [](TItemCoreStuff& it, THostCall& c) {
        if (ValidVar(c.Int(1))) it.variable[c.Int(1)].floatValue = static_cast<float>(c.Real(2));
    });
    OnCurrent(e, "GetString", [](TItemCoreStuff& it, THostCall& c) {
        c.ReturnStr(ValidVar(c.Int(0)) ? it.variable[c.Int(0)].stringValue.View() : "");
    });
    OnCurrent(e, "SetString", [](TItemCoreStuff& it, THostCall& c) {
        if (ValidVar(c.Int(0))) it.variable[c.Int(0)].stringValue = StoredText(c.Str(1));
    });
    OnNamed(
        e, "GetItemString",
        [](TItemCoreStuff& it, THostCall& c) {
            c.ReturnStr(ValidVar(c.Int(1)) ? it.variable[c.Int(1)].stringValue.View() : "");
        },
        [](THostCall& c) { c.ReturnStr(""); });
    OnNamed(e, "SetItemString", [](TItemCoreStuff& it, THostCall& c) {
        if (ValidVar(c.Int(1))) it.variable[c.Int(1)].stringValue = StoredText(c.Str(2));
    });
    // Named variables: argument `first` is the name, the value follows it.
    const auto getFriendly = [](bool text, std::size_t first) {
        // Looks the name up without creating it. A missing name answers 0 or "".
        return [text, first](TItemCoreStuff& it, THostCall& c) {
            const int id = GetFriendlyVariableID(it, StoredText(c.Str(first)));
            if (text) {
                c.ReturnStr(id >= 0 ? it.friendlyVariable[id].stringValue.View() : "");
            } else {
                c.ReturnReal(id >= 0 ? it.friendlyVariable[id].floatValue : 0.0);
            }
        };
    };
    const auto setFriendly = [](bool text, std::size_t first) {
        return [text, first](TItemCoreStuff& it, THostCall& c) {
            // AddFriendlyVariableID looks the name up or adds it. A negative result leaves the
            // variable unset.
            const int id = AddFriendlyVariableID(it, StoredText(c.Str(first)));
            if (id < 0) return;
            if (text) {
                it.friendlyVariable[id].stringValue = StoredText(c.Str(first + 1));
            } else {
                it.friendlyVariable[id].floatValue = static_cast<float>(c.Real(first + 1));
            }
        };
    };
    // `first` is 0 for the current-item forms and 1 for the named forms, where argument 0 is the
    // item.
    OnCurrent(e, "GetFriendlyValue", getFriendly(false, 0));
    OnCurrent(e, "SetFriendlyValue", setFriendly(false, 0));
    OnCurrent(e, "GetFriendlyString", getFriendly(true, 0));
    OnCurrent(e, "SetFriendlyString", setFriendly(true, 0));
    OnNamed(e, "GetItemFriendlyValue", getFriendly(false, 1),
            [](THostCall& c) { c.ReturnReal(0); });
    OnNamed(e, "SetItemFriendlyValue", setFriendly(false, 1));
    OnNamed(e, "GetItemFriendlyString", getFriendly(true, 1),
            [](THostCall& c) { c.ReturnStr(""); });
    OnNamed(e, "SetItemFriendlyString", setFriendly(true, 1));
}

// Moves and positions, reference points, the mouse, and the main background of a location.
void RegisterPaths(lumora::script::TScriptEngine& e) {
    // The success result is discarded, so an unknown move leaves the current one running.
    Bind(e, "SetPath", [](THostCall& c) { SetItemPathByIndex(ScriptCurrentItem, c.Str(0)); });
    Bind(e, "SetItemPath",
         [](THostCall& c) { SetItemPathByIndex(GetItemKeyword(c.Str(0)), c.Str(1)); });
    // Starts the named move in full, then jumps to step `node` of it.
    Bind(e, "SetItemPathNode", [](THostCall& c) {
        const int itemID = GetItemKeyword(c.Str(0));
        if (!SetItemPathByIndex(itemID, c.Str(1))) return;
        // The item id is valid here because SetItemPathByIndex succeeded.
        TItemCoreStuff& it = level.item[itemID];
        const TItemMove& move = it.move[it.currentMove];
        const int64_t node = c.Int(2);
        if (node < 0 || node >= static_cast<int64_t>(move.step.size())) {
            // The move has started from its first step; a step it does not have is not taken.
            Log.LogWarning("SetItemPathNode: move " + c.Str(1) + " of item " + c.Str(0) +
                               " has no step " + std::to_string(node),
                           "PROCESS_FUNCTION");
            return;
        }
        // The range check above keeps node within the step list, so the int32 cast cannot
        // overflow.
        it.currentStep = static_cast<int32_t>(node);
        // Repositions the item at the start of the chosen step.
        if (WorldHooks().applyItemPathCoord) {
            WorldHooks().applyItemPathCoord(itemID, it.currentMove, it.currentStep, 0.0f);
        }
        const int animation = move.step[node].animation.id;
        // Only the animation id changes here; the frame and its chrono keep the values StartMove
        // set.
        if (animation >= 0 && animation < ITEM_MAX_ANIMATIONS) it.currentAnimation = animation;
    });
    OnCurrent(e, "GetCurrentPath",
              [](TItemCoreStuff& it, THostCall& c) { c.ReturnStr(CurrentPathName(it)); });
    OnNamed(
        e, "GetItemCurrentPath",
        [](TItemCoreStuff& it, THostCall& c) { c.ReturnStr(CurrentPathName(it)); },
        [](THostCall& c) { c.ReturnStr(""); });
    OnCurrent(e, "GetCurrentPathNode",
              [](TItemCoreStuff& it, THostCall& c) { c.ReturnInt(it.currentStep); });
    OnNamed(
        e, "GetItemCurrentPathNode",
        [](TItemCoreStuff& it, THostCall& c) { c.ReturnInt(it.currentStep); },
        [](THostCall& c) { c.ReturnInt(-1); });
    // X and Y are returned as stored. The screen forms below scale them to the 1024x768 reference.
    OnCurrent(e, "GetCurrentX", [](TItemCoreStuff& it, THostCall& c) { c.ReturnReal(it.X); });
    OnCurrent(e, "GetCurrentY", [](TItemCoreStuff& it, THostCall& c) { c.ReturnReal(it.Y); });
    OnCurrent(e, "GetCurrentScreenX", [](TItemCoreStuff& it, THostCall& c) {
        // Scaled and rounded, so an X of 0.25 answers 256.
        c.ReturnInt(lumora::Round(static_cast<double>(it.X) * 1024.0));
    });
    OnCurrent(e, "GetCurrentScreenY", [](TItemCoreStuff& it, THostCall& c) {
        c.ReturnInt(lumora::Round(static_cast<double>(it.Y) * 768.0));
    });
    OnCurrent(e, "GetCurrentAngle", [](TItemCoreStuff& it, THostCall& c) {
        // Converted from radians, whereas GetReferenceAngle returns ANStart exactly as stored.
        c.ReturnReal(it.Angle * DEGREES_PER_RADIAN);
    });
    // The shared fallback for the real-valued named getters when the item is unknown.
    const auto minusOne = [](THostCall& c) { c.ReturnReal(-1.0); };
    OnNamed(
        e, "GetItemCurrentX", [](TItemCoreStuff& it, THostCall& c) { c.ReturnReal(it.X); },
        minusOne);
    OnNamed(
        e, "GetItemCurrentY", [](TItemCoreStuff& it, THostCall& c) { c.ReturnReal(it.Y); },
        minusOne);
    OnNamed(
        e, "GetItemCurrentScreenX",
        [](TItemCoreStuff& it, THostCall& c) {
            c.ReturnInt(lumora::Round(static_cast<double>(it.X) * 1024.0));
        },
        [](THostCall& c) { c.ReturnInt(-1); });
    OnNamed(
        e, "GetItemCurrentScreenY",
        [](TItemCoreStuff& it, THostCall& c) {
            c.ReturnInt(lumora::Round(static_cast<double>(it.Y) * 768.0));
        },
        [](THostCall& c) { c.ReturnInt(-1); });
    OnNamed(
        e, "GetItemCurrentAngle",
        [](TItemCoreStuff& it, THostCall& c) { c.ReturnReal(it.Angle * DEGREES_PER_RADIAN); },
        minusOne);
    // The reference point is what SetReferencePoint writes and what NudgeReferencePoint moves.
    OnCurrent(e, "GetReferenceX",
              [](TItemCoreStuff& it, THostCall& c) { c.ReturnReal(it.XStart); });
    OnCurrent(e, "GetReferenceY",
              [](TItemCoreStuff& it, THostCall& c) { c.ReturnReal(it.YStart); });
    OnCurrent(e, "GetReferenceAngle",
              [](TItemCoreStuff& it, THostCall& c) { c.ReturnReal(it.ANStart); });
    OnNamed(
        e, "GetItemReferenceX", [](TItemCoreStuff& it, THostCall& c) { c.ReturnReal(it.XStart); },
        minusOne);
    OnNamed(
        e, "GetItemReferenceY", [](TItemCoreStuff& it, THostCall& c) { c.ReturnReal(it.YStart); },
        minusOne);
    OnNamed(
        e, "GetItemReferenceAngle",
        [](TItemCoreStuff& it, THostCall& c) { c.ReturnReal(it.ANStart); }, minusOne);
    // All three components are set together; no partial update is offered.
    OnCurrent(e, "SetReferencePoint", [](TItemCoreStuff& it, THostCall& c) {
        it.XStart = static_cast<float>(c.Real(0));
        it.YStart = static_cast<float>(c.Real(1));
        it.ANStart = static_cast<float>(c.Real(2));
    });
    OnNamed(e, "SetItemReferencePoint", [](TItemCoreStuff& it, THostCall& c) {
        it.XStart = static_cast<float>(c.Real(1));
        it.YStart = static_cast<float>(c.Real(2));
        it.ANStart = static_cast<float>(c.Real(3));
    });
    // The global mouse coordinates, returned unchanged.
    Bind(e, "GetMouseX", [](THostCall& c) { c.ReturnReal(xmouse); });
    Bind(e, "GetMouseY", [](THostCall& c) { c.ReturnReal(ymouse); });
    // The radius comes from argument 3, and arguments 1 and 2 are not read here. Avoiding uses
    // direction -1.
    OnNamed(e, "ItemMouseAvoid",
            [](TItemCoreStuff& it, THostCall& c) { NudgeReferencePoint(it, c.Real(3), -1); });
    OnNamed(e, "ItemMouseFollow",
            [](TItemCoreStuff& it, THostCall& c) { NudgeReferencePoint(it, c.Real(3), +1); });
    // Sets a location's main layer to the first visual whose key matches argument 1. An
    // out-of-range location or an unmatched name changes nothing.
    Bind(e, "SetMaingroundBackgroundImage", [](THostCall& c) {
        const int64_t location = c.Int(0);
        // The bound is the smaller of the stored count and the fixed maximum, so neither array is
        // overrun.
        if (location < 0 || location >= std::min(level.nbLocations, LEVEL_MAX_LOCATIONS)) return;
        const std::string wanted = c.Str(1);
        for (int v = 0; v < std::min(level.nbVisuals, LEVEL_MAX_VISUALS); ++v) {
            if (level.visual[v].key.key.View() == wanted) {
                // Key and id are set together so they always name the same visual.
                level.location[location].mainLayer.key = wanted;
                level.location[location].mainLayer.id = v;
                return;
            }
        }
    });
}

}  // namespace

// Flags, then variables, then paths; each family binds names that are distinct from the others'.
void RegisterItemFunctions(lumora::script::TScriptEngine& engine) {
    RegisterFlags(engine);
    RegisterVariables(engine);
    RegisterPaths(engine);
}

// Binds every family into the engine. ScriptEngine calls this once, right after the catalogue is
// declared.
void RegisterHostFunctions(lumora::script::TScriptEngine& engine) {
    RegisterItemFunctions(engine);
    RegisterStoryFunctions(engine);
    RegisterGameFunctions(engine);
    RegisterEmitterFunctions(engine);
    RegisterSoundFunctions(engine);
}
