#pragma once
// Where profiles live: the folder "profile" in the storage folder, one sub-folder per profile
// named after it. A profile name becomes a path only through these checks, whether it was
// typed, read from GameSettings.ini or found in the profile folder.

#include <filesystem>
#include <string>
#include <string_view>

inline constexpr const char* PROFILE_FOLDER = "profile";
inline constexpr const char* SNAPSHOTS_FOLDER = "data\\snapshots\\";

// True when `vName` can name a profile folder: 1 to 32 characters, no separators, no control
// characters, not "." or "..", no "..". Otherwise `reason` says why.
bool IsValidProfileName(std::string_view vName, std::string& reason);

// The storage folder's profile folder.
std::filesystem::path ProfilesRoot();
// The folder of profile `vName` inside it, or an empty path (logged) when the name is refused or
// the folder would not be a plain folder inside the profile folder (a file or a link).
std::filesystem::path ProfileFolder(std::string_view vName);
// The file name, without folder, of a screen set's data name ("data\levels\Farm.level").
std::string ScreenSetCopyName(std::string_view dataName);
