/*
 * Resolves names to table indices over a screen set. LastMatch scans a table with the case fold
 * and keeps the last hit. Each Get*Keyword picks a table and how many of its rows count, and the
 * Resolve* functions write those indices into every TKeyWord of the level so later code reads ids
 * instead of names. Stored counts are clamped to their table limits before any scan, and the
 * friendly-variable functions keep a small per-item name table that grows by appending.
 */
#include "world/keywords.h"

#include <algorithm>

#include "world/level_file.h"
#include "world/text_1252.h"

using lumora::text::SameText1252;
using lumora::text::UpperCase1252;

namespace {

// Scans all count rows without stopping at the first hit, so with "A", "b", "a" a search for "a"
// gives 2; it returns -1 when nothing matches or count is 0.
template <typename Range, typename KeyOf>
int LastMatch(const Range& range, int count, std::string_view key, KeyOf keyOf) {
    int found = -1;
    for (int i = 0; i < count; ++i) {
        if (SameText1252(keyOf(range[i]), key)) found = i;
    }
    return found;
}

bool ValidItem(int itemID) {
    return itemID >= 0 && itemID < static_cast<int>(level.item.size());
}

// Keeps a stored count inside the array: a negative count scans nothing and one above limit scans
// only limit rows.
int ClampCount(int32_t count, int limit) {
    return std::clamp<int32_t>(count, 0, limit);
}

}  // namespace

int GetVisualKeyword(const TLevelCoreStuff& lvl, std::string_view key) {
    return LastMatch(lvl.visual, ClampCount(lvl.nbVisuals, LEVEL_MAX_VISUALS), key,
                     [](const TLevelVisual& v) { return v.key.key.View(); });
}

int GetItemKeyword(const TLevelCoreStuff& lvl, std::string_view key) {
    return LastMatch(lvl.item, static_cast<int>(lvl.item.size()), key,
                     [](const TItemCoreStuff& it) { return it.key.key.View(); });
}

int GetLocationKeyword(const TLevelCoreStuff& lvl, std::string_view key) {
    return LastMatch(lvl.location, ClampCount(lvl.nbLocations, LEVEL_MAX_LOCATIONS), key,
                     [](const TLevelLocation& l) { return l.key.key.View(); });
}

int GetMoveKeyword(const TItemCoreStuff& item, std::string_view key) {
    return LastMatch(item.move, static_cast<int>(item.move.size()), key,
                     [](const TItemMove& m) { return m.key.key.View(); });
}

int GetAnimationKeyword(const TItemCoreStuff& item, std::string_view key) {
    return LastMatch(item.animation, ClampCount(item.nbAnimations, ITEM_MAX_ANIMATIONS), key,
                     [](const TItemAnimation& a) { return a.key.key.View(); });
}

int GetVisualKeyword(std::string_view key) {
    return GetVisualKeyword(level, key);
}
int GetItemKeyword(std::string_view key) {
    return GetItemKeyword(level, key);
}
int GetLocationKeyword(std::string_view key) {
    return GetLocationKeyword(level, key);
}

int GetMoveKeyword(int itemID, std::string_view key) {
    return ValidItem(itemID) ? GetMoveKeyword(level.item[itemID], key) : -1;
}

void ComputeVisualKeyword(TKeyWord& key) {
    key.id = GetVisualKeyword(key.key.View());
}
void ComputeLocationKeyword(TKeyWord& key) {
    key.id = GetLocationKeyword(key.key.View());
}
void ComputeItemMoveKeyword(int itemID, TKeyWord& key) {
    key.id = GetMoveKeyword(itemID, key.key.View());
}
void ComputeItemAnimationKeyword(int itemID, TKeyWord& key) {
    key.id = ValidItem(itemID) ? GetAnimationKeyword(level.item[itemID], key.key.View()) : -1;
}

int GetFriendlyVariableID(const TItemCoreStuff& item, std::string_view VariableName) {
    // Cut as Add stores it, so that a long name finds its own variable again.
    const std::string wanted = UpperCase1252(VariableName.substr(0, ITEM_PARAM_SIZE));
    int found = -1;
    const int count = ClampCount(item.nbFriendlyVariables, ITEM_MAX_PARAMS);
    for (int i = 0; i < count; ++i) {
        // This is a plain comparison against keys that Add stored already upper-cased, so the case
        // fold comes from upper-casing the wanted name; a repeated key yields its last slot.
        if (item.friendlyVariable[i].key.View() == wanted) found = i;
    }
    return found;
}

int AddFriendlyVariableID(TItemCoreStuff& item, std::string_view VariableName) {
    const std::string upper = UpperCase1252(VariableName.substr(0, ITEM_PARAM_SIZE));
    // A name already present, whatever its letter case, returns its existing slot without growing
    // the table.
    const int existing = GetFriendlyVariableID(item, upper);
    if (existing >= 0) return existing;
    const int count = ClampCount(item.nbFriendlyVariables, ITEM_MAX_PARAMS);
    // A full table refuses the name with -1; a negative stored count counts as 0, so the first add
    // fills slot 0 and sets the count to 1.
    if (count >= ITEM_MAX_PARAMS) return -1;
    item.friendlyVariable[count].key = upper;
    item.nbFriendlyVariables = count + 1;
    return count;
}

int GetFriendlyVariableID(int itemID, std::string_view VariableName) {
    return ValidItem(itemID) ? GetFriendlyVariableID(level.item[itemID], VariableName) : -1;
}

int AddFriendlyVariableID(int itemID, std::string_view VariableName) {
    return ValidItem(itemID) ? AddFriendlyVariableID(level.item[itemID], VariableName) : -1;
}

void ResolveLevelTables(TLevelCoreStuff& lvl) {
    const int visuals = ClampCount(lvl.nbVisuals, LEVEL_MAX_VISUALS);
    // A visual's own key takes its position, so two visuals with one name each keep their own
    // index, while references to that name resolve to the last of them.
    for (int v = 0; v < visuals; ++v) lvl.visual[v].key.id = v;
    for (auto& column : lvl.backgroundLayer) {
        for (TKeyWord& tile : column) tile.id = GetVisualKeyword(lvl, tile.key.View());
    }
    lvl.defaultLocation.id = GetLocationKeyword(lvl, lvl.defaultLocation.key.View());
    const int locations = ClampCount(lvl.nbLocations, LEVEL_MAX_LOCATIONS);
    for (int l = 0; l < locations; ++l) {
        TLevelLocation& loc = lvl.location[l];
        loc.key.id = l;
        loc.mainLayer.id = GetVisualKeyword(lvl, loc.mainLayer.key.View());
        loc.frontLayer.id = GetVisualKeyword(lvl, loc.frontLayer.key.View());
    }
}

void ResolveItemNames(TLevelCoreStuff& lvl, int itemID) {
    TItemCoreStuff& it = lvl.item[itemID];
    it.icon.id = GetVisualKeyword(lvl, it.icon.key.View());
    it.glowImage.id = GetVisualKeyword(lvl, it.glowImage.key.View());
    const int animations = ClampCount(it.nbAnimations, ITEM_MAX_ANIMATIONS);
    // Animations and moves get their own positions, like the level's visuals and locations.
    for (int a = 0; a < animations; ++a) it.animation[a].key.id = a;
    for (std::size_t m = 0; m < it.move.size(); ++m) it.move[m].key.id = static_cast<int32_t>(m);
    it.key.id = itemID;
    it.defaultMove.id = GetMoveKeyword(it, it.defaultMove.key.View());
    // Must follow the resolution of the default move: the item starts in that move, or in -1 when
    // its name matches no move.
    it.currentMove = it.defaultMove.id;
    for (int a = 0; a < animations; ++a) {
        it.animation[a].FrameVisual.id =
            GetVisualKeyword(lvl, it.animation[a].FrameVisual.key.View());
    }
    for (TItemMove& m : it.move) {
        for (TMoveStep& s : m.step)
            s.animation.id = GetAnimationKeyword(it, s.animation.key.View());
    }
    it.location.id = GetLocationKeyword(lvl, it.location.key.View());
}

void ResolveLevelNames(TLevelCoreStuff& lvl) {
    ResolveLevelTables(lvl);
    // Each item is resolved by its index, which also becomes its own key id.
    for (int i = 0; i < static_cast<int>(lvl.item.size()); ++i) ResolveItemNames(lvl, i);
}

// Visits the same keywords that ResolveLevelNames sets, with only the clamped number of visuals,
// locations and animations, so rows past a stored count are never passed to visit.
void VisitKeywords(TLevelCoreStuff& lvl, const std::function<void(TKeyWord&)>& visit) {
    for (int v = 0; v < ClampCount(lvl.nbVisuals, LEVEL_MAX_VISUALS); ++v) visit(lvl.visual[v].key);
    for (auto& column : lvl.backgroundLayer) {
        for (TKeyWord& tile : column) visit(tile);
    }
    visit(lvl.defaultLocation);
    for (int l = 0; l < ClampCount(lvl.nbLocations, LEVEL_MAX_LOCATIONS); ++l) {
        visit(lvl.location[l].key);
        visit(lvl.location[l].mainLayer);
        visit(lvl.location[l].frontLayer);
    }
    for (TItemCoreStuff& it : lvl.item) {
        visit(it.key);
        visit(it.location);
        visit(it.icon);
        visit(it.glowImage);
        visit(it.defaultMove);
        for (int a = 0; a < ClampCount(it.nbAnimations, ITEM_MAX_ANIMATIONS); ++a) {
            visit(it.animation[a].key);
            visit(it.animation[a].FrameVisual);
        }
        for (TItemMove& m : it.move) {
            visit(m.key);
            for (TMoveStep& s : m.step) visit(s.animation);
        }
    }
}
