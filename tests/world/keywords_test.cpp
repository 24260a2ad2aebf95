/*
 * Checks the keyword lookups against the global level and the named variables of one item. Lookups
 * ignore case, a later duplicate name wins, and an unknown name gives -1. ResolveLevelNames turns
 * each stored key into an id. A named variable is stored upper-cased and cut to 64 characters, and
 * an item can hold at most ITEM_MAX_PARAMS of them.
 */
#include "world/keywords.h"

#include <gtest/gtest.h>

#include "tests/world/level_fixture.h"
#include "world/level_file.h"

TEST(Keywords, LookupsFoldCaseAndTheLastDuplicateWins) {
    level = std::move(*MakeSampleLevel());
    level.nbVisuals = 3;
    // A third visual repeats visual 0's name in upper case, so the lookup of "hall_bg" must give 2
    // rather than 0.
    level.visual[2].key.key = "HALL_BG";
    EXPECT_EQ(GetVisualKeyword("hall_bg"), 2);
    EXPECT_EQ(GetVisualKeyword("nothing"), -1);
    EXPECT_EQ(GetItemKeyword("DOOR"), 0);
    EXPECT_EQ(GetLocationKeyword("Cellar"), 1);
    EXPECT_EQ(GetMoveKeyword(0, "IDLE"), 0);
    // The sample has two items, so the move lookup on item 7 finds nothing.
    EXPECT_EQ(GetMoveKeyword(7, "idle"), -1);

    ResolveLevelNames(level);
    EXPECT_EQ(level.location[0].mainLayer.id, 2);
    EXPECT_EQ(level.backgroundLayer[1][2].id, 2);
    EXPECT_EQ(level.item[0].move[0].step[1].animation.id, 1);
    EXPECT_EQ(level.item[0].location.id, 0);
    EXPECT_EQ(level.item[1].key.id, 1);
}

TEST(Keywords, NamedVariables) {
    TItemCoreStuff item;
    EXPECT_EQ(AddFriendlyVariableID(item, "Score"), 0);
    EXPECT_EQ(GetFriendlyVariableID(item, "score"), 0);
    EXPECT_EQ(AddFriendlyVariableID(item, "SCORE"), 0);

    const std::string longName(65, 'a');
    const int id = AddFriendlyVariableID(item, longName);
    EXPECT_EQ(item.friendlyVariable[id].key.View(), std::string(64, 'A'));
    // The lookup cuts the name as the store did, so the same long name finds its variable.
    EXPECT_EQ(GetFriendlyVariableID(item, longName), id);
    EXPECT_EQ(GetFriendlyVariableID(item, std::string(64, 'a')), id);

    // Fills every slot left up to ITEM_MAX_PARAMS. After that a new name gives -1, but a name
    // already stored is still found.
    for (int n = item.nbFriendlyVariables; n < ITEM_MAX_PARAMS; ++n) {
        EXPECT_GE(AddFriendlyVariableID(item, "v" + std::to_string(n)), 0);
    }
    EXPECT_EQ(AddFriendlyVariableID(item, "one too many"), -1);
    EXPECT_EQ(AddFriendlyVariableID(item, "score"), 0);
}
