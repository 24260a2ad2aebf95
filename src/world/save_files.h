#pragma once
// Crash-safe files of a profile folder. Every file is written to a fresh temporary name in the
// same folder, flushed to the disk, renamed over its old name, and then the folder itself is
// flushed. progress.save and the screen-set copies are tied together by a manifest written last
// ("progress.manifest": generation, then each file's size and content hash), so that a crash
// between two files is seen at the next load. Before a new pair is written the previous one is
// kept as the backup (hard links "<file>.bak" and "progress.manifest.bak", so keeping it costs
// no copy). The files themselves keep the layout other writers use; a folder without a
// manifest (another writer's, or an older one) is read as it is.
// Plain file work: any thread may call these, one save of a folder at a time.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* PROGRESS_FILE = "progress.save";
inline constexpr const char* MANIFEST_FILE = "progress.manifest";
inline constexpr const char* BACKUP_SUFFIX = ".bak";

// A 64-bit hash of the bytes (not cryptographic: it tells a torn or mixed pair from a whole one).
uint64_t ContentHash(std::span<const uint8_t> bytes);

struct TManifestEntry {
    std::string file;  // a plain file name inside the profile folder
    uint64_t size = 0;
    uint64_t hash = 0;
};

struct TSaveManifest {
    uint64_t generation = 0;
    std::vector<TManifestEntry> files;

    const TManifestEntry* Find(std::string_view file) const;
};

std::string EncodeManifest(const TSaveManifest& manifest);
// False (with the reason) for anything but a complete manifest of plain file names.
bool DecodeManifest(std::string_view text, TSaveManifest& out, std::string& error);

// Reads a whole file; false with the reason when it is missing or unreadable.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out,
                   std::string& error);

// Writes `bytes` as `path` through a temporary file in the same folder, flushed and renamed,
// then flushes the folder. On failure the old file is untouched and no temporary is left.
bool WriteFileDurably(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                      std::string& error);

// One file of a pair to be saved.
struct TSaveFile {
    std::string file;
    std::vector<uint8_t> bytes;
};

// What a profile folder holds and whether each pair is whole.
enum class TPairState {
    Missing,    // no progress.save
    Unchecked,  // progress.save without a manifest (another writer's folder)
    Whole,      // every file the manifest names is there with its size and hash
    Broken,     // a manifest whose files do not match it
};

struct TPairCheck {
    TPairState state = TPairState::Missing;
    TSaveManifest manifest;
    std::string reason;  // for Broken and Missing
};

// Checks the current pair (`backup` false) or the backup pair of `folder`.
TPairCheck CheckPair(const std::filesystem::path& folder, bool backup);

// Saves a pair into `folder`: keeps the current pair as the backup when `currentIsWhole`, writes
// every file of `changed` durably, then a manifest of generation `previous.generation + 1`
// naming them and the files of `previous` left as they were. `written` receives that manifest.
// False (with the reason) when anything failed; the last whole pair is then still on disk,
// as the current pair or as the backup, and `currentIsWhole` says whether it is the current
// one (so that the next save knows whether to keep it as the backup). A save that succeeded
// but could not keep the previous pair as the backup returns true with `error` saying so.
bool SavePair(const std::filesystem::path& folder, const TSaveManifest& previous,
              bool& currentIsWhole, std::span<const TSaveFile> changed, TSaveManifest& written,
              std::string& error);

// Makes the backup pair the current one again (after a load found the current pair broken).
bool RestoreBackupPair(const std::filesystem::path& folder, const TSaveManifest& backup,
                       std::string& error);

// Removes the temporary files a save interrupted by a crash left in `folder`.
void RemoveLeftoverTemporaries(const std::filesystem::path& folder);
