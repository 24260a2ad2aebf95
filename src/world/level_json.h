#pragma once
// A screen set as JSON, for content authors: `lumora-tool level dump` writes it and
// `lumora-tool level build` reads it back (the format is described in tools/level_json.md).
// Texts are UTF-8 in JSON and Windows-1252 in the file.

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "world/level_records.h"

class TLevelJsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Given an item index, its name and its source, returns the file name to reference from the
// JSON; without a sink scripts are written inline as "sourceText".
using TScriptSink = std::function<std::string(int itemIndex, const std::string& itemName,
                                              const std::string& source)>;
// Returns the text of the script file named by an item's "script" field, or nothing.
using TScriptSource = std::function<std::optional<std::string>(const std::string& reference)>;

nlohmann::ordered_json LevelToJson(const TLevelCoreStuff& lvl, const TScriptSink& sink = {});
// Throws TLevelJsonError naming the faulty field.
void LevelFromJson(const nlohmann::ordered_json& json, const TScriptSource& scripts,
                   TLevelCoreStuff& out);
