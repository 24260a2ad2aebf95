// World definition and level definition files: any text gives a world within its bounds, and a
// level whose start screen set is one of the world's (or none) and whose points add up (held at
// the largest integer rather than wrapped).

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "world/world_definition.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    LoadWorldDefinitionFromText(text);
    const int count = WorldDefinition.numberOfScreenSets;
    Check(count >= 0 && count <= WORLD_MAX_SCREENSETS);
    for (int i = count; i < WORLD_MAX_SCREENSETS; ++i) {
        Check(WorldDefinition.screenSet[i].filename.empty());
    }

    const TLevelStart level = ReadLevelDefinition(3, text);
    Check(level.levelID == 3);
    Check(level.currentScreenSetID >= -1 && level.currentScreenSetID < count);
    Check(level.startCutsceneFile.size() <= 255 && level.endCutsceneFile.size() <= 255);
    long long points = 0;
    for (const TLevelScreen& screen : level.screens) {
        Check(screen.numEvents >= 0);
        points += screen.numEvents;
    }
    Check(std::min<long long>(points, INT_MAX) == level.totalNumPoints);
    return 0;
}
