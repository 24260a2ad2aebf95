/*
 * Shared setup for the profile tests. Each test gets its own temporary application folder named
 * after the process id and the test's name, holding a storage folder, a world definition with one
 * screen set named HALL, that screen set written from the sample level, and level files 0 and 9.
 * ProfileFolderTest saves the world hooks, installs ApplyLevelStartToProfile, and clears the
 * profile engine singleton before and after each test, so no profile, list or manifest carries
 * from one test to the next. The free helpers read and write whole files, overwrite a 32-bit value
 * in place and search the log excerpt. PlayAndSave creates a profile, fills it with known values
 * and saves it.
 */
#pragma once
// A storage folder and a one-screen-set world in a temporary folder, for the profile tests: the
// shipped screen set "data\levels\hall.level", level files 0 (with hidden objects) and 9 (where
// a new game starts), and helpers to read and patch the profile's files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/settings.h"
#include "platform/archive/data_names.h"
#include "tests/world/level_fixture.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/profile.h"
#include "world/profile_folder.h"
#include "world/world_definition.h"
#include "world/world_hooks.h"

inline constexpr const char* HALL = "data\\levels\\hall.level";

// Clears what a test can leave in the engine: the current profile, the profile list, the last
// saved manifest and the pair flag.
inline void ResetProfileEngine() {
    TProfileEngine& engine = ProfileEngine();
    engine.currProfile.reset();
    engine.profileList.clear();
    engine.savedManifest = TSaveManifest{};
    engine.savedPairWhole = false;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // trunc makes a shorter buffer replace the whole old file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void PutI32(std::vector<uint8_t>& bytes, std::size_t offset, int32_t value) {
    // Copies the value's four bytes in host order to `offset` with no bounds check, so the caller
    // keeps offset + 4 within the vector.
    std::memcpy(bytes.data() + offset, &value, 4);
}

// True when a line of the log's excerpt (its first lines and its most recent ones) contains
// `text`.
inline bool RecentLogHas(const std::string& text) {
    const TLogger::Excerpt excerpt = Log.GetExcerpt();
    // Only the first TopLineCount entries of TopLine are searched.
    for (int i = 0; i < excerpt.TopLineCount; ++i) {
        if (excerpt.TopLine[i].find(text) != std::string::npos) return true;
    }
    for (const std::string& line : excerpt.BottomLine) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

class ProfileFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name in the folder name keep two test processes or two tests
        // from sharing a folder.
        root = fs::temp_directory_path() /
               ("lumora_profile_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "data" / "levels");
        fs::create_directories(root / "storage");
        lumora::SetApplicationFolder(root);
        // The storage folder is given as a string ending in "/".
        StorageFolder = (root / "storage").string() + "/";
        savedHooks = WorldHooks();
        // As the screen flow installs it: a level start points the profile at its screen set.
        WorldHooks().applyLevelStart = ApplyLevelStartToProfile;
        tutorialPlaying = false;
        GameStartProfile.clear();
        lastScreensetLoaded.clear();
        LoadWorldDefinitionFromText(
            "[Definition]\nnumberOfScreenSets=1\n[ScreenSet 0]\nname=HALL\nfile=" +
            std::string(HALL) + "\n");
        ASSERT_TRUE(
            WriteScreenSetFile(root / "data" / "levels" / "hall.level", *MakeSampleLevel()));
        // Level 0 lists two things to find: the single item "apple" and the group "coins", whose
        // member coin1 is a tool with 3 uses.
        WriteText("data/levels/level0.ini",
                  "[General]\nStartScreenSet=data\\levels\\hall.level\n"
                  "[ItemToFind 0]\nItemName=apple\nDisplayedName=ITEM_APPLE\n"
                  "screenSet=data\\levels\\hall.level\nscreenID=1\n"
                  "[ItemToFind 1]\nGrouped=1\nGroupName=coins\nDisplayedName=ITEM_COINS\n"
                  "screenSet=data\\levels\\hall.level\n"
                  "[SubItem 1 0]\nItemName=coin1\nIsTool=1\nNumberOfUses=3\n"
                  "[SubItem 1 1]\nItemName=coin2\n");
        // Level 9 has one screen with 2 events, which the new-game test reads back as the
        // completion tracker's total.
        WriteText("data/levels/level9.ini",
                  "[General]\nStartScreenSet=data\\levels\\hall.level\n"
                  "[Screen 0]\nnumEvents=2\nscreenSet=data\\levels\\hall.level\nlocID=0\n");
        // Cleared at the end of SetUp so every test starts with an empty engine.
        ResetProfileEngine();
    }

    void TearDown() override {
        ResetProfileEngine();
        // The hooks are restored before the folder is removed.
        WorldHooks() = savedHooks;
        std::filesystem::remove_all(root);
    }

    void WriteText(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << text;
    }

    std::filesystem::path Folder(const std::string& name) const {
        // A profile's folder is storage/profile/<name> under the test root.
        return root / "storage" / "profile" / name;
    }

    // A played profile: the hall left with a marker, points, a variable and a task, saved.
    TProfile& PlayAndSave(const std::string& name, int marker) {
        TProfileEngine& engine = ProfileEngine();
        EXPECT_TRUE(engine.CreateProfile(name, false));
        TProfile& p = *engine.currProfile;
        p.progressionID = 3;
        p.currPoints = marker;
        p.totalNumPoints = 1000000;
        p.variable[7].floatValue = 2.5f;
        p.variable[7].stringValue = "seven";
        p.AddFriendlyVariableID("door_state");
        p.tasks.push_back({TMaxString("FIND_KEY"), TMaxString("ROOT"), 1});
        // The marker goes into item 0's first variable as well as into the points, so the saved
        // screen-set copy can be matched to the progress file of the same save.
        level = std::move(*MakeSampleLevel());
        level.item[0].variable[0].floatValue = static_cast<float>(marker);
        // Keeping the copy before saving is what writes this marker into the profile folder's
        // hall.level with the save.
        KeepScreenSetCopy(p, HALL);
        EXPECT_TRUE(engine.SaveCurrentProfile());
        return p;
    }

    std::filesystem::path root;
    TWorldHooks savedHooks;
};
