/*
 * Rereads the live screen set when its loose file changes on disk, polling from the engine's
 * update and drawing its messages from the render hook. One static TWatch holds the watched data
 * name, its resolved path, the last time-and-size stamp, the poll clock and the lines on screen. A
 * poll runs at most every 250 ms, and only at a quiet moment. A new screen set name only
 * rebaselines the watch; a changed stamp on the same name calls Reload, which plans the kept
 * scripts against the live level before the cache is cleared and the set is loaded again.
 */
#include "shell/game/level_watch.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "base/log.h"
#include "platform/archive/data_names.h"
#include "platform/fonts/font_bank.h"
#include "platform/fonts/fonts.h"
#include "shell/engine/game_engine.h"
#include "shell/game/game_screen.h"
#include "shell/screens/screens.h"
#include "story/script_host.h"
#include "world/level_cache.h"
#include "world/level_file.h"
#include "world/level_setup.h"
#include "world/scene_render.h"
#include "world/world_hooks.h"
#include "world/world_state.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* ORIGIN = "LevelWatch";
constexpr uint64_t POLL_INTERVAL_MS = 250;
// Below the location's title, nearly the picture's width.
constexpr float MESSAGE_X = 12.0f / 1024;
constexpr float MESSAGE_TOP = 96.0f / 768;
constexpr float MESSAGE_WIDTH = 0.96f;
constexpr float MESSAGE_GAP = 6.0f / 768;
constexpr size_t MAX_SHOWN_LINES = 12;

// A change is seen only through write time or size, so a rewrite that keeps both goes unnoticed.
struct TFileStamp {
    fs::file_time_type time{};
    uintmax_t size = 0;
    bool operator==(const TFileStamp&) const = default;
};

// path stays empty for a data name that is not a loose file. An empty stamp differs from any real
// one, so a file whose stamp could not be read at the rebaseline is reloaded at the first poll
// that reads it.
struct TWatch {
    std::string file;  // data name of the watched screen set, "" before the first poll
    std::optional<fs::path> path;
    std::optional<TFileStamp> stamp;
    uint64_t lastPoll = 0;
    bool polled = false;
    std::vector<std::string> messages;
};

TWatch& W() {
    static TWatch watch;
    return watch;
}

std::optional<TFileStamp> StampOf(const fs::path& path) {
    std::error_code error;
    TFileStamp stamp;
    stamp.time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    stamp.size = fs::file_size(path, error);
    if (error) return std::nullopt;
    return stamp;
}

// A reported line stays on screen until the next Rebaseline or Reload clears the list.
void Report(const std::string& message) {
    Log.LogError("Watch: " + message, ORIGIN);
    W().messages.push_back(message);
}

// Starts watching the current screen set's file.
void Rebaseline(const std::string& file) {
    TWatch& w = W();
    w.file = file;
    w.messages.clear();
    w.path = lumora::ResolveDataName(file);
    w.stamp = w.path ? StampOf(*w.path) : std::nullopt;
    if (!w.path) {
        Log.LogWarning("Watch: " + file + " is not a loose file; it is not watched", ORIGIN);
        return;
    }
    Log.LogStatus("Watch: watching " + w.path->string(), ORIGIN);
}

const TItemCoreStuff* FindItem(const TLevelCoreStuff& set, const std::string& key) {
    for (const TItemCoreStuff& item : set.item) {
        if (item.key.key.Str() == key) return &item;
    }
    return nullptr;
}

void Reload(const std::string& file, const fs::path& path) {
    W().messages.clear();
    Log.LogStatus("Watch: " + file + " changed on disk, reloading", ORIGIN);
    // The fresh copy only serves the compile check, and it is freed right after planning, before
    // the real load.
    auto fresh = std::make_unique<TLevelCoreStuff>();
    if (!ReadScreenSetFile(path, *fresh)) {
        Report(file + " cannot be read; the screen set stays as it was");
        return;
    }
    // Without a compileScript hook an empty compiler is passed and the plan comes back empty, so
    // every new script is taken as it is.
    const TScriptReloadPlan plan =
        PlanScriptReload(*fresh, level,
                         WorldHooks().compileScript ? TScriptCompiler(WorldHooks().compileScript)
                                                    : TScriptCompiler());
    fresh.reset();
    for (const std::string& message : plan.messages) Report(message);
    // Kept because ResetWorld may move the player. It is put back only when the new file still has
    // that location; location 3, for example, needs nbLocations of at least 4.
    const int location = level.currentLocation;

    // The cache entry goes too: the new file may list other pictures.
    clearLevelCache();
    lastScreensetLoaded.clear();
    if (!LoadScreenSetFromFile(file)) Report(file + " cannot be loaded; the screen set stays");
    // Items that kept their old script get it back before ResetWorld, so the reset runs with the
    // kept sources and not with the failing ones.
    for (TItemCoreStuff& item : level.item) {
        const auto kept = plan.keep.find(item.key.key.Str());
        if (kept != plan.keep.end()) item.source = kept->second;
    }
    ResetWorld(true);
    if (location >= 0 && location < level.nbLocations) level.currentLocation = location;
    PrepareSceneImages();
    LoadLevelData(file);
    PurgeOnDemandVisuals();
    Log.LogStatus("Watch: " + file + " reloaded", ORIGIN);
}

// Whether the world may be replaced now: the game screen, no script running, no fade or move
// under way.
bool QuietMoment() {
    return currentScreen == SCREEN_GAME && !IsScriptRunning() && !transition && !movingTransition &&
           fadingOutCoef <= 0;
}

// Each line goes below the previous one: y grows by the height DisplayPaddedText returns, plus the
// gap. Nothing is drawn off the game screen or without UIFont.
void RenderMessages() {
    const TWatch& w = W();
    if (w.messages.empty() || currentScreen != SCREEN_GAME) return;
    TFont* font = getFont("UIFont");
    if (font == nullptr) return;
    float y = MESSAGE_TOP;
    for (size_t i = 0; i < w.messages.size() && i < MAX_SHOWN_LINES; ++i) {
        y += DisplayPaddedText("Watch: " + w.messages[i], true, *font, MESSAGE_X, y, 1,
                               MESSAGE_WIDTH, 1) +
             MESSAGE_GAP;
    }
}

// Appends step to whatever the hook already holds, so the earlier handler runs first and then
// step.
void Chain(std::function<void()>& slot, void (*step)()) {
    if (!slot) {
        slot = step;
        return;
    }
    slot = [earlier = std::move(slot), step] {
        earlier();
        step();
    };
}

}  // namespace

// Only failures change the plan, and compiled code is thrown away. A failing DOOR script with a
// DOOR item in current puts the old source in keep, and its message ends with ", the previous one
// stays: " and the error. With no such item the message is still added, but the new source is
// loaded.
TScriptReloadPlan PlanScriptReload(const TLevelCoreStuff& fresh, const TLevelCoreStuff& current,
                                   const TScriptCompiler& compile) {
    TScriptReloadPlan plan;
    if (!compile) return plan;
    for (const TItemCoreStuff& item : fresh.item) {
        if (item.source.size < 1) continue;
        std::string code;
        std::string error;
        if (compile(CodeToString(item.source), code, error)) continue;
        const std::string name = item.key.key.Str();
        const TItemCoreStuff* old = FindItem(current, name);
        if (old != nullptr) plan.keep.emplace(name, old->source);
        plan.messages.push_back("script of " + name + " does not compile" +
                                (old != nullptr ? ", the previous one stays: " : ": ") + error);
    }
    return plan;
}

bool PollLevelWatch() {
    TWatch& w = W();
    const uint64_t now = GetTicks();
    // The interval is checked before the quiet moment, and lastPoll moves only on a poll. After a
    // busy stretch, the first quiet frame polls at once.
    if (w.polled && now - w.lastPoll < POLL_INTERVAL_MS) return false;
    if (!QuietMoment()) return false;
    w.polled = true;
    w.lastPoll = now;
    const std::string file = GetCurrentScreenSetFileName();
    if (file.empty()) return false;
    // A different screen set only starts a new baseline, so edits made to its file before it
    // became current are not reloaded.
    if (file != w.file) {
        Rebaseline(file);
        return false;
    }
    if (!w.path) return false;
    const std::optional<TFileStamp> stamp = StampOf(*w.path);
    // A file being rewritten may be missing for a moment: wait until it is back.
    if (!stamp || stamp == w.stamp) return false;
    // Stored before Reload, so a file that fails to read is not tried again until it changes once
    // more.
    w.stamp = stamp;
    Reload(file, *w.path);
    return true;
}

const std::vector<std::string>& LevelWatchMessages() {
    return W().messages;
}

void InstallLevelWatch() {
    TEngineHooks& hooks = EngineHooks();
    Chain(hooks.UpdateAfterScreen, [] { PollLevelWatch(); });
    Chain(hooks.RenderAboveCursor, RenderMessages);
}
