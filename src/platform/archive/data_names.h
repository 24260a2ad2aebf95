#pragma once
// Data names are how content is named everywhere in the game: relative, backslash-separated and
// case-insensitive ("data\Art\UI\UIBar\stencil.png"). This resolver is the one place where such a
// name becomes a real file. It refuses anything that could leave the application folder (absolute
// names, drive prefixes, empty components, "." and ".."), matches every component ignoring case
// with a cached directory index, and accepts absolute paths only inside the trusted roots (the
// storage folder and the private temporary folder).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// The folder data names are relative to (the current directory at start-up, or --data DIR).
void SetApplicationFolder(const std::filesystem::path& vFolder);
std::filesystem::path ApplicationFolder();

// Absolute folders below which real paths may also be used (they are written by the game itself).
void AddTrustedRoot(const std::filesystem::path& vFolder);
void ClearTrustedRoots();

// The components of a relative data name ("/" and "\" both separate), or nothing when the name
// is refused.
std::optional<std::vector<std::string>> SplitDataName(std::string_view name);

// The existing regular file that `name` designates: a data name below the application folder, or
// an absolute path inside a trusted root. Nothing when refused or absent.
std::optional<std::filesystem::path> ResolveDataName(std::string_view name);

// Where `name` should be created: existing folders are matched ignoring case, the missing rest
// is taken as written. Nothing when the name is refused.
std::optional<std::filesystem::path> ResolveDataNameForWrite(std::string_view name);

// Forgets the cached directory listings (after the program itself removed or renamed folders).
void ForgetDirectoryIndex();

}  // namespace lumora
