#include "base/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/ini.h"

namespace {

namespace fs = std::filesystem;

class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSettings();
        SetSettingsHooks({});
        app = fs::temp_directory_path() /
              (std::string("settings_") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(app);
        fs::create_directories(app);
    }
    fs::path app;
};

TEST_F(Settings, DefaultsWhenNothingIsThere) {
    ReadGameOptions(TIniFile{});
    EXPECT_TRUE(GameFullScreen);
    EXPECT_EQ(GameDriver, "DIRECT3D");
    EXPECT_EQ(SW, 1024);
    EXPECT_EQ(SH, 768);
    EXPECT_EQ(m_WindowXPosRestore, 0);  // centred on a 1024 x 768 screen
    EXPECT_FLOAT_EQ(MusicVolume, 0.6f);
    EXPECT_FLOAT_EQ(SampleVolume, 0.5f);
    EXPECT_FLOAT_EQ(StreamVolume, 1.0f);
    EXPECT_EQ(GameSoundDriver, "autodetect");
    EXPECT_TRUE(_currentShowBands);
    EXPECT_FALSE(useHardwareAcceleratedCursor);
}

TEST_F(Settings, ValuesAsReadAndMalformedOnes) {
    TSettingsHooks hooks;
    hooks.PrimaryScreenSize = [](int& width, int& height) {
        width = 1920;
        height = 1081;
        return true;
    };
    SetSettingsHooks(hooks);
    struct Case {
        const char* resolution;
        int width, height;
    };
    for (Case c : {Case{"800x600", 800, 600}, Case{" 640X480 ", 640, 480},
                   Case{"1280X1024", 1024, 768}, Case{"320X240", 320, 240}}) {
        TIniFile ini = TIniFile::FromText(std::string("[Setup]\nResolution=") + c.resolution +
                                          "\nRenderingDriver= opengl \nMusicVolume=0\n"
                                          "Gamma=abc\nFullscreen=yes\nHardwareCursor=2\n");
        ReadGameOptions(ini);
        EXPECT_EQ(SW, c.width) << c.resolution;
        EXPECT_EQ(SH, c.height) << c.resolution;
        EXPECT_EQ(m_WindowXPosRestore, 960 - c.width / 2) << c.resolution;
        EXPECT_EQ(GameDriver, "OPENGL");
        EXPECT_FLOAT_EQ(MusicVolume, 0.0f);
        EXPECT_FLOAT_EQ(_Gamma, 1.0f);              // malformed: default
        EXPECT_TRUE(GameFullScreen);                // malformed: default
        EXPECT_TRUE(useHardwareAcceleratedCursor);  // any non-zero integer is true
    }
    EXPECT_EQ(m_WindowYPosRestore, 540 - 120);
    EXPECT_EQ(NormaliseDriver("vulkan"), "DIRECT3D");
    EXPECT_EQ(NormaliseDriver(" direct3d7"), "DIRECT3D7");
}

TEST_F(Settings, WrittenInTableOrderWithLiveValues) {
    TSettingsHooks hooks;
    hooks.WindowPosition = [](int& x, int& y) {
        x = 33;
        y = 44;
        return true;
    };
    hooks.CurrentVolumes = [](float& music, float& sample, float& stream) {
        music = 0.0f;
        sample = 0.27f;
        stream = 1.0f;
    };
    hooks.CurrentProfileName = [] { return std::string(); };
    SetSettingsHooks(hooks);
    GameFullScreen = false;
    GameDriver = "DIRECT3D7";
    GameForce16BitMode = true;
    GameStartProfile = "Old";
    TIniFile ini;
    WriteGameOptions(ini);
    EXPECT_EQ(ini.ToText(),
              "[Setup]\r\nFullscreen=0\r\nRenderingDriver=DIRECT3D7\r\nResolution=1024X768\r\n"
              "WindowX=33\r\nWindowY=44\r\nGamma=1\r\nSoundDriver=\r\nStartProfile=\r\n"
              "MusicVolume=0\r\nSampleVolume=27\r\nStreamVolume=100\r\nAspectRatio=1\r\n"
              "HardwareCursor=0\r\n");
}

TEST_F(Settings, FileRoundTripThroughTheStorageFolder) {
    std::ofstream(app / "properties.ini")
        << "[Settings]\nStorageFolder=saves\nSupportEmail=help@x\n";
    GetStorageFolder(app.string());
    EXPECT_EQ(StorageFolder, (app / "saves").string() + "/");
    EXPECT_TRUE(fs::is_directory(StorageFolder));
    EXPECT_EQ(SupportEmail, "help@x");
    EXPECT_EQ(ContentKey, "7");

    SW = 800;
    SH = 600;
    MusicVolume = 0.35f;
    SaveGameOptions();
    ResetSettings();
    StorageFolder = (app / "saves").string() + "/";
    LoadGameOptions();
    EXPECT_EQ(SW, 800);
    EXPECT_FLOAT_EQ(MusicVolume, 0.35f);
}

TEST_F(Settings, StorageFolderForms) {
    // Without properties.ini: the per-user folder with its profile folder.
    fs::path data = fs::temp_directory_path() / "settings_xdg";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    GetStorageFolder(app.string());
    std::string user = data.string() + "/Orvane/Lumora/";
    EXPECT_EQ(StorageFolder, user);
    EXPECT_TRUE(fs::is_directory(user + "profile"));

    fs::path absolute = fs::temp_directory_path() / "settings_absolute";
    std::ofstream(app / "properties.ini")
        << "[Settings]\nStorageFolder=" << absolute.string() << "\nContentKey=3\n";
    GetStorageFolder(app.string());
    EXPECT_EQ(StorageFolder, absolute.string() + "/");
    EXPECT_EQ(ContentKey, "3");
    EXPECT_TRUE(fs::is_directory(absolute));
}

}  // namespace
