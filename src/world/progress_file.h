#pragma once
// progress.save: the profile's fields and the other parts' records, in their fixed order and
// layout (little-endian, no tags or lengths between fields). The reader checks every count,
// index and enumeration and refuses the file rather than trusting a value it cannot use. Plain
// data in, plain data out: any thread may call these.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TProfile;

// Where each part of the file starts, for `lumora-tool save dump` and for tests.
struct TProgressSection {
    std::string name;
    std::size_t offset = 0;
};
struct TProgressLayout {
    std::vector<TProgressSection> sections;
    std::size_t end = 0;  // where the last record ends (bytes beyond it are ignored)
};

enum class TProgressReadResult {
    Loaded,
    OutOfDate,  // the version differs from SAVE_VERSION and the check was asked for
    Damaged,    // cut short, or a value no writer of this layout puts there
};

std::vector<uint8_t> EncodeProgress(const TProfile& profile, TProgressLayout* layout = nullptr);

// Decodes into `out` (its name is kept); on any result but Loaded `out` keeps the version and
// progression read so far and `error` says why.
TProgressReadResult DecodeProgress(std::span<const uint8_t> bytes, TProfile& out, bool checkVersion,
                                   std::string& error, TProgressLayout* layout = nullptr);

// The progression point stored in the file's header, or -1 when the header cannot be read or
// holds no sensible value.
int32_t StoredProgression(std::span<const uint8_t> bytes);
