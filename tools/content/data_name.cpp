/*
 * Checks data names from the manifest and turns them into relative paths: DataNameToPath splits on
 * either slash and refuses any component that could leave the build folder, and FoldDataName gives
 * the key used to catch names that differ only in case or slash direction.
 */
#include "tools/content/data_name.h"

#include <algorithm>

namespace content {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsAcceptableComponent(std::string_view component) {
    if (component.empty() || component == "." || component == "..") return false;
    return std::none_of(component.begin(), component.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == ':';
    });
}

}  // namespace

std::optional<std::filesystem::path> DataNameToPath(std::string_view name) {
    if (name.empty() || IsSeparator(name.front())) return std::nullopt;
    std::filesystem::path path;
    size_t start = 0;
    // Using <= also takes the text after the last separator, so a trailing separator leaves an
    // empty final component and the name is refused: "data\" fails, while "data\a.jpg" gives
    // data/a.jpg.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        std::string_view component = name.substr(start, end - start);
        if (!IsAcceptableComponent(component)) return std::nullopt;
        path /= std::string(component);
        start = end + 1;
    }
    return path;
}

std::string FoldDataName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

}  // namespace content
