#pragma once
// The runtime companion of the live screen set: per item, the compiled script and two hover
// flags that are not part of the screen-set file. Resized to the item count after every load.

#include <cstdint>
#include <string>
#include <vector>

struct TLevelDisplayItem {
    std::string script;  // compiled bytecode; empty when the item has none
    bool isMouseOverReverse = false;
    bool isMouseOverRevealed = false;
};

struct TLevelDisplay {
    int32_t nbItems = 0;
    std::vector<TLevelDisplayItem> item;
};

extern TLevelDisplay levelDisplay;

void ResizeLevelDisplay(int32_t nbItems);
