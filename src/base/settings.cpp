/*
 * Holds the settings as globals, fills them from properties.ini and GameSettings.ini, and writes
 * the latter back. GetStorageFolder must run first, since LoadGameOptions and SaveGameOptions
 * build their path from StorageFolder. LoadGameOptions keeps the parsed file in g_ReadSettings and
 * pushes volumes and stretch mode out through the hooks. SaveGameOptions copies that file, lets
 * WriteGameOptions pull current values back through the hooks and overwrite the keys it owns, then
 * saves the copy. Unreadable or out-of-range values become defaults or bounds and are logged by
 * the Read* helpers.
 */
#include "base/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "base/ini.h"
#include "base/log.h"
#include "base/rounding.h"
#include "base/text.h"

namespace fs = std::filesystem;

std::string StorageFolder;
std::string SupportEmail;
std::string _GameForumURL;
std::string _StrategyGuideURL;
std::string ContentKey;

bool GameFullScreen;
std::string GameDriver;
int SW, SH;
int m_WindowXPosRestore, m_WindowYPosRestore;
float _Gamma;
bool GameForce16BitMode;
std::string GameSoundDriver;
std::string GameStartProfile;
float MusicVolume, SampleVolume, StreamVolume;
bool _currentShowBands;
bool useHardwareAcceleratedCursor;
bool LimitFrameRate = true;
int LevelCacheMegabytes = 512;

namespace {

constexpr const char* PROPERTIES = "Settings";
constexpr const char* SETUP = "Setup";
constexpr const char* SETTINGS_FILE = "GameSettings.ini";
constexpr const char* DEFAULT_FORUM_URL = "https://forum.orvane.example/lumora";
constexpr const char* DEFAULT_GUIDE_URL = "https://www.orvane.example/";
constexpr const char* DEFAULT_CONTENT_KEY = "7";

constexpr int MAX_PERCENT = 100;
constexpr double MAX_GAMMA = 2.0;  // the options menu's brightness slider runs from 0 to 2

TSettingsHooks g_Hooks;
// GameSettings.ini as it was read: a save keeps what the game does not own (keys it only reads,
// such as Force16BitMode, other sections, comments) and replaces what it does.
TIniFile g_ReadSettings;

// Runs ResetSettings during static initialisation so the globals hold their defaults before any
// file is read; it is defined after every global it assigns, and within one file those are
// initialised first.
const bool g_Initialised = [] {
    ResetSettings();
    return true;
}();

std::string ToNativeSeparators(std::string text) {
    for (char& c : text) {
        // Backslashes become forward slashes, so a folder written with either separator resolves
        // the same way.
        if (c == '\\') c = '/';
    }
    return text;
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

void MakeFolder(const std::string& folder) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
}

// Centres a window of SW x SH on the primary screen (integer part of the halves' difference).
void CentredWindowPosition(int& x, int& y) {
    int width = 1024;
    int height = 768;
    // Without the hook a 1024x768 screen is assumed.
    if (g_Hooks.PrimaryScreenSize) g_Hooks.PrimaryScreenSize(width, height);
    // On 1920x1080 with a 1024x768 window this gives 448,156; truncation toward zero turns a half
    // such as 1023/2 - 1024/2 = -0.5 into 0.
    x = static_cast<int>(lumora::Trunc(width / 2.0 - SW / 2.0));
    y = static_cast<int>(lumora::Trunc(height / 2.0 - SH / 2.0));
}

int Percent(float volume) {
    // 0.6f times 100 is slightly above 60 in double and rounds to 60, so the percentage written
    // matches the one read.
    return static_cast<int>(lumora::Round(volume * 100.0));
}

void LogSettingFallBack(std::string_view key, const std::string& value, const std::string& used,
                        const char* why) {
    Log.LogWarning(std::string(SETTINGS_FILE) + " [" + SETUP + "] " + std::string(key) + "=" +
                       value + " " + why + ", " + used + " used",
                   "LoadGameOptions");
}

// An integer setting: absent gives the default silently; what does not parse as a 32-bit integer
// gives the default, and what lies outside low..high the nearest bound, both logged.
int ReadWhole(const TIniFile& ini, std::string_view key, int defaultValue, int low = INT_MIN,
              int high = INT_MAX) {
    if (!ini.ValueExists(SETUP, key)) return defaultValue;
    const std::string text = ini.ReadString(SETUP, key, "");
    const std::optional<long long> value = lumora::ParseInteger(text);
    // Values beyond the 32-bit range, e.g. "99999999999", are treated as unreadable and take the
    // default rather than a bound.
    if (!value || *value < INT_MIN || *value > INT_MAX) {
        LogSettingFallBack(key, text, std::to_string(defaultValue), "is not an integer");
        return defaultValue;
    }
    // Clamping in long long before the cast keeps the comparison with the parsed value exact; e.g.
    // MusicVolume=150 becomes 100 and is logged as out of range.
    const int clamped = static_cast<int>(std::clamp<long long>(*value, low, high));
    if (clamped != *value)
        LogSettingFallBack(key, text, std::to_string(clamped), "is out of range");
    return clamped;
}

bool ReadFlag(const TIniFile& ini, std::string_view key, bool defaultValue) {
    // Any non-zero integer, not only 1, reads as true; "yes" is not an integer and gives the
    // default.
    return ReadWhole(ini, key, defaultValue ? 1 : 0) != 0;
}

float ReadPercent(const TIniFile& ini, std::string_view key, int defaultPercent) {
    // The stored percentage becomes a fraction, so 60 reads as 0.6 and 150 is first clamped to
    // 100, giving 1.0.
    return static_cast<float>(ReadWhole(ini, key, defaultPercent, 0, MAX_PERCENT)) / 100.0f;
}

double ReadGamma(const TIniFile& ini, std::string_view key, double defaultValue) {
    if (!ini.ValueExists(SETUP, key)) return defaultValue;
    const std::string text = ini.ReadString(SETUP, key, "");
    const std::optional<double> value = lumora::ParseFloat(text);
    // std::from_chars accepts "nan" and "inf", so finiteness is checked separately and they take
    // the default.
    if (!value || !std::isfinite(*value)) {
        LogSettingFallBack(key, text, lumora::FormatFloat(defaultValue), "is not a number");
        return defaultValue;
    }
    // E.g. Gamma=3.5 becomes 2.0 and a negative value 0.0, each logged.
    const double clamped = std::clamp(*value, 0.0, MAX_GAMMA);
    if (clamped != *value) {
        LogSettingFallBack(key, text, lumora::FormatFloat(clamped), "is out of range");
    }
    return clamped;
}

// A storage folder setting that the file system would cut short or misread (a NUL byte ends
// the path early, so the settings could be written over another file) is not used.
bool UsableFolderText(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 128 and above pass, so non-ASCII folder names in UTF-8 stay usable.
        return byte < 32 || byte == 127;
    });
}

}  // namespace

std::string ResolveStorageFolder(const std::string& vApplicationDirectory, std::string configured) {
    const std::string application = WithSlash(vApplicationDirectory);
    if (!UsableFolderText(configured)) {
        Log.LogError("StorageFolder in properties.ini holds control characters, ignored",
                     "GetStorageFolder");
        configured = "local";
    }
    std::string folder = ToNativeSeparators(configured);
    // The slash is appended before comparing so that "local", "local/" and "local\" all select the
    // per-user folder, or a local/ folder below the application when no per-user folder can be
    // determined.
    if (WithSlash(folder) == "local/") {
        std::string user = UserDataFolder();
        return user.empty() ? application + "local/" : user;
    }
    // The absolute test looks at the value as written, so a leading backslash is not absolute and,
    // with the leading slashes stripped below, lands under the application folder: "\" gives the
    // application folder itself and "\data\saves" gives <application>data/saves/.
    if (configured.starts_with('/')) return WithSlash(folder);
    folder.erase(0, folder.find_first_not_of('/'));
    return folder.empty() ? application : application + WithSlash(folder);
}

void SetSettingsHooks(TSettingsHooks vHooks) {
    g_Hooks = std::move(vHooks);
}

void ResetSettings() {
    StorageFolder.clear();
    SupportEmail.clear();
    _GameForumURL.clear();
    _StrategyGuideURL.clear();
    ContentKey = DEFAULT_CONTENT_KEY;
    GameFullScreen = true;
    GameDriver = "DIRECT3D";
    SW = 1024;
    SH = 768;
    m_WindowXPosRestore = m_WindowYPosRestore = 0;
    _Gamma = 1.0f;
    GameForce16BitMode = false;
    GameSoundDriver.clear();
    GameStartProfile.clear();
    MusicVolume = 0.6f;
    SampleVolume = 0.5f;
    StreamVolume = 1.0f;
    _currentShowBands = true;
    useHardwareAcceleratedCursor = false;
    LevelCacheMegabytes = 512;
    // Dropping the file read last means a save after a reset carries no unowned keys from it.
    g_ReadSettings = TIniFile();
    LimitFrameRate = true;
}

std::string UserDataFolder() {
    std::string base;
    // Only absolute paths count; a relative XDG_DATA_HOME or HOME is skipped, and with neither the
    // result is empty.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    std::string folder = WithSlash(base) + "Orvane/";
    MakeFolder(folder);
    folder += "Lumora/";
    MakeFolder(folder);
    return folder;
}

void GetStorageFolder(const std::string& vApplicationDirectory) {
    std::string application = WithSlash(vApplicationDirectory);
    std::error_code error;
    std::string configured = "local";
    // Without properties.ini the storage is "local", and the web addresses, support address and
    // ContentKey keep their current values, which after ResetSettings are empty, empty and the
    // default key.
    if (fs::exists(application + "properties.ini", error)) {
        TIniFile properties(application + "properties.ini");
        configured = properties.ReadString(PROPERTIES, "StorageFolder", "local");
        SupportEmail = properties.ReadString(PROPERTIES, "SupportEmail", "");
        _GameForumURL = properties.ReadString(PROPERTIES, "GameForumURL", DEFAULT_FORUM_URL);
        _StrategyGuideURL =
            properties.ReadString(PROPERTIES, "StrategyGuideURL", DEFAULT_GUIDE_URL);
        std::string key = properties.ReadString(PROPERTIES, "ContentKey", DEFAULT_CONTENT_KEY);
        // An empty key in the file still falls back to the default.
        ContentKey = key.empty() ? DEFAULT_CONTENT_KEY : key;
    }
    StorageFolder = ResolveStorageFolder(application, configured);
    // Only the per-user storage folder gets a profile subfolder; calling UserDataFolder again also
    // recreates that folder if it is gone.
    if (StorageFolder == UserDataFolder()) MakeFolder(StorageFolder + "profile");
    Log.LogStatus("Using storage folder:" + StorageFolder, "GetStorageFolder");
    MakeFolder(StorageFolder);
}

void ReadGameOptions(const TIniFile& ini) {
    GameFullScreen = ReadFlag(ini, "Fullscreen", true);
    GameDriver =
        lumora::UpperCase1252(lumora::Trim(ini.ReadString(SETUP, "RenderingDriver", "DIRECT3D")));
    std::string resolution =
        lumora::UpperCase1252(lumora::Trim(ini.ReadString(SETUP, "Resolution", "1024X768")));
    // The text is compared after trimming and upper-casing, so " 800x600 " matches; any other
    // value, including sizes not listed, gives 1024x768.
    if (resolution == "800X600") {
        SW = 800, SH = 600;
    } else if (resolution == "640X480") {
        SW = 640, SH = 480;
    } else if (resolution == "320X240") {
        SW = 320, SH = 240;
    } else {
        SW = 1024, SH = 768;
    }
    int centredX = 0;
    int centredY = 0;
    // The resolution must be set first because the centred default depends on SW and SH.
    CentredWindowPosition(centredX, centredY);
    m_WindowXPosRestore = ReadWhole(ini, "WindowX", centredX);
    m_WindowYPosRestore = ReadWhole(ini, "WindowY", centredY);
    _Gamma = static_cast<float>(ReadGamma(ini, "Gamma", 1.0));
    GameForce16BitMode = ReadFlag(ini, "Force16BitMode", false);
    GameSoundDriver = ini.ReadString(SETUP, "SoundDriver", "autodetect");
    GameStartProfile = ini.ReadString(SETUP, "StartProfile", "");
    MusicVolume = ReadPercent(ini, "MusicVolume", 60);
    SampleVolume = ReadPercent(ini, "SampleVolume", 50);
    StreamVolume = ReadPercent(ini, "StreamVolume", 100);
    _currentShowBands = ReadFlag(ini, "AspectRatio", true);
    useHardwareAcceleratedCursor = ReadFlag(ini, "HardwareCursor", false);
    LimitFrameRate = ReadFlag(ini, "LimitFrameRate", true);
    // Cache sizes outside 16..65536 megabytes are clamped to the nearest bound and logged.
    LevelCacheMegabytes = ReadWhole(ini, "LevelCacheMegabytes", 512, 16, 65536);
}

void LoadGameOptions() {
    // The parsed file is kept so SaveGameOptions can start from it.
    g_ReadSettings = TIniFile(StorageFolder + SETTINGS_FILE);
    ReadGameOptions(g_ReadSettings);
    if (g_Hooks.ApplyVolumes) g_Hooks.ApplyVolumes(MusicVolume, SampleVolume, StreamVolume);
    if (g_Hooks.ApplyStretchMode) g_Hooks.ApplyStretchMode(_currentShowBands);
}

void WriteGameOptions(TIniFile& ini) {
    // The live values are pulled back from the running program before writing, overwriting the
    // globals, so changes made in the game after loading are saved.
    if (g_Hooks.WindowPosition) g_Hooks.WindowPosition(m_WindowXPosRestore, m_WindowYPosRestore);
    if (g_Hooks.CurrentVolumes) g_Hooks.CurrentVolumes(MusicVolume, SampleVolume, StreamVolume);
    if (g_Hooks.CurrentGamma) _Gamma = g_Hooks.CurrentGamma();
    if (g_Hooks.CurrentStretchMode) _currentShowBands = g_Hooks.CurrentStretchMode();
    if (g_Hooks.CurrentProfileName) GameStartProfile = g_Hooks.CurrentProfileName();
    // Force16BitMode, LimitFrameRate and LevelCacheMegabytes are not written here; they stay in
    // the copy exactly as read.
    ini.WriteBool(SETUP, "Fullscreen", GameFullScreen);
    ini.WriteString(SETUP, "RenderingDriver", GameDriver);
    ini.WriteString(SETUP, "Resolution", std::to_string(SW) + "X" + std::to_string(SH));
    ini.WriteInteger(SETUP, "WindowX", m_WindowXPosRestore);
    ini.WriteInteger(SETUP, "WindowY", m_WindowYPosRestore);
    ini.WriteFloat(SETUP, "Gamma", _Gamma);
    ini.WriteString(SETUP, "SoundDriver", GameSoundDriver);
    ini.WriteString(SETUP, "StartProfile", GameStartProfile);
    ini.WriteInteger(SETUP, "MusicVolume", Percent(MusicVolume));
    ini.WriteInteger(SETUP, "SampleVolume", Percent(SampleVolume));
    ini.WriteInteger(SETUP, "StreamVolume", Percent(StreamVolume));
    ini.WriteBool(SETUP, "AspectRatio", _currentShowBands);
    ini.WriteBool(SETUP, "HardwareCursor", useHardwareAcceleratedCursor);
}

void SaveGameOptions() {
    Log.LogStatus("Saving game options", "SaveGameOptions");
    try {
        // A copy, so g_ReadSettings stays as read and a second save starts from the same file.
        TIniFile ini = g_ReadSettings;
        WriteGameOptions(ini);
        // A failed write is logged by the INI writer; shut-down goes on.
        ini.SaveAs(StorageFolder + SETTINGS_FILE);
    } catch (const std::exception& error) {
        // Exceptions from writing the values or saving the file are logged with errno and not
        // rethrown.
        Log.LogError(std::string(error.what()) + ",error code:" + std::to_string(errno),
                     "SaveGameOptions");
    }
}

std::string NormaliseDriver(const std::string& driver) {
    std::string upper = lumora::UpperCase1252(lumora::Trim(driver));
    // E.g. " opengl " gives "OPENGL"; any other word, or an empty one, gives "DIRECT3D".
    if (upper == "SOFTWARE" || upper == "OPENGL" || upper == "DIRECT3D7" || upper == "DIRECT3D") {
        return upper;
    }
    return "DIRECT3D";
}
