#pragma once
// The data.pak format: a 15-byte header ("DIRIVUV", directory offset, 64 x entry count), the
// entries' data, and a directory of 263-byte entries (a 255-byte zero-terminated name, then
// offset and length, 32-bit little-endian). Entry data is scrambled by XOR with the content key,
// byte i with key byte i mod key length. Every count, offset and length is checked against the
// archive's size before anything is read through it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumora {

constexpr std::string_view PAK_SIGNATURE = "DIRIVUV";
constexpr int PAK_HEADER_SIZE = 15;
constexpr int PAK_DIR_SECTION_SIZE = 263;
constexpr int PAK_DIR_LENGTH_UNIT = 64;
constexpr int PAK_NAME_SIZE = 255;
constexpr size_t PAK_MAX_KEY = 255;

struct TPakEntry {
    std::string FileName;  // as stored, for example "\data\cursors\loading.png"
    uint32_t FileOffSet = 0;
    uint32_t FileLength = 0;
};

// XORs `bytes`, which start at byte `position` of an entry, with the key.
void ScrambleBytes(std::span<uint8_t> bytes, uint64_t position, std::string_view key);

// The lookup form of an entry name: trimmed and upper-cased.
std::string PakLookupName(std::string_view name);

class TPakReader {
  public:
    TPakReader() = default;
    ~TPakReader();
    TPakReader(const TPakReader&) = delete;
    TPakReader& operator=(const TPakReader&) = delete;

    // Opens and checks an archive; false with `error` set when it is refused.
    bool Open(const std::filesystem::path& vPath, std::string_view vKey, std::string& error);
    // The same over bytes in memory (tests and fuzzing).
    bool OpenMemory(std::vector<uint8_t> vBytes, std::string_view vKey, std::string& error);
    void Close();
    bool IsOpen() const { return m_Fd >= 0 || m_InMemory; }

    const std::vector<TPakEntry>& Entries() const { return m_Entries; }
    // The first entry whose trimmed, upper-cased name equals the identifier's; nullptr if none.
    const TPakEntry* Find(std::string_view identifier) const;

    // The entry's bytes, unscrambled. False with `error` on an input failure.
    bool ReadEntry(const TPakEntry& entry, std::vector<uint8_t>& out, std::string& error) const;
    // Writes the unscrambled entry to the open descriptor `fd`, in pieces.
    bool CopyEntryTo(const TPakEntry& entry, int fd, std::string& error) const;

  private:
    bool ReadAt(uint64_t offset, void* dest, size_t count) const;
    bool ParseDirectory(std::string& error);

    int m_Fd = -1;
    bool m_InMemory = false;
    std::vector<uint8_t> m_Memory;
    uint64_t m_Size = 0;
    std::string m_Key;
    std::vector<TPakEntry> m_Entries;
    std::unordered_map<std::string, size_t> m_ByName;
};

struct TPakSource {
    std::string Name;            // entry name, "\"-separated with a leading "\"
    std::filesystem::path Path;  // file whose bytes are stored
};

// Writes an archive holding `sources` in order. False with `error` on failure (nothing is left
// at `vArchive` then).
bool WritePak(const std::filesystem::path& vArchive, const std::vector<TPakSource>& sources,
              std::string_view vKey, std::string& error);

// Every regular file below `vFolder`, named "\" + its relative path with backslashes, sorted.
std::vector<TPakSource> CollectPakSources(const std::filesystem::path& vFolder);

}  // namespace lumora
