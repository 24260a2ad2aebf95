/*
 * Keeps one installable line routine and forwards debug lines to it after scaling logical
 * coordinates to 0..1.
 */
#include "toolkit/core/debug_lines.h"

#include <utility>

namespace lumora {
namespace {
TDebugLineDrawer& Drawer() {
    // A function-local static is constructed on first use, so it exists even if a line is drawn or
    // a routine is installed during static initialisation.
    static TDebugLineDrawer drawer;
    return drawer;
}
}  // namespace

void SetDebugLineDrawer(TDebugLineDrawer vDrawer) {
    Drawer() = std::move(vDrawer);
}

void DrawDebugLine(float vX1, float vY1, float vX2, float vY2, float vRed, float vGreen,
                   float vBlue, float vAlpha) {
    const auto& drawer = Drawer();
    if (!drawer) return;
    // Example: a logical point (512, 384) reaches the routine as (0.5, 0.5). The colour and alpha
    // pass through unchanged.
    drawer(vX1 / 1024.0f, vY1 / 768.0f, vX2 / 1024.0f, vY2 / 768.0f, vRed, vGreen, vBlue, vAlpha);
}

}  // namespace lumora
