#pragma once
// The particle definition file (version 5): a version, an emitter count and that many emitter
// records, little-endian. Names are 256 bytes (a length byte and 255 characters); stages are
// fixed 211-byte records. The reader trusts no count: each is checked against its limit and the
// bytes left, and a file that breaks one is refused whole with the reason.
//
// Pure data: reading makes templates without loading their pictures (the engine does that), so
// lumora-tool and the loading thread can both use it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TParticleEmitter;

inline constexpr int32_t PARTICLE_FILE_VERSION = 5;
inline constexpr int32_t MAX_PARTICLE_POOL_SIZE = 10000;
inline constexpr int32_t MAX_PARTICLE_STAGES = 64;
// The smallest emitter record: its fixed fields, the smallest shape and two stages.
inline constexpr std::size_t MIN_EMITTER_RECORD_SIZE = 584 + 4 + 12 + 4 + 2 * 211;

struct TParticleFileContents {
    int32_t m_Version = PARTICLE_FILE_VERSION;
    std::vector<std::shared_ptr<TParticleEmitter>> m_Emitters;  // templates, in file order
};

enum class TParticleFileError { None, InvalidFormat, Refused };

// Reads a whole definition file. On InvalidFormat only m_Version is set; on Refused vError says
// what was wrong and where, and no emitter is returned.
TParticleFileError DecodeParticleFile(std::span<const uint8_t> vData,
                                      TParticleFileContents& vContents, std::string& vError);
// Writes a definition file; unused name bytes are zero. An emitter without a shape is written
// with a point shape at its origin.
std::vector<uint8_t> EncodeParticleFile(const TParticleFileContents& vContents);
