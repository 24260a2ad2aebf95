#pragma once
// What the world engine needs from the layers above it (archive, labels, glints, script host,
// profile, completion tracker, screen). Each hook is installed by its owner at start-up; an
// empty hook means the feature is absent and the world carries on without it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct TWorldHooks {
    // Turns a data name into a readable file; nothing when no such data exists. The default
    // accepts only relative names without ".." components (see DefaultDataResolver).
    std::function<std::optional<std::string>(const std::string& dataName)> resolveDataName;
    // Part of the load: the screen set's own label file.
    std::function<void(const std::string& labelsFile)> loadDynamicLabels;
    // Told after a new screen set became live.
    std::function<void()> onLevelChanged;
};

TWorldHooks& WorldHooks();

// The resolver used when none is installed: maps backslashes to '/', refuses absolute names,
// drive prefixes, empty and ".." components, and answers only for existing regular files.
std::optional<std::string> DefaultDataResolver(const std::string& dataName);
