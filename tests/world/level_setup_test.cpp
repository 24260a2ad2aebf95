/*
 * Checks level setup. ResetWorld compiles each item's script and may run it through the world
 * hooks, and GenerateLevel stops on a start screen set that the world definition does not list.
 * The fixture copies the global world hooks before each test and puts them back after it, because
 * the tests replace compileScript, executeScript and addScreen with lambdas that record every
 * call.
 */
#include "world/level_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/archive/data_names.h"
#include "tests/world/level_fixture.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/world_definition.h"
#include "world/world_hooks.h"

namespace {

class LevelSetup : public ::testing::Test {
  protected:
    void SetUp() override { saved = WorldHooks(); }
    void TearDown() override { WorldHooks() = saved; }
    TWorldHooks saved;
};

}  // namespace

TEST_F(LevelSetup, ResetCompilesThenRunsEachBodyBeforeItsNamesResolve) {
    // The global level takes the sample. Its default move names no existing move, and it is given
    // two moves, current move 1 and X 9, so the reset has state to undo.
    level = std::move(*MakeSampleLevel());
    level.item[0].defaultMove.key = "no such move";
    level.item[0].move.resize(2);
    level.item[0].currentMove = 1;
    level.item[0].X = 9;
    std::vector<std::string> calls;
    WorldHooks().compileScript = [&](const std::string& source, std::string& code,
                                     std::string& error) {
        // ScriptCurrentItem tells which item is being compiled when the hook is called.
        calls.push_back("compile " + std::to_string(ScriptCurrentItem));
        // Handing back the source as the code is what makes the display's script equal the source
        // text.
        code = source;
        error.clear();
        return true;
    };
    WorldHooks().executeScript = [&](const std::string&) {
        // The running item's own key word is not resolved yet.
        calls.push_back("run " + std::to_string(ScriptCurrentItem) + " id " +
                        std::to_string(level.item[ScriptCurrentItem].key.id));
    };
    // With an empty source, item 1 gets neither a compile nor a run, and its display script stays
    // empty.
    level.item[1].source.size = 0;
    ResetWorld(true);
    // The run sees key id -1, and afterwards the id is 0, so names are resolved only after each
    // body has run.
    EXPECT_EQ(calls, (std::vector<std::string>{"compile 0", "run 0 id -1"}));
    EXPECT_EQ(levelDisplay.item[0].script, "begin end.");
    EXPECT_TRUE(levelDisplay.item[1].script.empty());
    EXPECT_EQ(level.item[0].key.id, 0);
    EXPECT_EQ(level.item[0].currentMove, 0);  // an unknown default move starts move 0
    EXPECT_EQ(level.item[0].X, level.item[0].XStart);
    EXPECT_TRUE(level.item[0].MustPlayStartPathEvent);
    EXPECT_TRUE(MustPlayOnScreenEnterEvent);

    calls.clear();
    // With false the scripts are compiled again but not run.
    ResetWorld(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"compile 0"}));
}

TEST_F(LevelSetup, GenerateLevelStopsOnAnUnknownStartScreenSet) {
    const auto dir = std::filesystem::temp_directory_path() / "world_generate";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data" / "levels");
    lumora::SetApplicationFolder(dir);
    // The start screen set, data\gone.level, is not the one file that the world definition below
    // lists.
    std::ofstream(dir / "data" / "levels" / "level2.ini")
        << "[General]\nStartScreenSet=data\\gone.level\n[Screen 0]\nnumEvents=5\nscreenSet=hall\n";
    LoadWorldDefinitionFromText(
        "[Definition]\nnumberOfScreenSets=1\n[ScreenSet 0]\nfile=data\\hall.level\n");
    std::vector<int> added;
    WorldHooks().addScreen = [&](int levelID, int, const std::string&, int events) {
        added.push_back(levelID * 100 + events);
    };
    tutorialPlaying = false;
    EXPECT_FALSE(GenerateLevel(2));
    EXPECT_EQ(currScreenSetID, -1);
    EXPECT_EQ(currLevelID, 2);
    // 205 is level 2 times 100 plus the 5 events of [Screen 0], so the screen was added before the
    // unknown start screen set stopped GenerateLevel.
    EXPECT_EQ(added, std::vector<int>{205});
}
