#pragma once
// The live screen set and its files: loading (into a temporary, swapped in only when the whole
// file read cleanly), saving (through a temporary file renamed over the target), the previous
// format and its migration.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "world/level_records.h"

// The live screen set.
extern TLevelCoreStuff level;
// The resolved name of the file `level` came from; a second load of it keeps `level` as it is.
extern std::string lastScreensetLoaded;
extern std::string currScreenSet;
extern bool lastLevelLoaded;
extern bool MustPlayOnScreenLoadEvent;
extern bool refreshSceneCache;

// Reads and decodes a whole file; false (with a log line) when it is missing or cannot be read.
// `level` is not touched.
bool ReadScreenSetFile(const std::filesystem::path& path, TLevelCoreStuff& out);
bool ReadPreviousScreenSetFile(const std::filesystem::path& path, TLevelCoreStuffPrevious& out);
// Encodes `source` and writes it through a temporary file; false (logged) on any failure.
bool WriteScreenSetFile(const std::filesystem::path& path, const TLevelCoreStuff& source);

// Writes `level` in format 38. Sets `level.format` and zeroes every item's glowFactor.
bool SaveScreenSetToFile(const std::string& filename);
// Replaces `level` by the file named `fileName` (a data name, resolved through the world hooks).
// On failure `level` and `lastScreensetLoaded` stay as they were and false is returned.
bool LoadScreenSetFromFile(const std::string& fileName);
bool LoadPreviousScreenSetFromFile(const std::string& fileName, TLevelCoreStuffPrevious& previous);

// Copies the definition of a previous-format screen set; runtime state starts afresh.
void MigrateLevel(const TLevelCoreStuffPrevious& previous, TLevelCoreStuff& out);
void MigrateLevelFromPreviousFormat(const TLevelCoreStuffPrevious& previous);
// Converts every "*.level" file of `folder` that is not yet at format 38, each through a
// temporary file. `progress` receives the growing progress text after each file.
// Returns the number of files converted.
int MigrateAllLevels(const std::filesystem::path& folder,
                     const std::function<void(const std::string& progressText)>& progress = {});
