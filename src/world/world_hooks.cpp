#include "world/world_hooks.h"

#include <filesystem>
#include <string_view>

TWorldHooks& WorldHooks() {
    static TWorldHooks hooks;
    return hooks;
}

namespace {

bool SafeComponent(std::string_view part) {
    return !part.empty() && part != "." && part != ".." && part.find(':') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> DefaultDataResolver(const std::string& dataName) {
    if (dataName.empty() || dataName.front() == '\\' || dataName.front() == '/') return {};
    std::string native;
    std::size_t start = 0;
    while (start <= dataName.size()) {
        std::size_t end = dataName.find_first_of("\\/", start);
        if (end == std::string::npos) end = dataName.size();
        const std::string_view part(dataName.data() + start, end - start);
        if (!SafeComponent(part)) return {};
        if (!native.empty()) native += '/';
        native += part;
        start = end + 1;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(native, ec)) return {};
    return native;
}
