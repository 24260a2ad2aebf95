/*
 * Owns the global display table; hierarchies are cleared first because resize keeps surviving
 * items, and a negative count gives an empty table.
 */
#include "world/level_display.h"

TLevelDisplay levelDisplay;

void ResizeLevelDisplay(int32_t nbItems) {
    levelDisplay.nbItems = nbItems < 0 ? 0 : nbItems;
    for (TLevelDisplayItem& item : levelDisplay.item) item.hierarchies.clear();
    levelDisplay.item.resize(static_cast<std::size_t>(levelDisplay.nbItems));
}
