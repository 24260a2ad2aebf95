#pragma once
// The current player's profile as the game holds it in memory: where the player is (level,
// screen set, location, screen), the completion flags the screen flow acts on, the scoring
// counters and the story variables that item scripts keep. Writing it to progress.save and the
// managers it will own (inventory, hidden-object lists, close-up states, task list) come with
// the profile files; until then a profile lives for one run. Main thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "world/level_records.h"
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
};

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
    // Screen sets left during this run, by file name (upper case).
    std::map<std::string, TScreenSetCopy> screenSetCopies;

    // Named story variables: the name is upper-cased and cut to 64 characters. Get gives -1 for
    // a missing name; Add gives the existing entry or a new one, -1 when all 256 are in use.
    int GetFriendlyVariableID(std::string_view vName) const;
    int AddFriendlyVariableID(std::string_view vName);

    // Back to a new game's values, keeping the name.
    void Reset();
};

// Keeps the live screen set as the profile's copy of `file`.
void KeepScreenSetCopy(TProfile& profile, const std::string& file);
// Makes the profile's copy of `file` the live screen set; false when there is none.
bool RestoreScreenSetCopy(TProfile& profile, const std::string& file);

struct TProfileEngine {
    std::vector<std::string> profileList;
    std::unique_ptr<TProfile> currProfile;
};

TProfileEngine& ProfileEngine();
// The current profile, or nullptr.
TProfile* CurrentProfile();
// Makes a fresh profile of that name the current one (replacing any other).
TProfile& CreateCurrentProfile(std::string_view vName);

// The level's start values, as a level start hands them to the current profile (nothing
// without one).
void ApplyLevelStartToProfile(const TLevelStart& start);
