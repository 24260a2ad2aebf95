#pragma once
// Localised labels: every text the player reads is named by a label key and looked up here.
// Two tables: the static labels read once at start-up, and the dynamic labels that each screen
// set replaces with its own file; dynamic texts win. A missing label reads as its own name, so
// gaps in a translation stay visible and the game stays playable.
//
// Label files are UTF-16 (a FF FE or FE FF mark selects the byte order, no mark means
// little-endian), one "NAME=text" per line; lines whose trimmed name is empty or starts with "#"
// are ignored. Names match ignoring case; texts are returned exactly as written.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TLabelLine {
    std::u16string Name;
    std::u16string Text;
};

// The kept lines of a label file, in file order.
std::vector<TLabelLine> ParseLabels(std::span<const uint8_t> bytes);

// Fills the static table from a content name (resolved through the file source of files.h).
void LoadLabels(const std::string& FileName);
// Replaces the dynamic table, unless the file does not exist (the old table then stays).
void LoadDynamicLabels(const std::string& FileName);
// Empties both tables.
void ClearLabels();

std::u16string GetLabel(std::string_view name);
std::u16string GetLabelFromLabelFile(std::string_view name);
int getLabelsIndex(std::string_view name);
int getDynamicLabelsIndex(std::string_view name);

// UTF-16 as UTF-8 (the font boundary, logs and tools); unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Windows-1252 bytes as UTF-16.
std::u16string Windows1252ToUtf16(std::string_view text);
