#pragma once
// The screen-set file body, field by field. Format 38 begins with a 4-byte total length; the
// previous format is the same without it. Decoding checks every count against its limit and
// the bytes left and throws TFileFormatError on the first fault.

#include <cstdint>
#include <span>
#include <vector>

#include "world/byte_stream.h"
#include "world/level_records.h"

enum class TLevelFileFormat { Current, Previous };

// Sizes of the fixed records in the file.
inline constexpr std::size_t KEYWORD_FILE_SIZE = 37;
inline constexpr std::size_t VISUAL_FILE_SIZE = 294;
inline constexpr std::size_t HINT_FILE_SIZE = 168;
inline constexpr std::size_t LOCATION_FILE_SIZE = 527;  // without its hints
inline constexpr std::size_t ANIMATION_FILE_SIZE = 369;
inline constexpr std::size_t MOVE_FILE_SIZE = 43;  // without its steps
inline constexpr std::size_t STEP_FILE_SIZE = 67;
inline constexpr std::size_t EMITTER_FILE_SIZE = 258;
inline constexpr std::size_t EMPTY_ITEM_FILE_SIZE = 30100;
// Sub-hierarchies nest no deeper than this; deeper files are refused rather than recursed.
inline constexpr int MAX_HIERARCHY_DEPTH = 32;

std::vector<uint8_t> EncodeLevel(const TLevelCoreStuff& level, TLevelFileFormat format);
// Fills `level` (which should be freshly made) from a whole file image.
void DecodeLevel(std::span<const uint8_t> file, TLevelFileFormat format, TLevelCoreStuff& level);
// The same from a reader, which may be reading a file piece by piece.
void DecodeLevel(TLevelByteReader& in, TLevelFileFormat format, TLevelCoreStuff& level);

// The picture pool of a current-format file from its first bytes (at most
// LEVEL_VISUAL_POOL_END are needed); throws TFileFormatError like DecodeLevel.
void DecodeLevelVisuals(std::span<const uint8_t> fileStart, std::vector<TLevelVisual>& visuals);
inline constexpr std::size_t LEVEL_VISUAL_POOL_END = 4 + 258 + 4 + LEVEL_MAX_VISUALS * 294;

// A file that starts with its own length followed by the current format word.
bool LooksLikeCurrentFormat(std::span<const uint8_t> file);

void EncodeHierarchy(const TStoredHierarchy& hierarchy, TLevelByteWriter& out);
void DecodeHierarchy(TLevelByteReader& in, TStoredHierarchy& hierarchy, int depth = 0);
