#pragma once
// The world update: once per game frame every item of the live screen set moves along its
// path, steps its frame animation, is tested against the mouse, and raises its script events
// (pointer, click, path, animation, screen events); the click lands on the hovered item with the
// highest z-order, and the hovered puzzle item glows. Also the path interpolation, the queries
// for the item under the mouse, the level hint search and the completion events of videos,
// cutscenes and close-ups. Main thread only; time comes from the frame clock, the mouse from
// the frame input and random numbers from the world hooks, so tests can fix all three.

#include <cstdint>

#include "world/level_records.h"

// An item's pose on its path.
struct TItemPose {
    float X = 0, Y = 0;
    float Angle = 0;  // radians
    float SizeX = 1, SizeY = 1;
    float Alpha = 1;
    uint8_t Darkness = 255;
};

// The pose at fraction `coef` (0..1) of the segment of move `moveID` that starts at step
// `nodeID`. False (and `pose` untouched) for a move without steps or a step outside it; a move
// outside the item's moves gives the start pose.
bool GetItemPathCoord(const TItemCoreStuff& item, int moveID, int nodeID, float coef,
                      TItemPose& pose);
bool GetLinearPathCoord(const TItemCoreStuff& item, int moveID, int nodeID, float coef,
                        TItemPose& pose);
bool GetBezierPathCoord(const TItemCoreStuff& item, int moveID, int nodeID, float coef,
                        TItemPose& pose);
// Writes that pose into item `itemID` of `level` (the world hook applyItemPathCoord).
void ApplyItemPathCoord(int itemID, int moveID, int nodeID, float coef);

// One frame of the live screen set. `timeCoef` multiplies the frame duration: 1 for a normal
// frame, 0 for the extra update that only delivers the exit and unload events.
void UpdateWorld(TLevelCoreStuff& lvl, float timeCoef);

// The hovered, active, visible item with the largest layer x 100 + zOrder (the later item on
// equal keys), or -1. The hint form only considers items that show a hint.
int GetItemUnderMouse();
int GetHintItemUnderMouse();

void ProcessVideoCompletedEvent();
void ProcessCutsceneCompletedEvent();
void ProcessVignetteClosedEvent(int itemID, const std::string& vignetteID);

// The item the location's hint table points at now, or -1. Runs the hinted item's OnHint
// event when it has one.
int ComputeHintItem(bool setMatch);
void ProcessHintedItem();

// The glow arithmetic of one frame for the glowing item: trunc(value +/- delta x seconds),
// turning at the bounds. Exposed for tests.
int StepGlowFactor(int glowFactor, bool& fadingIn, float elapsedMs);

// Whether an item with this mask is painted in view mask `viewMask`, and whether the pointer
// can reach it (the x-ray and light bits).
inline constexpr int INTERACTION_MASK = 18;  // LENS_XRAY | LENS_LIGHT
inline constexpr int REVERSE_DISPLAY_MASK = 255 - INTERACTION_MASK;
