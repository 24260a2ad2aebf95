#pragma once
// The one way to open content: pck_LoadFile turns a data name into the path of a real file that
// any library can open. Loose files below the application folder always win; otherwise the entry
// of data.pak is extracted, unscrambled, into the private temporary folder. Transient extracts
// live until the next transient request; persistent ones until released or pck_End. Every
// operation runs whole under one lock, so the main and loading threads may both call it.

#include <cstdint>
#include <filesystem>
#include <string>

// The content key that ships with the game's archives (a setting; see properties.ini).
inline constexpr const char* DEFAULT_CONTENT_KEY = "7";

// Opens the archive `Filename` (a data name or a trusted path) with the content key. False when
// it is absent or refused (the reason is logged); lookups then use loose files alone.
bool pck_SetDataSource(const std::string& Filename, const std::string& Passwd);

// `path` := a readable file for the content `Filename`, or "" when there is none.
void pck_LoadFile(const std::string& Filename, bool vPersistantFile, std::string& path);
std::string pck_LoadFile(const std::string& Filename, bool vPersistantFile = false);

// Whether the content exists, as a loose file or in the archive (nothing is extracted).
bool pck_FileExists(const std::string& name);
// Size of the loose file or of the packed entry; 0 when neither exists.
int64_t pck_getFileSize(const std::string& name);
// Releases an extracted file (deleting it unless auto-delete is off). Loose paths are untouched.
void pck_EndFile(const std::string& path);
// Deletes every extracted file that is not persistent.
void pck_PurgeFiles();
void pck_SetAutoDelete(bool value);
// Whether a persistent extract has that file name (folder ignored, case ignored).
bool isPersistentFile(const std::string& name);
// Releases everything, removes the temporary folder and closes the archive.
void pck_End();

// Extracts the entry `Identifier` to `FileName`, replacing what is there.
bool PAK_ExtractFile(const std::string& Identifier, const std::string& FileName);
int64_t PAK_ExtractFileSize(const std::string& Identifier);

// The private temporary folder (created on first use, mode 0700); empty when it cannot be made.
std::filesystem::path pck_TempFolder();
