#pragma once
// --watch, for content authors: the live screen set is read again when its level file changes on
// disk (loose data only; a screen set read from data.pak is not watched). Every item script of
// the new file is compiled before anything changes; an item whose script does not compile keeps
// the script it had, and the compiler's message is logged and shown on screen until the next
// reload. The player stays at the location they were at. Main thread only: the file's time and
// size are polled from the engine's update.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "world/level_records.h"

// Joins the engine's update (the poll) and render (the messages).
void InstallLevelWatch();

// One poll: reloads when the watched file changed since the last one. Returns true when it
// reloaded. The engine's update calls it on the game screen.
bool PollLevelWatch();

// The lines shown on screen now (empty when none).
const std::vector<std::string>& LevelWatchMessages();

// The compile-first step of a reload. Every script of `fresh` is compiled with `compile`; an item
// whose script fails keeps the source it has in `current` (looked up by item name), listed in
// `keep`, and each failure is a line of `messages`.
struct TScriptReloadPlan {
    std::map<std::string, TScriptCode> keep;
    std::vector<std::string> messages;
};
using TScriptCompiler =
    std::function<bool(const std::string& source, std::string& code, std::string& error)>;
TScriptReloadPlan PlanScriptReload(const TLevelCoreStuff& fresh, const TLevelCoreStuff& current,
                                   const TScriptCompiler& compile);
