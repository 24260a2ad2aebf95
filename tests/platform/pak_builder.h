/*
 * Builds an archive image in memory: a 15-byte header, then each file's bytes XORed with the
 * repeating key, then a directory of fixed 263-byte entries. Build writes the header last, once
 * the directory offset is known.
 */
#pragma once
// Builds archive bytes field by field, independently of the archive writer, so tests can also
// make broken and lying archives.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test {

// Writes least significant byte first into bytes that must already exist, since it indexes rather
// than appends.
inline void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct PakBuilder {
    std::string key = "7";
    std::vector<std::pair<std::string, std::string>> files;  // entry name, plain bytes

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> bytes(15, 0);
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        for (const auto& [name, data] : files) {
            spans.emplace_back(static_cast<uint32_t>(bytes.size()),
                               static_cast<uint32_t>(data.size()));
            for (size_t i = 0; i < data.size(); ++i) {
                // The key position restarts at 0 for each file; with a two-byte key, a file's
                // third byte uses key[0]. An empty key leaves data unchanged.
                uint8_t k = key.empty() ? 0 : static_cast<uint8_t>(key[i % key.size()]);
                bytes.push_back(static_cast<uint8_t>(data[i]) ^ k);
            }
        }
        uint32_t dirOffset = static_cast<uint32_t>(bytes.size());
        for (size_t f = 0; f < files.size(); ++f) {
            size_t at = bytes.size();
            // Each entry is zero-filled: name in bytes 0..254, cut at 255, then offset and size.
            bytes.resize(at + 263, 0);
            for (size_t i = 0; i < files[f].first.size() && i < 255; ++i) {
                bytes[at + i] = static_cast<uint8_t>(files[f].first[i]);
            }
            PutLE32(bytes, at + 255, spans[f].first);
            PutLE32(bytes, at + 259, spans[f].second);
        }
        const char signature[] = "DIRIVUV";
        for (int i = 0; i < 7; ++i) bytes[i] = static_cast<uint8_t>(signature[i]);
        PutLE32(bytes, 7, dirOffset);
        PutLE32(bytes, 11, static_cast<uint32_t>(files.size() * 64));
        return bytes;
    }
};

}  // namespace test
