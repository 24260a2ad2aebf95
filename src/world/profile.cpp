/*
 * Holds the current profile and its named story variables, maps lens bits to names, and moves
 * screen sets between the live world and the profile's copies. The single TProfileEngine lives in
 * ProfileEngine(), and CurrentProfile() reads its currProfile. KeepScreenSetCopy stores the live
 * level and its compiled scripts under the upper-cased file name; RestoreScreenSetCopy puts such a
 * copy back, or reads the one in the profile folder and compiles its scripts.
 */
#include "world/profile.h"

#include <algorithm>
#include <filesystem>

#include "base/labels.h"
#include "base/text.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/profile_folder.h"
#include "world/profile_name.h"
#include "world/world_definition.h"

TProfile::TProfile(std::string_view vName) : name(vName.substr(0, PROFILE_NAME_MAXLENGTH)) {}

// The name is upper-cased and cut before comparing, so lookups ignore case; a damaged count is
// clamped, and when several entries share a key the last one is returned.
int TProfile::GetFriendlyVariableID(std::string_view vName) const {
    const std::string wanted = lumora::UpperCase1252(vName.substr(0, ITEM_PARAM_SIZE));
    int found = -1;
    const int count = std::clamp(nbFriendlyVariables, 0, MAX_GLOBAL_VARS);
    for (int i = 0; i < count; ++i) {
        if (friendlyVariable[i].key.View() == wanted) found = i;
    }
    return found;
}

int TProfile::AddFriendlyVariableID(std::string_view vName) {
    const int existing = GetFriendlyVariableID(vName);
    if (existing >= 0) return existing;
    // With the count clamped, a stored count of 300 counts as full and gives -1 rather than
    // writing past the array.
    const int count = std::clamp(nbFriendlyVariables, 0, MAX_GLOBAL_VARS);
    if (count >= MAX_GLOBAL_VARS) return -1;
    friendlyVariable[count] = itemFriendlyVar{};
    friendlyVariable[count].key = lumora::UpperCase1252(vName.substr(0, ITEM_PARAM_SIZE));
    nbFriendlyVariables = count + 1;
    return count;
}

void TProfile::Reset() {
    // The close-up records and the screen sets left outlive a reset.
    TVignetteStatesRecord keptStates = std::move(vignetteStates);
    auto keptCopies = std::move(screenSetCopies);
    const std::string keptName = name;
    *this = TProfile(keptName);
    vignetteStates = std::move(keptStates);
    screenSetCopies = std::move(keptCopies);
    InitializeItemsToFind();
}

namespace {

struct TLensName {
    int id;
    const char* name;
};
// Each entry pairs a lens id with its name; both lookups scan in this order and take the first
// match.
constexpr TLensName LENS_NAMES[] = {
    {0, "LENS_ORDINARY"},   {1, "LENS_NORMAL"},     {2, "LENS_XRAY"},
    {4, "LENS_UNDERWATER"}, {8, "LENS_SLOWMOTION"}, {16, "LENS_LIGHT"},
    {32, "LENS_SPIRIT"},    {64, "LENS_INFRARED"},  {128, "LENS_TELEPHOTO"}};

}  // namespace

bool LensIDToStr(int id, std::string& name) {
    for (const TLensName& lens : LENS_NAMES) {
        if (lens.id == id) {
            name = lens.name;
            return true;
        }
    }
    return false;
}

int LensStrToID(std::string_view name) {
    for (const TLensName& lens : LENS_NAMES) {
        if (name == lens.name) return lens.id;
    }
    // Unknown names and LENS_ORDINARY both give 0, so a caller cannot tell them apart; the
    // comparison is case-sensitive.
    return 0;
}

std::string CurrentProfileName() {
    const TProfile* profile = CurrentProfile();
    return profile == nullptr || tutorialPlaying ? std::string() : profile->name;
}

TProfileEngine& ProfileEngine() {
    static TProfileEngine engine;
    return engine;
}

TProfile* CurrentProfile() {
    return ProfileEngine().currProfile.get();
}

TProfile& CreateCurrentProfile(std::string_view vName) {
    ProfileEngine().currProfile = std::make_unique<TProfile>(vName);
    return *ProfileEngine().currProfile;
}

void ResumeLevelOfProfile(const TProfile& profile) {
    currLevelID = profile.levelID;
    currScreenSetID = profile.currentScreenSetID;
}

void ApplyLevelStartToProfile(const TLevelStart& start) {
    TProfile* profile = CurrentProfile();
    if (profile == nullptr) return;
    profile->levelID = start.levelID;
    profile->currentScreenSetID = start.currentScreenSetID;
    profile->totalNumPoints = start.totalNumPoints;
    profile->currPoints = 0;
    profile->levelComplete = false;
    profile->screensetComplete = false;
    profile->show = true;
    profile->startCutscenePlayed = false;
    profile->endCutscenePlayed = false;
    profile->startCutsceneFile = start.startCutsceneFile;
    profile->endCutsceneFile = start.endCutsceneFile;
    // The level's screens join the completion tracker; earlier starts keep their counts.
    for (const TLevelScreen& screen : start.screens) {
        profile->AddScreen(start.levelID, screen.locID, screen.screenSet, screen.numEvents);
    }
}

void KeepScreenSetCopy(TProfile& profile, const std::string& file) {
    TScreenSetCopy copy;
    // A full copy of the level is made, so later changes to the live level leave the kept copy as
    // it was.
    copy.level = std::make_unique<TLevelCoreStuff>(level);
    for (const TLevelDisplayItem& item : levelDisplay.item) copy.scripts.push_back(item.script);
    copy.loadedPath = lastScreensetLoaded;
    copy.fileName = file;
    // A new TScreenSetCopy has written false, so replacing an earlier copy of the same file makes
    // the next save write it again.
    profile.screenSetCopies[lumora::UpperCase1252(file)] = std::move(copy);
}

namespace {

// The profile folder's copy of `file`, made the live screen set with its scripts compiled
// (its names were resolved when it was first prepared).
bool RestoreCopyFromFolder(TProfile& profile, const std::string& file) {
    const std::filesystem::path folder = ProfileFolder(profile.name);
    if (folder.empty()) return false;
    const std::filesystem::path path = folder / ScreenSetCopyName(file);
    std::error_code ec;
    // Only a regular file counts: symlink_status keeps a link from being followed, and a missing
    // file gives false.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
        return false;
    }
    auto copy = std::make_unique<TLevelCoreStuff>();
    // The file is read into a separate record, so the live level is replaced only after a
    // successful read.
    if (!ReadScreenSetFile(path, *copy)) return false;
    level = std::move(*copy);
    lastScreensetLoaded = path.string();
    currScreenSet = file;
    ResizeLevelDisplay(static_cast<int32_t>(level.item.size()));
    CompileLevelScripts();
    LoadDynamicLabels(level.labelsFile.Str());
    return true;
}

}  // namespace

bool RestoreScreenSetCopy(TProfile& profile, const std::string& file) {
    auto found = profile.screenSetCopies.find(lumora::UpperCase1252(file));
    if (found == profile.screenSetCopies.end() || !found->second.level) {
        return RestoreCopyFromFolder(profile, file);
    }
    TScreenSetCopy& copy = found->second;
    // The in-memory copy already holds compiled scripts, so they are copied back for as many items
    // as both lists have instead of being compiled again.
    level = *copy.level;
    lastScreensetLoaded = copy.loadedPath;
    currScreenSet = copy.loadedPath;
    ResizeLevelDisplay(static_cast<int32_t>(level.item.size()));
    for (std::size_t i = 0; i < copy.scripts.size() && i < levelDisplay.item.size(); ++i)
        levelDisplay.item[i].script = copy.scripts[i];
    LoadDynamicLabels(level.labelsFile.Str());
    return true;
}
