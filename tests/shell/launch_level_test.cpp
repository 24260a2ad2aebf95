// The developer start (LAUNCH_LEVEL NAME): when the profile is already where the name points, its
// screen set is only reloaded; otherwise the named level starts afresh.

#include <gtest/gtest.h>

#include "shell/game/game_screen.h"
#include "shell/screens/screens.h"
#include "world/level_setup.h"
#include "world/profile.h"
#include "world/world_definition.h"

namespace {

// The fixture sets up a world of three named screen sets and a SCREEN_GAME handler that counts
// launches. TearDown removes the handler, the current profile and the world so no test sees
// another's state.
class LaunchLevel : public ::testing::Test {
  protected:
    void SetUp() override {
        WorldDefinition = {};
        WorldDefinition.numberOfScreenSets = 3;
        WorldDefinition.screenSet[0].name = "AUNTS_FARM";
        WorldDefinition.screenSet[1].name = "MEADOW";
        WorldDefinition.screenSet[2].name = "FAIRY_MARKET";
        SetScreenHandlers(SCREEN_GAME, {[this] { ++gameLaunches; }, nullptr, nullptr});
    }
    void TearDown() override {
        SetScreenHandlers(SCREEN_GAME, {});
        ProfileEngine().currProfile.reset();
        WorldDefinition = {};
    }

    // copied defaults to true because a profile whose levels were not copied is expected never to
    // count as already there.
    static void PlaceAt(TProfile& profile, int screenSet, int levelID, bool copied = true) {
        profile.currentScreenSetID = screenSet;
        profile.levelID = levelID;
        profile.m_LevelsCopied = copied;
    }

    int gameLaunches = 0;
};

TEST_F(LaunchLevel, TheProfileIsAlreadyThereByScreenSetOrByLevelNumber) {
    struct Case {
        const char* name;
        int screenSet;
        int levelID;
        bool there;
        bool copied = true;
    };
    // Names match regardless of case. Screen-set names compare the screen-set index. Names such as
    // TOWER_ZONE4 and GIANT_TREE compare the level number: GIANT_TREE matches level 6 but not 7. A
    // screen set outside 0 to 2 never matches.
    const Case cases[] = {
        {"AUNTS_FARM", 0, 9, true},
        {"aunts_farm", 0, 9, true},
        // Screen set 1 is the meadow: its id is not compared with the farm's level number 1.
        {"AUNTS_FARM", 1, 1, false},
        {"FAIRY_MARKET", 2, 3, true},
        {"TOWER_ZONE4", 0, 4, true},
        {"TOWER_ZONE4", 0, 5, false},
        // The giant tree is reached from level 6 and starts level 7.
        {"GIANT_TREE", 1, 6, true},
        {"GIANT_TREE", 1, 7, false},
        {"TOWER_ZONE1", 0, 0, false},
        {"AUNTS_FARM", 0, 9, false, false},
        {"TOWER_ZONE4", -1, 4, false},
        {"TOWER_ZONE4", 3, 4, false},
        {"NO_SUCH_PLACE", 0, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at screen set " + std::to_string(c.screenSet) +
                     ", level " + std::to_string(c.levelID));
        TProfile profile("tester");
        PlaceAt(profile, c.screenSet, c.levelID, c.copied);
        EXPECT_EQ(IsProfileAlreadyAt(profile, c.name), c.there);
    }
}

TEST_F(LaunchLevel, AProfileAlreadyThereKeepsItsScreenSetAndLevel) {
    PlaceAt(CreateCurrentProfile("Player"), 1, 6);
    // The globals start at -1, so the checks below prove the launch wrote them.
    currLevelID = -1;
    currScreenSetID = -1;

    // The profile sits at screen set 1, level 6, which matches giant_tree. It is only reloaded:
    // one launch, level and screen set kept and copied to the globals, and the start cutscene
    // marked as played.
    ASSERT_TRUE(ProcessLevelToLaunch("giant_tree"));

    EXPECT_EQ(gameLaunches, 1);
    EXPECT_EQ(CurrentProfile()->levelID, 6);
    EXPECT_EQ(CurrentProfile()->currentScreenSetID, 1);
    EXPECT_EQ(currLevelID, 6);
    EXPECT_EQ(currScreenSetID, 1);
    EXPECT_TRUE(CurrentProfile()->startCutscenePlayed);
}

TEST_F(LaunchLevel, AnUnknownNameLaunchesNothing) {
    // MEADOW names a screen set in this world yet is refused, with no launch and no profile
    // created.
    EXPECT_FALSE(ProcessLevelToLaunch("MEADOW"));
    EXPECT_EQ(gameLaunches, 0);
    EXPECT_EQ(CurrentProfile(), nullptr);
}

}  // namespace
