/*
 * Parses the manifest JSON and checks the shape every entry shares. An entry must be an object
 * with string "name" and "make", the name must be accepted by DataNameToPath, the maker must be
 * one of KNOWN_MAKERS, and the name must not fold to an earlier one. A bad entry is reported into
 * the caller's errors and skipped while the loop goes on, so one run lists every problem. Entries
 * that pass are copied whole into the Manifest for their makers to read.
 */
#include "tools/content/manifest.h"

#include <array>
#include <set>

#include "tools/content/data_name.h"

namespace content {

namespace {

constexpr std::array<std::string_view, 8> KNOWN_MAKERS = {
    "picture", "sound", "labels", "copy", "font", "font-licence", "level",
    "particles"};

std::string Describe(size_t index, const nlohmann::json& entry) {
    // The name is added when one is readable, as in "entry 3 (data\black.jpg)"; a malformed entry
    // is still located by its index.
    std::string where = "entry " + std::to_string(index);
    if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
        where += " (" + entry["name"].get<std::string>() + ")";
    return where;
}

// Checks one entry; returns an empty string when it is sound, else the problem.
std::string CheckEntry(const nlohmann::json& entry) {
    // The checks run in order, each only after the earlier ones pass, so the get<std::string>
    // calls below only ever see strings.
    if (!entry.is_object()) return "is not an object";
    if (!entry.contains("name") || !entry["name"].is_string()) return "has no \"name\" string";
    if (!entry.contains("make") || !entry["make"].is_string()) return "has no \"make\" string";
    if (!DataNameToPath(entry["name"].get<std::string>()))
        return "has an unusable data name (absolute, empty component, \"..\" or control "
               "character)";
    if (!IsKnownMaker(entry["make"].get<std::string>()))
        return "names an unknown maker \"" + entry["make"].get<std::string>() + "\"";
    return {};
}

}  // namespace

bool IsKnownMaker(std::string_view make) {
    for (std::string_view known : KNOWN_MAKERS)
        if (known == make) return true;
    return false;
}

Manifest ParseManifest(std::string_view text, std::vector<std::string>& errors) {
    Manifest manifest;
    // Parsing is done without exceptions, so a failure yields a discarded value, and with comments
    // allowed.
    auto root = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, true);
    if (root.is_discarded()) {
        errors.push_back("manifest: not valid JSON");
        return manifest;
    }
    if (!root.is_object() || !root.contains("entries") || !root["entries"].is_array()) {
        errors.push_back("manifest: expected an object with an \"entries\" array");
        return manifest;
    }
    std::set<std::string> seen;
    const auto& entries = root["entries"];
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        std::string problem = CheckEntry(entry);
        if (!problem.empty()) {
            errors.push_back("manifest: " + Describe(i, entry) + " " + problem);
            continue;
        }
        std::string name = entry["name"].get<std::string>();
        // The engine matches data names without regard to case, so two entries that differ
        // only in case would overwrite each other.
        if (!seen.insert(FoldDataName(name)).second) {
            errors.push_back("manifest: " + Describe(i, entry) + " repeats an earlier data name");
            continue;
        }
        // fields keeps the whole entry object, name and make included, for the maker to read its
        // own fields from.
        manifest.entries.push_back({name, entry["make"].get<std::string>(), entry});
    }
    return manifest;
}

}  // namespace content
