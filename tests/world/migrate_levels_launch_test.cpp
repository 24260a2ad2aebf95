// "MIGRATE_LEVELS": launching the game-start screen converts the levels under the application
// folder's "data" and ends the game instead of going on to the title.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/archive/data_names.h"
#include "shell/app/command_line.h"
#include "shell/screens/screens.h"
#include "tests/render/render_fixture.h"
#include "tests/world/level_fixture.h"
#include "world/level_codec.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Runs on the software-rendered screen fixture. Each test puts a level file in a temporary "data"
// folder and launches the game-start screen with the migrate request set or cleared.
class MigrateLevelsLaunch : public SoftwareScreen {
  protected:
    void SetUp() override {
        SoftwareScreen::SetUp();
        m_Folder = fs::temp_directory_path() / "lumora_migrate_launch";
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "data");
        lumora::SetApplicationFolder(m_Folder);
        // The callback stores the game's running flag in m_Running, so a test can see whether the
        // launch ended the game.
        SetGameRunningFlag([this](bool running) { m_Running = running; });
        SetScreenHandlers(SCREEN_GAMESTART, {});
        // Only the title's first handler is set, and it counts title launches.
        SetScreenHandlers(SCREEN_TITLE, {[this] { ++m_TitleLaunches; }, nullptr, nullptr});
        // Stands for the word on the command line; TearDown clears it again so later tests see the
        // default.
        MigrateLevelsRequested = true;
    }
    void TearDown() override {
        MigrateLevelsRequested = false;
        SetScreenHandlers(SCREEN_TITLE, {});
        SetGameRunningFlag(nullptr);
        fs::remove_all(m_Folder);
        SoftwareScreen::TearDown();
    }
    // Each launch is a fresh run of the program with the same command line.
    void LaunchAsNewRun() {
        // Set back to true before each launch, so every launch's own outcome is checked.
        m_Running = true;
        launchScreen(SCREEN_GAMESTART);
    }

    fs::path m_Folder;
    bool m_Running = true;
    int m_TitleLaunches = 0;
};

}  // namespace

TEST_F(MigrateLevelsLaunch, ConvertsOnceThenLeavesTheFileByteIdenticalAndEndsTheGame) {
    const fs::path file = m_Folder / "data" / "old.level";
    // The file starts in the Previous format; after the launch it must equal the Current encoding
    // of the same sample level.
    const auto previous = EncodeLevel(*MakeSampleLevel(), TLevelFileFormat::Previous);
    WriteBytes(file, previous);

    LaunchAsNewRun();
    EXPECT_FALSE(m_Running);
    EXPECT_EQ(m_TitleLaunches, 0);
    const auto converted = ReadBytes(file);
    EXPECT_NE(converted, previous);
    EXPECT_EQ(converted, EncodeLevel(*MakeSampleLevel(), TLevelFileFormat::Current));

    // The second run finds the file already current, leaves it byte for byte as it was, and still
    // ends the game.
    LaunchAsNewRun();
    EXPECT_FALSE(m_Running);
    EXPECT_EQ(ReadBytes(file), converted);
}

TEST_F(MigrateLevelsLaunch, WithoutTheWordTheTitleFollows) {
    // Cleared before the launch, so the game keeps running, the title is launched once and the
    // file is left in the Previous format.
    MigrateLevelsRequested = false;
    const fs::path file = m_Folder / "data" / "old.level";
    const auto previous = EncodeLevel(*MakeSampleLevel(), TLevelFileFormat::Previous);
    WriteBytes(file, previous);
    LaunchAsNewRun();
    EXPECT_TRUE(m_Running);
    EXPECT_EQ(m_TitleLaunches, 1);
    EXPECT_EQ(ReadBytes(file), previous);
}
