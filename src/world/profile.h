#pragma once
// The current player's profile: where the player is (level, screen set, location, screen), the
// completion flags the screen flow acts on, the scoring counters, the story variables that item
// scripts keep, and the records of the other parts that progress.save carries. The profile
// engine lists, creates, deletes, loads and saves profiles in the storage folder's "profile"
// folder (profile_engine.h). Main thread only, except profile creation on the loading thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "world/level_records.h"
#include "world/profile_records.h"
#include "world/progress_file.h"
#include "world/save_files.h"
#include "world/short_string.h"

struct TLevelStart;

inline constexpr int32_t SAVE_VERSION = 20090829;
inline constexpr int MAX_PROFILES = 6;
inline constexpr int PROFILE_NAME_MAXLENGTH = 32;
inline constexpr int MAX_GLOBAL_VARS = 256;
// The first level of a new game.
inline constexpr int FIRST_LEVEL = 9;

// A numbered story variable.
struct TStoryVariable {
    float floatValue = 0;
    TMaxString stringValue;
};

// The profile's own copy of a screen set the player has left, as it was left.
struct TScreenSetCopy {
    std::unique_ptr<TLevelCoreStuff> level;
    std::vector<std::string> scripts;  // compiled item scripts
    std::string loadedPath;            // the file it was read from
    std::string fileName;              // the screen set's data name
    bool written = false;              // the profile folder holds it as it is here
};

// Lens bits and their names ("LENS_ORDINARY" 0, "LENS_NORMAL" 1, "LENS_XRAY" 2, ... 128). An
// unknown name maps to 0; an unknown number leaves `name` as it is and gives false.
bool LensIDToStr(int id, std::string& name);
int LensStrToID(std::string_view name);

class TProfile {
  public:
    explicit TProfile(std::string_view vName);

    bool m_LevelsCopied = false;
    int32_t version = SAVE_VERSION;
    int32_t progressionID = 0;
    std::string name;
    bool show = true;
    bool UIExists = false;
    int32_t currLens = 1;
    int32_t levelID = 0;
    int32_t currentScreenSetID = -1;
    bool levelComplete = false;
    bool screensetComplete = false;
    bool Loaded = false;
    int32_t currLoc = 0;
    int32_t currPoints = 0;
    int32_t totalNumPoints = 0;
    int32_t hintNum = 0;
    bool hasBook = false;
    int32_t currentGameScreen = 2;
    TMaxString startCutsceneFile;
    bool startCutscenePlayed = false;
    TMaxString endCutsceneFile;
    bool endCutscenePlayed = false;
    std::array<TStoryVariable, MAX_GLOBAL_VARS> variable{};
    int32_t nbFriendlyVariables = 0;
    std::array<itemFriendlyVar, MAX_GLOBAL_VARS> friendlyVariable{};
    bool m_CurrentLocationPageFound = false;
    // The other parts' records, as a new profile holds them until those parts keep them.
    std::vector<TScreenTrackerRecord> completionScreens;
    std::vector<TTaskRecord> tasks;
    std::vector<TInventoryItemRecord> inventory;
    TItemsToFindRecords itemsToFind;
    TVignetteStatesRecord vignetteStates{DefaultVignetteStateBlock()};
    std::vector<TDialogRecord> dialogs;
    THintButtonRecord hintButton;
    bool scarfVisible = false;
    // Screen sets left during this run, by file name (upper case).
    std::map<std::string, TScreenSetCopy> screenSetCopies;

    // Named story variables: the name is upper-cased and cut to 64 characters. Get gives -1 for
    // a missing name; Add gives the existing entry or a new one, -1 when all 256 are in use.
    int GetFriendlyVariableID(std::string_view vName) const;
    int AddFriendlyVariableID(std::string_view vName);
    // No lens is a profile's to have.
    bool HasLens(std::string_view) const { return false; }

    // Back to a new game's values, keeping the name (the hidden-object lists are rebuilt by
    // InitializeItemsToFind).
    void Reset();

    // Rebuilds the hidden-object lists from the level files "data\levels\level<N>.ini",
    // N = 0, 1, ... up to the first missing one (only "tutorial.ini" while the tutorial plays).
    void InitializeItemsToFind();

    // The completion tracker's entries (level, screen, screen set as stored).
    bool ScreenExists(int level, int screen, std::string_view screenSet) const;
    void AddScreen(int level, int screen, std::string_view screenSet, int totalEvents);

    // Writes every screen set of the world definition, reset, as the profile's copy, reporting
    // the loading percentage as it goes. False (logged) when a screen set cannot be copied.
    bool CopyLevels(const std::function<void(int percent)>& progress = {});
    // Restores the files of story snapshot N ("data\snapshots\<N>\") into the profile folder
    // and starts the other parts' records afresh. False when the snapshot has no progress.save.
    bool LoadSnapshot(int N);
};

// Keeps the live screen set as the profile's copy of `file` (written to the profile folder by
// the next save).
void KeepScreenSetCopy(TProfile& profile, const std::string& file);
// Makes the profile's copy of `file` the live screen set: the one kept in memory, else the one
// in the profile folder; false when there is none.
bool RestoreScreenSetCopy(TProfile& profile, const std::string& file);

struct TProfileEngine {
    std::vector<std::string> profileList;
    std::unique_ptr<TProfile> currProfile;
    // What the current profile's folder holds since its last load or save.
    TSaveManifest savedManifest;
    bool savedPairWhole = false;

    // Rebuilds `profileList` from the sub-folders of the profile folder (non-empty ones, valid
    // names, cut to 32 characters, at most 6, in the order the file system gives).
    void GetProfilesList();
    // Creates the profile folder and a new profile that starts at the first level, then saves
    // it. False (logged) for a name that cannot be a folder or a folder that cannot be made.
    bool CreateProfile(std::string_view vName, bool copyLevels);
    // Deletes the profile's files (its saves, backups and copies) and its folder when empty.
    bool DeleteProfile(std::string_view vName);
    // Loads a profile: its current save, else its backup, else the story snapshot of its
    // progression point, else (logged, with the unreadable files set aside) a new game under
    // the same name. A missing progress.save changes nothing and gives false.
    bool LoadProfile(std::string_view vName, bool checkVersion);
    // Writes the screen-set copies changed since the last save and progress.save, tied together
    // and crash-safe. Nothing without a profile or while the tutorial plays. False (logged) on
    // failure, leaving the last good save in place.
    bool SaveCurrentProfile();
    // The start profile "StartProfile" of GameStartProfile, checked: a name that cannot be a
    // profile folder is dropped (logged); without one the first listed profile is chosen.
    void ChooseStartProfile();
    // Makes the start profile current: loaded when it exists, else created (as "Player" when
    // there is no start profile). False (logged) when neither works.
    bool UseStartProfile();
    // Called after a screen-set change; nothing to do.
    void UpdateItemInfo() {}
};

// What a profile folder holds and which save a load would take, without changing anything.
enum class TLoadChoice { Nothing, Current, Backup, Snapshot, NewGame };
struct TProfileFolderReport {
    TPairCheck current;
    TPairCheck backup;
    TProgressReadResult currentRead = TProgressReadResult::Damaged;
    TProgressReadResult backupRead = TProgressReadResult::Damaged;
    std::string currentError;  // why the current save cannot be used, "" when it can
    std::string backupError;
    int32_t progression = -1;  // for Snapshot: the progression point still readable
    TLoadChoice choice = TLoadChoice::Nothing;
    std::unique_ptr<TProfile> loaded;  // for Current and Backup
};
// `examineBackup` false leaves the backup unchecked when the current save is whole.
TProfileFolderReport InspectProfileFolder(const std::filesystem::path& folder,
                                          std::string_view vName, bool checkVersion,
                                          bool examineBackup = true);

TProfileEngine& ProfileEngine();
// The current profile, or nullptr.
TProfile* CurrentProfile();
// Makes a fresh profile of that name the current one (replacing any other), in memory only.
TProfile& CreateCurrentProfile(std::string_view vName);

// The level's start values, as a level start hands them to the current profile (nothing
// without one).
void ApplyLevelStartToProfile(const TLevelStart& start);
// The other way round, when a saved game is continued: the profile's level and screen set
// become the current ones.
void ResumeLevelOfProfile(const TProfile& profile);
