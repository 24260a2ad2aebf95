#pragma once
// The two settings files and the storage folder. properties.ini, beside the program, says where
// per-user data lives and carries the web addresses and the archive's content key; it is only
// read. GameSettings.ini, in the storage folder, holds the display and sound preferences: read
// once at start-up, written once at a normal exit. The values live in the globals below; the
// parts that apply them (sound, renderer, window, profiles) are reached through hooks, so this
// file depends on nothing above the base layer.

#include <functional>
#include <string>

class TIniFile;

// properties.ini, section "Settings".
extern std::string StorageFolder;  // absolute, always ending in "/"
extern std::string SupportEmail;
extern std::string _GameForumURL;
extern std::string _StrategyGuideURL;
extern std::string ContentKey;  // the data archive's key

// GameSettings.ini, section "Setup".
extern bool GameFullScreen;
extern std::string GameDriver;
extern int SW, SH;
extern int m_WindowXPosRestore, m_WindowYPosRestore;
extern float _Gamma;
extern bool GameForce16BitMode;
extern std::string GameSoundDriver;
extern std::string GameStartProfile;
extern float MusicVolume, SampleVolume, StreamVolume;
extern bool _currentShowBands;
extern bool useHardwareAcceleratedCursor;
// Frames wait for the display's refresh ("LimitFrameRate", on by default; only read, kept in the
// file as the player wrote it); off, the loop runs
// as fast as it can, which only benchmarks and measurements want.
extern bool LimitFrameRate;
// Decoded screen-set pictures the level cache may hold, in megabytes.
extern int LevelCacheMegabytes;

// What the settings read from and write to the running program. Unset hooks are skipped.
struct TSettingsHooks {
    std::function<void(float music, float sample, float stream)> ApplyVolumes;
    std::function<void(float& music, float& sample, float& stream)> CurrentVolumes;
    std::function<void(bool bands)> ApplyStretchMode;
    std::function<bool()> CurrentStretchMode;
    std::function<float()> CurrentGamma;
    std::function<bool(int& x, int& y)> WindowPosition;
    std::function<bool(int& width, int& height)> PrimaryScreenSize;
    // "" when there is no current profile or the tutorial is being played.
    std::function<std::string()> CurrentProfileName;
};
void SetSettingsHooks(TSettingsHooks vHooks);

// Every setting back to its default (tests, and the state before the files are read).
void ResetSettings();

// Reads properties.ini from `vApplicationDirectory`, resolves and creates the storage folder
// and logs it. "local" is $XDG_DATA_HOME/Orvane/Lumora/ with its "profile" folder; a value
// starting with "/" is used as it is; any other value lies below the application folder (an
// empty one, or "\", is the application folder). A value with control characters is ignored.
void GetStorageFolder(const std::string& vApplicationDirectory);
// The storage folder that the properties.ini value `vConfigured` names, as GetStorageFolder
// takes it, ending in "/". Creates nothing but the per-user folder for "local".
std::string ResolveStorageFolder(const std::string& vApplicationDirectory, std::string vConfigured);
// The per-user folder Orvane/Lumora/ (created), or "" when it cannot be determined.
std::string UserDataFolder();

// Reads GameSettings.ini from StorageFolder and applies it. A value that does not parse takes
// its default and one outside its range (volumes 0..100, gamma 0..2) the nearest bound; both
// are logged.
void LoadGameOptions();
void ReadGameOptions(const TIniFile& ini);
// Writes GameSettings.ini into StorageFolder: the file as it was read, with the keys the game
// owns replaced by their current values. Failures are logged.
void SaveGameOptions();
void WriteGameOptions(TIniFile& ini);

// The driver word as the start-up keeps it: one of "SOFTWARE", "OPENGL", "DIRECT3D7",
// "DIRECT3D"; anything else becomes "DIRECT3D".
std::string NormaliseDriver(const std::string& driver);
