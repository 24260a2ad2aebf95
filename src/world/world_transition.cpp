/*
 * Drives the moving transition from one location to another through the globals of world_state.h.
 * StartMovingTransition resolves the target and front-screen names, picks duration, easing and
 * direction, and raises movingTransition; while that flag is set, further starts are ignored.
 * AdvanceMovingTransition adds each frame's time to movingCoef. Once movingCoef reaches 1, it
 * drops the flag and switches level.currentLocation.
 */
#include "world/world_transition.h"

#include <algorithm>

#include "base/log.h"
#include "base/text.h"
#include "world/keywords.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/scene_render.h"
#include "world/world_state.h"

namespace {

int DirectionOf(const std::string& text) {
    std::string word = lumora::UpperCase1252(text);
    const auto space = [](unsigned char c) { return c == ' ' || c == '\t'; };
    // Spaces and tabs are trimmed from both ends after upper-casing, so ' zoom' followed by a tab
    // matches ZOOM; any other word, LEFT included, falls through to TRANSITION_LEFT.
    word.erase(word.begin(), std::find_if_not(word.begin(), word.end(), space));
    word.erase(std::find_if_not(word.rbegin(), word.rend(), space).base(), word.end());
    if (word == "RIGHT") return TRANSITION_RIGHT;
    if (word == "UP") return TRANSITION_UP;
    if (word == "DOWN") return TRANSITION_DOWN;
    if (word == "FADE") return TRANSITION_FADE;
    if (word == "ZOOM") return TRANSITION_ZOOM;
    return TRANSITION_LEFT;
}

}  // namespace

void StartMovingTransition(const std::string& locationID, const std::string& transitionType,
                           const std::string& transitionFrontScreen, float speedFactor,
                           const std::string& transType) {
    if (movingTransition) return;
    const int target = GetLocationKeyword(locationID);
    if (target < 0) {
        // A name that resolves to no location would slide to location -1 and paint nothing.
        Log.LogError("MoveToLocation: no location named " + locationID, "MoveToLocation");
        return;
    }
    movingCoef = 0;
    // A duration of 0 or less would divide by zero: the transition then ends on its next frame.
    movingSpeed = speedFactor > 0 ? speedFactor : 0.001f;
    movingTransition = true;
    static const char* const EASINGS[] = {"TRANSITION_TYPE_ACC_DEC", "TRANSITION_TYPE_ACC",
                                          "TRANSITION_TYPE_DEC", "TRANSITION_TYPE_CONST",
                                          "TRANSITION_TYPE_ACC_SQUARED"};
    for (int e = 0; e < 5; ++e) {
        // Easing names must match exactly, case included, unlike the direction text.
        if (transType == EASINGS[e]) transitionMoveType = e;
    }
    movingTransitionType = DirectionOf(transitionType);
    if (movingTransitionType == TRANSITION_ZOOM) {
        m_ZoomTransitionCenterX = 512;
        m_ZoomTransitionCenterY = 384;
        m_ZoomTransitionMaxZoom = 1.75f;
    }
    movingTransitionTarget = target;
    movingTransitionFrontScreen =
        transitionFrontScreen.empty() ? -1 : GetLocationKeyword(transitionFrontScreen);
    // UpdateWorld clears this flag when a pass starts and copies it into MustPlayOnScreenExitEvent
    // when the pass ends. A start made from an item script during that pass therefore arms the
    // exit events for the next pass.
    triggeredOnScreenExitEvent = true;
    Log.LogStatus("Moving to location " + locationID, "MoveToLocation");
}

bool AdvanceMovingTransition(float elapsedMs, const std::function<void(int location)>& arrived) {
    if (!movingTransition) return false;
    // movingSpeed is in seconds and elapsedMs in milliseconds: with 0.5 s and 16 ms frames each
    // call adds 0.032, so the 32nd call reaches 1.
    movingCoef += elapsedMs / (movingSpeed * 1000.0f);
    if (movingCoef < 1) return false;
    movingCoef = 1;
    movingTransition = false;
    // On-demand pictures are purged before the location changes. MustPlayOnScreenEnterEvent lets
    // the next UpdateWorld raise EVENT_ONPLAYER_SHOWSCREEN for items of the new location before it
    // clears the flag.
    PurgeOnDemandVisuals();
    level.currentLocation = movingTransitionTarget;
    MustPlayOnScreenEnterEvent = true;
    Log.LogStatus("Location " + std::to_string(level.currentLocation) + " reached",
                  "MoveToLocation");
    if (arrived) arrived(level.currentLocation);
    return true;
}
