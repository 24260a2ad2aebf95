#include "world/profile.h"

#include <algorithm>

#include "base/labels.h"
#include "base/text.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/world_definition.h"

TProfile::TProfile(std::string_view vName) : name(vName.substr(0, PROFILE_NAME_MAXLENGTH)) {}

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
    const int count = std::clamp(nbFriendlyVariables, 0, MAX_GLOBAL_VARS);
    if (count >= MAX_GLOBAL_VARS) return -1;
    friendlyVariable[count] = itemFriendlyVar{};
    friendlyVariable[count].key = lumora::UpperCase1252(vName.substr(0, ITEM_PARAM_SIZE));
    nbFriendlyVariables = count + 1;
    return count;
}

void TProfile::Reset() {
    const std::string keptName = name;
    *this = TProfile(keptName);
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
}

void KeepScreenSetCopy(TProfile& profile, const std::string& file) {
    TScreenSetCopy copy;
    copy.level = std::make_unique<TLevelCoreStuff>(level);
    for (const TLevelDisplayItem& item : levelDisplay.item) copy.scripts.push_back(item.script);
    copy.loadedPath = lastScreensetLoaded;
    profile.screenSetCopies[lumora::UpperCase1252(file)] = std::move(copy);
}

bool RestoreScreenSetCopy(TProfile& profile, const std::string& file) {
    auto found = profile.screenSetCopies.find(lumora::UpperCase1252(file));
    if (found == profile.screenSetCopies.end() || !found->second.level) return false;
    TScreenSetCopy& copy = found->second;
    level = *copy.level;
    lastScreensetLoaded = copy.loadedPath;
    currScreenSet = copy.loadedPath;
    ResizeLevelDisplay(static_cast<int32_t>(level.item.size()));
    for (std::size_t i = 0; i < copy.scripts.size() && i < levelDisplay.item.size(); ++i)
        levelDisplay.item[i].script = copy.scripts[i];
    LoadDynamicLabels(level.labelsFile.Str());
    return true;
}
