/*
 * Tests the game settings globals. ReadGameOptions fills them from the [Setup] section, using
 * defaults for missing, malformed or unfitting values. WriteGameOptions writes them back in a
 * fixed key order, taking live values from the settings hooks. GetStorageFolder, led by
 * properties.ini in the application folder, picks where SaveGameOptions and LoadGameOptions keep
 * GameSettings.ini.
 */
#include "base/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "base/ini.h"
#include "base/log.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The log lines the excerpt keeps: the first ones and the most recent ones.
std::string RecentLog() {
    // Log is the shared logger, so the tests can look for rejected values in the lines it keeps.
    const TLogger::Excerpt excerpt = Log.GetExcerpt();
    std::string text;
    for (const std::string& line : excerpt.TopLine) text += line;
    for (const std::string& line : excerpt.BottomLine) text += line;
    return text;
}

class Settings : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset and the empty hooks give each test the same starting globals. The application
        // folder is named after the test and wiped, so files from other tests or runs cannot leak
        // in.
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
    // An empty document yields the defaults.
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
    // A 1920 x 1081 primary screen; the centring uses half of each side in whole numbers, 960 and
    // 540.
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
    // The separator may be either case and spaces are trimmed; 1280X1024 is not kept and falls
    // back to 1024 x 768.
    for (Case c : {Case{"800x600", 800, 600}, Case{" 640X480 ", 640, 480},
                   Case{"1280X1024", 1024, 768}, Case{"320X240", 320, 240}}) {
        TIniFile ini = TIniFile::FromText(std::string("[Setup]\nResolution=") + c.resolution +
                                          "\nRenderingDriver= opengl \nMusicVolume=0\n"
                                          "Gamma=abc\nFullscreen=yes\nHardwareCursor=2\n");
        ReadGameOptions(ini);
        EXPECT_EQ(SW, c.width) << c.resolution;
        EXPECT_EQ(SH, c.height) << c.resolution;
        // The window is centred on the screen, for example 960 - 800 / 2 = 560 for the first case.
        EXPECT_EQ(m_WindowXPosRestore, 960 - c.width / 2) << c.resolution;
        EXPECT_EQ(GameDriver, "OPENGL");
        // Volumes are stored as percentages, so 0 reads as 0.0.
        EXPECT_FLOAT_EQ(MusicVolume, 0.0f);
        EXPECT_FLOAT_EQ(_Gamma, 1.0f);              // malformed: default
        EXPECT_TRUE(GameFullScreen);                // malformed: default
        EXPECT_TRUE(useHardwareAcceleratedCursor);  // any non-zero integer is true
    }
    // This is left from the last case, 320 x 240: 1081 / 2 = 540, minus 240 / 2 = 120.
    EXPECT_EQ(m_WindowYPosRestore, 540 - 120);
    // An unknown driver falls back to DIRECT3D, while a known one is trimmed and upper-cased.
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
    // The empty name from the hook is written, not the "Old" held in GameStartProfile.
    hooks.CurrentProfileName = [] { return std::string(); };
    SetSettingsHooks(hooks);
    GameFullScreen = false;
    GameDriver = "DIRECT3D7";
    GameForce16BitMode = true;
    GameStartProfile = "Old";
    TIniFile ini;
    WriteGameOptions(ini);
    // Volumes become whole percentages (0.27 gives 27) and the window position comes from the
    // hook. Force16BitMode is set, yet it is not among the written keys.
    EXPECT_EQ(ini.ToText(),
              "[Setup]\r\nFullscreen=0\r\nRenderingDriver=DIRECT3D7\r\nResolution=1024X768\r\n"
              "WindowX=33\r\nWindowY=44\r\nGamma=1\r\nSoundDriver=\r\nStartProfile=\r\n"
              "MusicVolume=0\r\nSampleVolume=27\r\nStreamVolume=100\r\nAspectRatio=1\r\n"
              "HardwareCursor=0\r\n");
}

TEST_F(Settings, FileRoundTripThroughTheStorageFolder) {
    std::ofstream(app / "properties.ini")
        << "[Settings]\nStorageFolder=saves\nSupportEmail=help@x\n";
    // A relative StorageFolder resolves below the application folder, gains a trailing slash and
    // is created; ContentKey is "7" when the file names none.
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
    // Loading reads back the GameSettings.ini that the save wrote into the storage folder.
    LoadGameOptions();
    EXPECT_EQ(SW, 800);
    EXPECT_FLOAT_EQ(MusicVolume, 0.35f);
}

TEST_F(Settings, StorageFolderForms) {
    // Without properties.ini: the per-user folder with its profile folder.
    fs::path data = fs::temp_directory_path() / "settings_xdg";
    // XDG_DATA_HOME decides the per-user folder that is used when properties.ini is absent.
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
    // An absolute StorageFolder is used as given, plus a slash.
    EXPECT_EQ(ContentKey, "3");
    EXPECT_TRUE(fs::is_directory(absolute));
}

TEST_F(Settings, StorageFolderValuesResolveBelowTheApplicationFolderUnlessAbsolute) {
    fs::path data = fs::temp_directory_path() / "settings_xdg";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string user = data.string() + "/Orvane/Lumora/";
    const std::string application = app.string() + "/";
    const fs::path absolute = fs::temp_directory_path() / "settings_absolute";
    const struct {
        std::string value;
        std::string folder;
    } cases[] = {
        {"", application},
        {"\\", application},
        {"/", "/"},
        {"saves", application + "saves/"},
        {"\\saves\\", application + "saves/"},
        {"saves\\player one", application + "saves/player one/"},
        {absolute.string(), absolute.string() + "/"},
        {"local", user},
        // Cut short by the file system, this would name the file "victim.txt" itself.
        {std::string("victim.txt\0x", 12), user},
        {std::string("sa\x01") + "ves", user},
    };
    // Backslashes become slashes and outer separators are dropped. An empty or lone-backslash
    // value means the application folder. "local", or a value holding a NUL or a control byte,
    // means the per-user folder.
    for (const auto& c : cases) {
        std::ofstream(app / "properties.ini") << "[Settings]\nStorageFolder=" << c.value << "\n";
        // Clearing the folder on each pass keeps a value from the previous case from passing.
        StorageFolder.clear();
        GetStorageFolder(app.string());
        EXPECT_EQ(StorageFolder, c.folder) << testing::PrintToString(c.value);
    }
    std::ofstream(app / "victim.txt") << "keep";
    // The NUL is written into the file itself, so the value read holds the byte after it.
    std::ofstream(app / "properties.ini")
        << "[Settings]\nStorageFolder=victim.txt" << '\0' << "x\n";
    GetStorageFolder(app.string());
    SaveGameOptions();
    // Saving with that value must leave the file of that name untouched and write to the per-user
    // folder instead.
    EXPECT_EQ(ReadAll(app / "victim.txt"), "keep");
    EXPECT_TRUE(fs::exists(user + "GameSettings.ini"));
}

TEST_F(Settings, ValuesThatDoNotParseOrFitFallBackAndAreLogged) {
    const struct {
        const char* line;
        float* value;
        float expected;
    } reals[] = {
        {"SampleVolume=99999999999", &SampleVolume, 0.5f},
        {"SampleVolume=150", &SampleVolume, 1.0f},
        {"MusicVolume=-5", &MusicVolume, 0.0f},
        {"StreamVolume=loud", &StreamVolume, 1.0f},
        {"Gamma=nan", &_Gamma, 1.0f},
        {"Gamma=inf", &_Gamma, 1.0f},
        {"Gamma=-1e300", &_Gamma, 0.0f},
        {"Gamma=7.5", &_Gamma, 2.0f},
    };
    // Numbers out of range are clamped: 150 to 1.0, -5 to 0, 7.5 to 2.0, -1e300 to 0. Values that
    // do not parse, are not finite, or are too large to read, such as 99999999999, fall back to
    // the default. Each case must appear in the log with its line.
    for (const auto& c : reals) {
        ResetSettings();
        ReadGameOptions(TIniFile::FromText(std::string("[Setup]\n") + c.line + "\n"));
        EXPECT_FLOAT_EQ(*c.value, c.expected) << c.line;
        EXPECT_NE(RecentLog().find(c.line), std::string::npos) << c.line;
    }
    const struct {
        const char* line;
        int* value;
        int expected;
    } integers[] = {
        {"WindowY=-2147483649", &m_WindowYPosRestore, 0},  // centred on a 1024 x 768 screen
        {"WindowX=2147483648", &m_WindowXPosRestore, 0},
        {"WindowX=-20", &m_WindowXPosRestore, -20},  // a screen to the left of the primary one
    };
    // Integers outside the 32-bit range give the default, a centred 0, while negative ones within
    // range are kept.
    for (const auto& c : integers) {
        ResetSettings();
        ReadGameOptions(TIniFile::FromText(std::string("[Setup]\n") + c.line + "\n"));
        EXPECT_EQ(*c.value, c.expected) << c.line;
    }
    ResetSettings();
    ReadGameOptions(TIniFile::FromText("[Setup]\nFullscreen=4294967296\n"));
    EXPECT_TRUE(GameFullScreen) << "does not fit: the default";
}

TEST_F(Settings, ASaveKeepsWhatTheGameDoesNotOwn) {
    // The storage folder is set directly, without properties.ini.
    StorageFolder = app.string() + "/";
    std::ofstream(app / "GameSettings.ini")
        << "; written by hand\r\n[Setup]\r\nForce16BitMode=1\r\nMusicVolume=20\r\n"
           "Future=kept\r\n[Mod]\r\nshaders=off\r\n";
    // Force16BitMode is read from the hand-written file even though WriteGameOptions does not
    // write it.
    LoadGameOptions();
    EXPECT_TRUE(GameForce16BitMode);
    MusicVolume = 0.75f;
    SaveGameOptions();
    const TIniFile saved(app.string() + "/GameSettings.ini");
    for (const auto& [section, key, value] : std::initializer_list<std::array<const char*, 3>>{
             {"Setup", "Force16BitMode", "1"},
             {"Setup", "Future", "kept"},
             {"Mod", "shaders", "off"},
             {"Setup", "MusicVolume", "75"},
             {"Setup", "RenderingDriver", "DIRECT3D"}}) {
        // Keys outside the game's table and whole other sections survive a save, the changed
        // volume is saved as 75, and owned keys missing from the file are added.
        EXPECT_EQ(saved.ReadString(section, key, "?"), value) << section << " " << key;
    }
    // The hand-written comment stays at the top of the saved file.
    EXPECT_TRUE(ReadAll(app / "GameSettings.ini").starts_with("; written by hand\r\n"));
}

}  // namespace
