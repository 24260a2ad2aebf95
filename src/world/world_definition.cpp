/*
 * Reads the world definition and the level definition files, both INI text, into plain records,
 * and checks each number taken from a file before using it. ReadDataText pulls the whole text of a
 * data file out of the packer. LoadWorldDefinitionFromText replaces the global WorldDefinition
 * with the screen sets and their preload lists. ReadLevelDefinition matches a level's start screen
 * set against that global, so the world definition must be loaded first. FindScreenSetByFile then
 * looks screen sets up by file name.
 */
#include "world/world_definition.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

#include "base/ini.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/archive/packer.h"

TWorldDefinition WorldDefinition;

namespace {

constexpr std::size_t MAX_CUTSCENE_NAME = 255;
// A count from the file never asks for more list entries than this.
constexpr long long MAX_PRELOAD_ENTRIES = 10000;

// Reads the keys prefix0 up to prefix<count-1> of `section`. A count below zero or above the cap
// is logged and gives an empty list, never a partial one. A missing key reads as an empty name and
// is still kept, so an accepted count always equals the list length.
std::vector<std::string> ReadList(const TIniFile& ini, const std::string& section,
                                  const char* countKey, const char* prefix, const char* logText) {
    std::vector<std::string> list;
    const long long count = ini.ReadInteger(section, countKey, 0);
    if (count < 0 || count > MAX_PRELOAD_ENTRIES) {
        Log.LogWarning(section + ": bad " + countKey + " " + std::to_string(count),
                       "LoadWorldDefinition");
        return list;
    }
    for (long long k = 0; k < count; ++k) {
        std::string name = ini.ReadString(section, prefix + std::to_string(k), "");
        Log.LogStatus(logText + name, "LoadWorldDefinition");
        list.push_back(std::move(name));
    }
    return list;
}

// A count or index of a level file: what does not fit 32 bits, or lies below `low`, is logged
// and read as the default.
int ReadLevelNumber(const TIniFile& ini, const std::string& section, const char* key,
                    int defaultValue, int low) {
    const long long value = ini.ReadInteger(section, key, defaultValue);
    // The value is compared as a long long, before any narrowing. locID passes INT_MIN as `low`,
    // so any 32-bit value, negatives included, is accepted. numEvents passes 0, so -1 falls back
    // to the default 0.
    if (value >= low && value <= INT_MAX) return static_cast<int>(value);
    Log.LogWarning(section + ": bad " + key + " " + std::to_string(value) + ", " +
                       std::to_string(defaultValue) + " used",
                   "GenerateLevel");
    return defaultValue;
}

// Keeps the text after the last slash or backslash, so "data\\a.level" gives "a.level"; a name
// without either is returned whole.
std::string WithoutFolder(const std::string& name) {
    const std::size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::string ReadDataText(const std::string& dataName) {
    const std::string path = pck_LoadFile(dataName, false);
    // An empty path means the packer gave no file, and the caller gets "".
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    pck_EndFile(path);
    return text.str();
}

void LoadWorldDefinitionFromText(const std::string& iniText) {
    const TIniFile ini = TIniFile::FromText(iniText);
    // Resets the whole global first, so entries left from an earlier, longer load do not survive
    // past the new count.
    WorldDefinition = TWorldDefinition{};
    long long count = ini.ReadInteger("Definition", "numberOfScreenSets", 0);
    if (count < 0) count = 0;
    if (count > WORLD_MAX_SCREENSETS) {
        Log.LogWarning("World definition names " + std::to_string(count) +
                           " screen sets; only the first 100 are used",
                       "LoadWorldDefinition");
        // From here on numberOfScreenSets is 0 to 100, which keeps screenSet[i] below inside the
        // array.
        count = WORLD_MAX_SCREENSETS;
    }
    WorldDefinition.numberOfScreenSets = static_cast<int>(count);
    for (int i = 0; i < WorldDefinition.numberOfScreenSets; ++i) {
        const std::string section = "ScreenSet " + std::to_string(i);
        TScreenSetEntry& entry = WorldDefinition.screenSet[i];
        entry.name = ini.ReadString(section, "name", "");
        entry.filename = ini.ReadString(section, "file", "");
        Log.LogStatus("found :" + entry.filename, "LoadWorldDefinition");
        entry.mediaSoundToPreload =
            ReadList(ini, section, "nbSoundsToPreload", "sound", "sound to preload : ");
        entry.mediaVideoToPreload =
            ReadList(ini, section, "nbVideosToPreload", "video", "video to preload : ");
    }
}

void LoadWorldDefinition() {
    Log.LogStatus("Loading World Definition", "LoadWorldDefinition");
    LoadWorldDefinitionFromText(ReadDataText("data\\WorldDefinition.ini"));
    Log.LogStatus("World Definition loaded", "LoadWorldDefinition");
}

std::string LevelDefinitionFileName(int levelID, bool tutorial) {
    if (tutorial) return "data\\levels\\tutorial.ini";
    return "data\\levels\\level" + std::to_string(levelID) + ".ini";
}

TLevelStart ReadLevelDefinition(int levelID, const std::string& iniText) {
    const TIniFile ini = TIniFile::FromText(iniText);
    TLevelStart start;
    start.levelID = levelID;
    start.startScreenSet = ini.ReadString("General", "StartScreenSet", "");
    const std::string wanted = WithoutFolder(start.startScreenSet);
    // There is no break, so when several screen sets share a file name once folders are dropped,
    // the last one wins. Without a match, currentScreenSetID stays -1.
    for (int i = 0; i < WorldDefinition.numberOfScreenSets; ++i) {
        if (WithoutFolder(WorldDefinition.screenSet[i].filename) == wanted)
            start.currentScreenSetID = i;
    }
    // Sections are read from "Screen 0" upward and stop at the first one missing. A gap ends the
    // list: sections 0, 1 and 3 give two screens.
    for (int i = 0;; ++i) {
        const std::string section = "Screen " + std::to_string(i);
        if (!ini.SectionExists(section)) break;
        TLevelScreen screen;
        screen.numEvents = ReadLevelNumber(ini, section, "numEvents", 0, 0);
        screen.screenSet = ini.ReadString(section, "screenSet", "");
        // A screen without a locID key takes its own section index.
        screen.locID = ReadLevelNumber(ini, section, "locID", i, INT_MIN);
        // Many screens of huge counts must not wrap the level's total round.
        start.totalNumPoints = static_cast<int>(std::min<long long>(
            INT_MAX, static_cast<long long>(start.totalNumPoints) + screen.numEvents));
        start.screens.push_back(std::move(screen));
    }
    start.startCutsceneFile =
        ini.ReadString("General", "startCutscene", "").substr(0, MAX_CUTSCENE_NAME);
    start.endCutsceneFile =
        ini.ReadString("General", "endCutscene", "").substr(0, MAX_CUTSCENE_NAME);
    return start;
}

int FindScreenSetByFile(const std::string& fileName) {
    // Clamped so that a count set outside the loader can never index past the array.
    const int count = std::clamp(WorldDefinition.numberOfScreenSets, 0, WORLD_MAX_SCREENSETS);
    for (int i = 0; i < count; ++i) {
        if (lumora::SameText(WorldDefinition.screenSet[i].filename, fileName)) return i;
    }
    // An exact path match, ignoring case, beats a match by file name alone. With sets "a\\x.level"
    // and "b\\x.level", the name "b\\x.level" finds index 1 in the first pass, while "x.level"
    // alone reaches this pass and gets index 0.
    for (int i = 0; i < count; ++i) {
        if (lumora::SameText(WithoutFolder(WorldDefinition.screenSet[i].filename),
                             WithoutFolder(fileName))) {
            return i;
        }
    }
    return -1;
}
