/*
 * Checks that world definition text fills the global WorldDefinition with screen sets and their
 * preload lists, and that level definition text becomes a TLevelStart with its start screen set,
 * screens, point total and start cutscene. The level test loads its own world definition first
 * because ReadLevelDefinition matches StartScreenSet against the screen set files loaded there.
 * Section headers match in any case: both "[screenset 0]" and "[ScreenSet 1]" are read.
 */
#include "world/world_definition.h"

#include <gtest/gtest.h>

TEST(WorldDefinition, ReadsEntriesAndPreloadLists) {
    LoadWorldDefinitionFromText(
        "[Definition]\nnumberOfScreenSets=2\n"
        "[screenset 0]\nname=Hall\nfile=data\\levels\\hall.level\nnbSoundsToPreload=2\n"
        "sound0=a.ogg\nsound1=b.ogg\nnbVideosToPreload=-5\n"
        "[ScreenSet 1]\nname=Cellar\nfile=data\\cellar.level\n");
    ASSERT_EQ(WorldDefinition.numberOfScreenSets, 2);
    EXPECT_EQ(WorldDefinition.screenSet[0].name, "Hall");
    EXPECT_EQ(WorldDefinition.screenSet[0].mediaSoundToPreload,
              (std::vector<std::string>{"a.ogg", "b.ogg"}));
    // A negative preload count such as -5 reads as an empty list.
    EXPECT_TRUE(WorldDefinition.screenSet[0].mediaVideoToPreload.empty());

    // A count above the limit, here 250, is cut down to WORLD_MAX_SCREENSETS.
    LoadWorldDefinitionFromText("[Definition]\nnumberOfScreenSets=250\n");
    EXPECT_EQ(WorldDefinition.numberOfScreenSets, WORLD_MAX_SCREENSETS);
}

TEST(WorldDefinition, LevelDefinitionScreensAndStart) {
    LoadWorldDefinitionFromText(
        "[Definition]\nnumberOfScreenSets=3\n[ScreenSet 0]\nfile=data\\a\\hall.level\n"
        "[ScreenSet 1]\nfile=data\\cellar.level\n[ScreenSet 2]\nfile=other\\hall.level\n");
    const TLevelStart start = ReadLevelDefinition(
        4,
        "[General]\nStartScreenSet=levels\\hall.level\nstartCutscene=intro.cutscene\n"
        "[Screen 0]\nnumEvents=3\nscreenSet=hall\nlocID=2\n"
        "[Screen 1]\nnumEvents=4\nscreenSet=cellar\n"
        "[Screen 3]\nnumEvents=100\n");
    // Only the file name part, hall.level, is compared. Screen sets 0 and 2 both end in it, so the
    // later one, 2, is chosen.
    EXPECT_EQ(start.currentScreenSetID, 2);  // the last match wins
    ASSERT_EQ(start.screens.size(), 2u);     // numbering stops at the first gap
    EXPECT_EQ(start.screens[0].locID, 2);
    EXPECT_EQ(start.screens[1].locID, 1);  // without locID: the section number
    // 3 + 4 from screens 0 and 1. The 100 events of screen 3 are never read because there is no
    // screen 2.
    EXPECT_EQ(start.totalNumPoints, 7);
    EXPECT_EQ(start.startCutsceneFile, "intro.cutscene");

    // HALL.level does not match hall.level, so file names compare case-sensitively, and -1 means
    // no screen set matched.
    EXPECT_EQ(ReadLevelDefinition(1, "[General]\nStartScreenSet=HALL.level\n").currentScreenSetID,
              -1);
    EXPECT_EQ(LevelDefinitionFileName(3, false), "data\\levels\\level3.ini");
}

// Counts that do not fit, or make no sense, are read as the default; the total never wraps.
TEST(WorldDefinition, LevelScreenCountsOutOfRange) {
    // 2147483647 + 2147483647 would overflow, so the total stays at 2147483647. 4294967301 and -3
    // do not fit as counts and read as 0. A locID beyond int range reads as the default 0, while
    // -1 is kept as written.
    const struct {
        const char* screens;
        int total;
        int firstEvents;
        int firstLocation;
    } cases[] = {
        {"[Screen 0]\nnumEvents=2147483647\n[Screen 1]\nnumEvents=2147483647\n", 2147483647,
         2147483647, 0},
        {"[Screen 0]\nnumEvents=4294967301\n[Screen 1]\nnumEvents=5\n", 5, 0, 0},
        {"[Screen 0]\nnumEvents=-3\n[Screen 1]\nnumEvents=5\n", 5, 0, 0},
        {"[Screen 0]\nnumEvents=1\nlocID=-2147483649\n", 1, 1, 0},
        {"[Screen 0]\nnumEvents=1\nlocID=-1\n", 1, 1, -1},
    };
    for (const auto& c : cases) {
        const TLevelStart start = ReadLevelDefinition(0, c.screens);
        EXPECT_EQ(start.totalNumPoints, c.total) << c.screens;
        ASSERT_FALSE(start.screens.empty()) << c.screens;
        EXPECT_EQ(start.screens[0].numEvents, c.firstEvents) << c.screens;
        EXPECT_EQ(start.screens[0].locID, c.firstLocation) << c.screens;
    }
}
