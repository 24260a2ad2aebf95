#pragma once
// Data names ("data\Art\Orvane.jpg") as the sample content's manifest writes them, turned into
// relative paths under the folder being built. Names come from a file, so anything that could
// leave that folder is refused.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace content {

// The relative path for a data name, or nothing when the name is empty, absolute, carries a
// drive prefix, or has an empty, "." or ".." component or a control character.
std::optional<std::filesystem::path> DataNameToPath(std::string_view name);

// The name folded to upper case (ASCII only), for the case-insensitive duplicate check.
std::string FoldDataName(std::string_view name);

}  // namespace content
