#pragma once
// The runtime companion of the live screen set: per item, the compiled script, two hover flags
// and the live collision hierarchies, none of which are part of the screen-set file; and the
// level cache entry that holds the screen set's pictures. Resized to the item count after every
// load. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/collision/bounding_hierarchy.h"

struct TSprite;
struct TLevelDisplayStuff;

struct TLevelDisplayItem {
    std::string script;  // compiled bytecode; empty when the item has none
    bool isMouseOverReverse = false;
    bool isMouseOverRevealed = false;
    // Collision hierarchies by name, built from the item's records when first hit-tested
    // (a null entry remembers a record that could not be built).
    std::vector<std::pair<std::string, std::unique_ptr<TBoundingHierarchy>>> hierarchies;
};

struct TLevelDisplay {
    int32_t nbItems = 0;
    std::vector<TLevelDisplayItem> item;
    // The level cache's live entry: the pictures of the live screen set (null before any).
    std::shared_ptr<TLevelDisplayStuff> entry;
};

extern TLevelDisplay levelDisplay;

// Sizes the per-item table for a newly loaded screen set; hierarchies of the previous one go.
void ResizeLevelDisplay(int32_t nbItems);

// Picture `visualID` of the live screen set, ready to paint; nullptr when it has no pixels
// (missing, corrupt, not loaded yet) or the index is outside the pool.
TSprite* LevelVisual(int visualID);
