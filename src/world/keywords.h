#pragma once
// Name lookups over a screen set and the resolution of every TKeyWord from its name. Lookups
// scan the whole table with the Windows-1252 case fold; when names repeat, the last one wins.
// The forms without a level argument act on the live `level`.

#include <functional>
#include <string_view>

#include "world/level_records.h"

int GetVisualKeyword(const TLevelCoreStuff& lvl, std::string_view key);
int GetItemKeyword(const TLevelCoreStuff& lvl, std::string_view key);
int GetLocationKeyword(const TLevelCoreStuff& lvl, std::string_view key);
int GetMoveKeyword(const TItemCoreStuff& item, std::string_view key);
int GetAnimationKeyword(const TItemCoreStuff& item, std::string_view key);

int GetVisualKeyword(std::string_view key);
int GetItemKeyword(std::string_view key);
int GetLocationKeyword(std::string_view key);
// -1 also for an item index outside the table.
int GetMoveKeyword(int itemID, std::string_view key);

void ComputeVisualKeyword(TKeyWord& key);
void ComputeLocationKeyword(TKeyWord& key);
void ComputeItemMoveKeyword(int itemID, TKeyWord& key);
void ComputeItemAnimationKeyword(int itemID, TKeyWord& key);

// Named item variables (keys stored upper-cased, cut to 64 characters).
int GetFriendlyVariableID(const TItemCoreStuff& item, std::string_view VariableName);
int AddFriendlyVariableID(TItemCoreStuff& item, std::string_view VariableName);
int GetFriendlyVariableID(int itemID, std::string_view VariableName);
int AddFriendlyVariableID(int itemID, std::string_view VariableName);

// Gives every keyword of the screen set the index its name resolves to (visuals, background,
// default location, locations and their layers; per item: icon, glow, own animations and moves,
// the item itself, default move, frame visuals, step animations, location). The per-item part
// is split out so that a caller can run something between items.
void ResolveLevelNames(TLevelCoreStuff& lvl);
void ResolveLevelTables(TLevelCoreStuff& lvl);
void ResolveItemNames(TLevelCoreStuff& lvl, int itemID);

// Calls `visit` on every keyword in use, in a fixed order (two levels of the same shape are
// visited in step).
void VisitKeywords(TLevelCoreStuff& lvl, const std::function<void(TKeyWord&)>& visit);
