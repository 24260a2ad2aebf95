// Screen-set files and their JSON form: whatever the bytes, decoding either succeeds or refuses
// the input; a decoded file must encode back to bytes that decode to the same encoding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "world/level_codec.h"
#include "world/level_json.h"

namespace {

void CheckBinary(std::span<const uint8_t> bytes, TLevelFileFormat format) {
    auto lvl = std::make_unique<TLevelCoreStuff>();
    try {
        DecodeLevel(bytes, format, *lvl);
    } catch (const TFileFormatError&) {
        return;
    }
    const auto encoded = EncodeLevel(*lvl, format);
    auto again = std::make_unique<TLevelCoreStuff>();
    DecodeLevel(encoded, format, *again);
    if (EncodeLevel(*again, format) != encoded) std::abort();
}

void CheckJson(std::span<const uint8_t> bytes) {
    const auto json = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded()) return;
    auto lvl = std::make_unique<TLevelCoreStuff>();
    try {
        LevelFromJson(json, {}, *lvl);
    } catch (const TLevelJsonError&) {
        return;
    }
    const auto encoded = EncodeLevel(*lvl, TLevelFileFormat::Current);
    auto decoded = std::make_unique<TLevelCoreStuff>();
    DecodeLevel(encoded, TLevelFileFormat::Current, *decoded);
    LevelToJson(*decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (size > 0 && data[0] == '{') {
        CheckJson(bytes);
        return 0;
    }
    CheckBinary(bytes, TLevelFileFormat::Current);
    CheckBinary(bytes, TLevelFileFormat::Previous);
    return 0;
}
