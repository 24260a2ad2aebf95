/*
 * Reads the sweetener INI into per-screen-set tables of weighted one-shot items, split into a
 * scene-wide list and per-location lists, each with its summed weight. After Read, Update counts a
 * delay down in ms; at zero PlaySweetner asks the CurrentPlace hook where the player is, picks an
 * item by weight and hands its path to the Play hook, and ResetTimer draws the next delay between
 * the shortest and longest. Every random draw goes through the Random hook, so a supplied
 * generator decides both picks and delays. Bad INI values are logged and replaced by defaults.
 */
#include "toolkit/sound/sweeteners.h"

#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "base/ini.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/archive/packer.h"

namespace {

constexpr const char* SWEETNERS_FILE = "data\\Sweetners.ini";
constexpr const char* INIT_CATEGORY = "InitializeSweetners";
// An hour between two sweeteners is already more than any scene lasts.
constexpr long long MAX_DELAY_MS = 3600000;
// Weights are relative; a bound keeps every screen set's total finite.
constexpr double MAX_WEIGHT = 1000000;

// The first item whose cumulative range [sum before, sum before + weight) holds r.
const TSoundSweetnerItem* PickByWeight(const std::vector<TSoundSweetnerItem>& vItems, double r) {
    // Null when r falls outside [0, total), as on an empty list; an item of weight 0 has an empty
    // range and is never picked. Weights 2, 1, 1 with r = 2.5 give the second item.
    double before = 0;
    for (const TSoundSweetnerItem& item : vItems) {
        if (r >= before && r < before + item.m_Weight) return &item;
        before += item.m_Weight;
    }
    return nullptr;
}

TSweetnerRandom DefaultRandom() {
    // The engine is held by shared_ptr so every copy of the returned function draws from the same
    // stream, seeded once.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

float ReadDelay(const TIniFile& vIni, const char* vSection, float vDefault) {
    const std::string text = vIni.ReadString(vSection, "Delay", "");
    // A missing or empty Delay keeps the default, with no warning.
    if (text.empty()) return vDefault;
    auto value = lumora::ParseInteger(text);
    // Only whole, non-negative millisecond counts up to MAX_DELAY_MS are taken.
    if (!value || *value < 0 || *value > MAX_DELAY_MS) {
        Log.LogWarning(std::string(SWEETNERS_FILE) + ": [" + vSection + "] Delay=" + text +
                           " is not a delay in milliseconds; using the default",
                       INIT_CATEGORY);
        return vDefault;
    }
    return static_cast<float>(*value);
}

float ReadWeight(const TIniFile& vIni, const std::string& vSection) {
    const std::string text = vIni.ReadString(vSection, "Weight", "");
    if (text.empty()) return 1;
    auto value = lumora::ParseFloat(text);
    // Zero is accepted: such an item is kept but has an empty range in PickByWeight.
    if (!value || !std::isfinite(*value) || *value < 0 || *value > MAX_WEIGHT) {
        Log.LogWarning(std::string(SWEETNERS_FILE) + ": [" + vSection + "] Weight=" + text +
                           " is not a weight; using 1",
                       INIT_CATEGORY);
        return 1;
    }
    return static_cast<float>(*value);
}

int ReadScreenID(const TIniFile& vIni, const std::string& vSection) {
    const std::string text = vIni.ReadString(vSection, "ScreenID", "");
    if (text.empty()) return -1;
    auto value = lumora::ParseInteger(text);
    // The range is checked before the cast so a too large value cannot wrap; -1 is the scene-wide
    // marker and anything below it is rejected.
    if (!value || *value < -1 || *value > std::numeric_limits<int>::max()) {
        Log.LogWarning(std::string(SWEETNERS_FILE) + ": [" + vSection + "] ScreenID=" + text +
                           " is not a location; using -1",
                       INIT_CATEGORY);
        return -1;
    }
    return static_cast<int>(*value);
}

}  // namespace

const TSoundSweetnersLocation* TSoundSweetnersSceneSet::FindLocation(int vLocation) const {
    // -1 names no location, so only scene-wide items can be drawn.
    if (vLocation == -1) return nullptr;
    for (const TSoundSweetnersLocation& location : m_LocationSweetnerSounds) {
        if (location.m_ID == vLocation) return &location;
    }
    return nullptr;
}

const TSoundSweetnerItem* TSoundSweetnersSceneSet::GetRandomSweenter(
    int vLocation, const TSweetnerRandom& vRandom) const {
    const TSoundSweetnersLocation* location = FindLocation(vLocation);
    const double locationTotal = location ? location->m_TotalWeight : 0;
    // One draw over both totals together: scene total 3 and location total 1 give r in [0, 4),
    // where r = 3.5 goes to the location and r = 2 to the scene-wide list.
    const double r = vRandom() * (m_TotalWeight + locationTotal);
    if (r > m_TotalWeight && location != nullptr)
        return PickByWeight(location->m_SweetnerSounds, vRandom() * locationTotal);
    return PickByWeight(m_SweetnerSounds, r);
}

TSoundSweetnersManager::TSoundSweetnersManager(TSweetnerHooks vHooks) : m_Hooks(std::move(vHooks)) {
    // An empty Random hook is replaced, so ResetTimer and GetRandomSweenter can call it unchecked.
    if (!m_Hooks.Random) m_Hooks.Random = DefaultRandom();
}

void TSoundSweetnersManager::Create(const std::vector<std::string>& vScreenSetNames) {
    Log.LogStatus("Initializing Sweetner Sounds", INIT_CATEGORY);
    const std::string path = pck_LoadFile(SWEETNERS_FILE, true);
    // An empty path means the file is not in the archive; reading an empty INI still clears the
    // tables, restores the default delays and starts the timer.
    if (path.empty()) {
        Log.LogWarning(std::string(SWEETNERS_FILE) + " not found: no sweeteners", INIT_CATEGORY);
        Read(TIniFile(), vScreenSetNames);
        return;
    }
    TIniFile ini(path);
    // The archive file is ended once the INI object is built; Read works from that object alone.
    pck_EndFile(path);
    Read(ini, vScreenSetNames);
}

void TSoundSweetnersManager::Read(const TIniFile& vIni,
                                  const std::vector<std::string>& vScreenSetNames) {
    // Clearing first makes a second Read replace the earlier tables instead of adding to them.
    m_SceneSetSweetners.clear();
    m_MinDelay = ReadDelay(vIni, "MIN_DELAY", SWEETNER_MIN_DELAY);
    m_MaxDelay = ReadDelay(vIni, "MAX_DELAY", SWEETNER_MAX_DELAY);
    if (m_MaxDelay < m_MinDelay) {
        Log.LogWarning(std::string(SWEETNERS_FILE) +
                           ": the longest delay is shorter than the shortest; using the shortest",
                       INIT_CATEGORY);
        // Raising the longest to the shortest makes every delay exactly m_MinDelay.
        m_MaxDelay = m_MinDelay;
    }
    for (const std::string& name : vScreenSetNames) ReadScreenSet(vIni, name);
    ResetTimer();
}

void TSoundSweetnersManager::ReadScreenSet(const TIniFile& vIni, const std::string& vName) {
    for (int n = 0;; ++n) {
        // Sections are numbered from 0 and read until the first missing number: with "Farm 0",
        // "Farm 1" and "Farm 3", "Farm 3" is never read.
        const std::string section = vName + " " + std::to_string(n);
        if (!vIni.SectionExists(section)) return;
        TSoundSweetnerItem item;
        item.m_FilePath = vIni.ReadString(section, "FilePath", "");
        item.m_Weight = ReadWeight(vIni, section);
        item.m_ScreenID = ReadScreenID(vIni, section);
        // An item without FilePath is skipped, but the numbering goes on past it.
        if (item.m_FilePath.empty()) {
            Log.LogWarning(std::string(SWEETNERS_FILE) + ": [" + section + "] has no FilePath",
                           INIT_CATEGORY);
            continue;
        }
        // The scene set is made on its first valid item, so a screen set with none gets no entry;
        // it is looked up again after setValue because the unique_ptr was moved into the table.
        std::unique_ptr<TSoundSweetnersSceneSet>* found = m_SceneSetSweetners.getValue(vName);
        if (found == nullptr) {
            auto sceneSet = std::make_unique<TSoundSweetnersSceneSet>();
            sceneSet->m_Name = vName;
            m_SceneSetSweetners.setValue(vName, std::move(sceneSet));
            found = m_SceneSetSweetners.getValue(vName);
        }
        TSoundSweetnersSceneSet& sceneSet = **found;
        // ScreenID -1 items go to the scene-wide list; the others are grouped by location ID, each
        // group summing its own weight.
        if (item.m_ScreenID == -1) {
            sceneSet.m_TotalWeight += item.m_Weight;
            sceneSet.m_SweetnerSounds.push_back(std::move(item));
            continue;
        }
        TSoundSweetnersLocation* location = nullptr;
        for (TSoundSweetnersLocation& candidate : sceneSet.m_LocationSweetnerSounds) {
            if (candidate.m_ID == item.m_ScreenID) location = &candidate;
        }
        if (location == nullptr) {
            location = &sceneSet.m_LocationSweetnerSounds.emplace_back();
            location->m_ID = item.m_ScreenID;
        }
        location->m_TotalWeight += item.m_Weight;
        location->m_SweetnerSounds.push_back(std::move(item));
    }
}

void TSoundSweetnersManager::ResetTimer() {
    // Uniform between the two delays: 5000 and 10000 with a draw of 0.5 give 7500 ms.
    m_TimeLeft = m_MinDelay + static_cast<float>(m_Hooks.Random()) * (m_MaxDelay - m_MinDelay);
}

void TSoundSweetnersManager::Update(float vElapsed) {
    // An overshoot is dropped: the next delay starts fresh, not from the negative remainder.
    m_TimeLeft -= vElapsed;
    if (m_TimeLeft > 0) return;
    PlaySweetner();
    ResetTimer();
}

void TSoundSweetnersManager::PlaySweetner() {
    // Without a CurrentPlace hook, with an unknown screen set or with no item drawn, nothing
    // plays, and Update still restarts the timer.
    if (!m_Hooks.CurrentPlace) return;
    const TSweetnerPlace place = m_Hooks.CurrentPlace();
    std::unique_ptr<TSoundSweetnersSceneSet>* sceneSet =
        m_SceneSetSweetners.getValue(place.ScreenSet);
    if (sceneSet == nullptr) return;
    const TSoundSweetnerItem* item = (*sceneSet)->GetRandomSweenter(place.Location, m_Hooks.Random);
    if (item == nullptr) return;
    // The pick is logged even when no Play hook is set.
    Log.LogStatus("Sweetner " + item->m_FilePath, "PlaySweetner");
    if (m_Hooks.Play) m_Hooks.Play(item->m_FilePath);
}
