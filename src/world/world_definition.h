#pragma once
// The world definition (the list of screen sets and the media each preloads) and the level
// definition files that start a chapter of the story.

#include <array>
#include <string>
#include <vector>

#include "world/world_constants.h"

struct TScreenSetEntry {
    std::string name;
    std::string filename;  // the .level file, relative to the application folder
    std::vector<std::string> mediaSoundToPreload;
    std::vector<std::string> mediaVideoToPreload;
};

struct TWorldDefinition {
    int numberOfScreenSets = 0;
    std::array<TScreenSetEntry, WORLD_MAX_SCREENSETS> screenSet{};
};

extern TWorldDefinition WorldDefinition;

// Reads "data\WorldDefinition.ini" (a missing file reads as empty). Entries past the 100th are
// dropped with a warning.
// The whole text of a data file, or "" when it does not exist.
std::string ReadDataText(const std::string& dataName);

void LoadWorldDefinition();

// The tutorial's screen set, which is not in the world definition.
inline constexpr const char* TUTORIAL_SCREEN_SET = "data\\tutorial.level";
// Index of the screen set whose file is `fileName` (compared ignoring case, with or without its
// folder), or -1.
int FindScreenSetByFile(const std::string& fileName);
void LoadWorldDefinitionFromText(const std::string& iniText);

// One counted screen of a level.
struct TLevelScreen {
    int numEvents = 0;
    std::string screenSet;
    int locID = 0;
};

// What a level definition file says, with the start screen set matched against the world.
struct TLevelStart {
    int levelID = 0;
    std::string startScreenSet;
    int currentScreenSetID = -1;
    std::string startCutsceneFile;
    std::string endCutsceneFile;
    int totalNumPoints = 0;
    std::vector<TLevelScreen> screens;
};

// Parses a level definition (the text of "data\levels\level<N>.ini" or "tutorial.ini").
TLevelStart ReadLevelDefinition(int levelID, const std::string& iniText);
// The data name of a level's definition file.
std::string LevelDefinitionFileName(int levelID, bool tutorial);
