#include "world/profile.h"

#include <algorithm>

#include "base/text.h"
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
