// Text of the shell drawn with gameFont: the loading percentage and the level migration's
// progress, on the software back end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/archive/data_names.h"
#include "platform/fonts/fonts.h"
#include "shell/app/command_line.h"
#include "shell/app/game_font.h"
#include "shell/screens/screens.h"
#include "tests/render/render_fixture.h"
#include "tests/world/level_fixture.h"
#include "world/level_codec.h"

namespace {

namespace fs = std::filesystem;

class ShellText : public SoftwareScreen {
  protected:
    void SetUp() override {
        Install(1024, 768);
        m_Folder = fs::temp_directory_path() / "lumora_shell_text";
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "data");
        lumora::SetApplicationFolder(m_Folder);
        InitTTFEngine();
        LoadGameFont();  // no data: the built-in face stands in
    }
    void TearDown() override {
        FreeGameFont();
        EndTTFEngine();
        fs::remove_all(m_Folder);
        SoftwareScreen::TearDown();
    }
    // Pixels of the rectangle brighter than `level` in every channel.
    int BrightPixels(int left, int top, int right, int bottom, int level = 200) const {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const RGB c = Pixel(x, y);
                count += c.r > level && c.g > level && c.b > level;
            }
        }
        return count;
    }
    fs::path m_Folder;
};

TEST_F(ShellText, TheLoadingPercentageIsWhiteGameFontTextCentredOnThePicture) {
    EXPECT_EQ(gameFont.FontR, 0);  // black by design, white only for the percentage
    m_SplashScreenFinishedRendering = true;
    fadingInCoef = fadingOutCoef = 0;  // no fade left over from an earlier screen change
    GameLoadingPercent = 42;
    GameLoadingAlpha = 1;
    BeginRendering();
    RenderGameLoadingFrame();
    EndRendering();
    EXPECT_GT(BrightPixels(462, 364, 562, 404), 40);
    EXPECT_EQ(BrightPixels(0, 0, 1024, 364) + BrightPixels(0, 404, 1024, 768), 0);
    // Left and right halves balance: the text is centred on x 0.5.
    const int left = BrightPixels(462, 364, 512, 404);
    const int right = BrightPixels(512, 364, 562, 404);
    EXPECT_NEAR(left, right, (left + right) / 3);
    EXPECT_EQ(gameFont.FontR, 0);
    m_SplashScreenFinishedRendering = false;
}

TEST_F(ShellText, LevelMigrationShowsTheFilesItConverted) {
    const auto previous = EncodeLevel(*MakeSampleLevel(), TLevelFileFormat::Previous);
    std::ofstream(m_Folder / "data" / "old.level", std::ios::binary)
        .write(reinterpret_cast<const char*>(previous.data()),
               static_cast<std::streamsize>(previous.size()));
    MigrateLevelsRequested = true;
    SetGameRunningFlag([](bool) {});
    launchScreen(SCREEN_GAMESTART);
    MigrateLevelsRequested = false;
    SetGameRunningFlag(nullptr);
    // "…old.level PROCESSED" from (0.02, 0.04) of the last presented frame.
    EXPECT_GT(BrightPixels(20, 30, 1024, 60), 100);
    EXPECT_EQ(BrightPixels(0, 80, 1024, 768), 0);
}

}  // namespace
