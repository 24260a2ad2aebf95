#pragma once
// Debug outlines (collision shapes, vector markers) are drawn through a line routine that the
// layer owning the screen installs; the toolkit itself never draws lines. Coordinates are
// normalised to 0..1 over the logical picture.

#include <functional>

namespace lumora {

using TDebugLineDrawer = std::function<void(float vX1, float vY1, float vX2, float vY2, float vRed,
                                            float vGreen, float vBlue, float vAlpha)>;

// Installs the line routine (an empty one turns the outlines off).
void SetDebugLineDrawer(TDebugLineDrawer vDrawer);
// Draws one line in logical 1024 by 768 units; does nothing without a routine.
void DrawDebugLine(float vX1, float vY1, float vX2, float vY2, float vRed, float vGreen,
                   float vBlue, float vAlpha);

}  // namespace lumora
