// Screen-set files and their JSON form: whatever the bytes, decoding either succeeds or refuses
// the input, the same way from memory as through a reader's window; a decoded file must encode
// back to bytes that decode to the same encoding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "world/level_codec.h"
#include "world/level_json.h"

namespace {

// Hands the input out in small odd-sized pieces, as a file read through a window would.
class TPieceSource : public TLevelByteSource {
  public:
    explicit TPieceSource(std::span<const uint8_t> bytes) : m_Bytes(bytes) {}
    std::size_t ReadSome(std::span<uint8_t> out) override {
        const std::size_t n = std::min({out.size(), PIECE, m_Bytes.size() - m_At});
        std::memcpy(out.data(), m_Bytes.data() + m_At, n);
        m_At += n;
        return n;
    }

  private:
    static constexpr std::size_t PIECE = 4093;
    std::span<const uint8_t> m_Bytes;
    std::size_t m_At = 0;
};

// Decodes `bytes` read piece by piece; empty when refused.
std::vector<uint8_t> DecodePiecewise(std::span<const uint8_t> bytes, TLevelFileFormat format) {
    TPieceSource source(bytes);
    TLevelByteReader in(source, bytes.size());
    auto lvl = std::make_unique<TLevelCoreStuff>();
    try {
        DecodeLevel(in, format, *lvl);
    } catch (const TFileFormatError&) {
        return {};
    }
    return EncodeLevel(*lvl, format);
}

void CheckBinary(std::span<const uint8_t> bytes, TLevelFileFormat format) {
    auto lvl = std::make_unique<TLevelCoreStuff>();
    try {
        DecodeLevel(bytes, format, *lvl);
    } catch (const TFileFormatError&) {
        // Reading through a window must refuse exactly what reading from memory refuses.
        if (!DecodePiecewise(bytes, format).empty()) std::abort();
        return;
    }
    const auto encoded = EncodeLevel(*lvl, format);
    if (DecodePiecewise(bytes, format) != encoded) std::abort();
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

// The level cache reads only the picture pool from a file's first bytes: it must refuse or
// agree with the whole-file reader on every picture it names.
void CheckVisualPool(std::span<const uint8_t> bytes) {
    std::vector<TLevelVisual> pool;
    try {
        DecodeLevelVisuals(bytes.first(std::min(bytes.size(), LEVEL_VISUAL_POOL_END)), pool);
    } catch (const TFileFormatError&) {
        return;
    }
    if (pool.size() > LEVEL_MAX_VISUALS) std::abort();
    auto lvl = std::make_unique<TLevelCoreStuff>();
    try {
        DecodeLevel(bytes, TLevelFileFormat::Current, *lvl);
    } catch (const TFileFormatError&) {
        return;
    }
    if (static_cast<int>(pool.size()) != lvl->nbVisuals) std::abort();
    for (std::size_t v = 0; v < pool.size(); ++v) {
        if (pool[v].filename.View() != lvl->visual[v].filename.View()) std::abort();
    }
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
    CheckVisualPool(bytes);
    return 0;
}
