#pragma once
// Moving transitions between two locations of the live screen set: started by a script
// (MoveToLocation), advanced by the game frame, painted by the scene renderer. Main thread only.

#include <functional>
#include <string>

// Starts a transition to location `locationID` ("LEFT", "RIGHT", "UP", "DOWN", "FADE", "ZOOM";
// unknown text slides left) lasting `speedFactor` seconds with easing `transType` (unknown text
// keeps the previous easing). Ignored while one runs.
void StartMovingTransition(const std::string& locationID, const std::string& transitionType,
                           const std::string& transitionFrontScreen, float speedFactor,
                           const std::string& transType);
// Advances a running transition by `elapsedMs`; at its end the target becomes the current
// location, on-demand pictures are released, the screen-enter event is armed and `arrived`
// (if set) is told the new location. True when a transition ended this call.
bool AdvanceMovingTransition(float elapsedMs, const std::function<void(int location)>& arrived);
