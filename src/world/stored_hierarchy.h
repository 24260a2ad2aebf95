#pragma once
// Collision hierarchies as a screen-set file stores them: named groups of circles, boxes and
// polygons with nested sub-hierarchies. The item keeps them in this form, in file order, so a
// resave writes exactly what was read; hit testing builds the toolkit's live volumes from it.

#include <array>
#include <cstdint>
#include <vector>

#include "world/short_string.h"

// Volume type bytes of the file (TBoundingVolumeType).
enum class TStoredVolumeType : uint8_t { Circle = 0, Box = 1, Polygon = 2, PixelPerfect = 3 };

struct TStoredPoint {
    float x = 0, y = 0, z = 0;
    bool operator==(const TStoredPoint&) const = default;
};

struct TStoredVolume {
    TStoredVolumeType type = TStoredVolumeType::Circle;
    TMaxString name;                         // not stored for pixel-exact volumes
    float radius = 0;                        // circle
    TStoredPoint center;                     // circle
    TStoredPoint min, max;                   // box
    std::vector<TStoredPoint> vertex;        // polygon
    std::array<uint8_t, 3> tint{255, 0, 0};  // red, green, blue
};

struct TStoredHierarchy {
    TMaxString name;
    std::vector<TStoredVolume> volumes;
    std::vector<TStoredHierarchy> children;
};

// One entry of an item's hierarchy table: the table key and the hierarchy.
struct TItemHierarchy {
    TMaxString key;
    TStoredHierarchy hierarchy;
};
