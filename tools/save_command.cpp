// lumora-tool save: look into saved games. `dump` prints a progress.save as JSON with the offset
// of every part; `check` tells which save of a profile folder the game would load and why,
// without changing anything in it.

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "tools/commands.h"
#include "world/profile.h"
#include "world/progress_file.h"
#include "world/save_files.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// CLI11 does not print a RuntimeError's text, so the message goes to stderr first.
[[noreturn]] void Fail(const std::string& message) {
    // Prefixing the tool and command name lets the message be told apart from the JSON on stdout.
    std::cerr << "lumora-tool save: " << message << "\n";
    // The exit code is 1 for every failure reported through Fail.
    throw CLI::RuntimeError(1);
}

// Stored 8-bit text as JSON (which wants UTF-8).
template <class T>
std::string Text(const T& shortString) {
    // Works for any stored string type with View(). The result is UTF-8 so nlohmann::json accepts
    // it.
    return lumora::Windows1252ToUtf8(shortString.View());
}

// ordered_json keeps keys in insertion order, so the dump lists the fields in the order written
// here, not sorted.
ordered_json ProfileFields(const TProfile& p) {
    ordered_json fields;
    fields["version"] = p.version;
    fields["progressionID"] = p.progressionID;
    fields["currLens"] = p.currLens;
    fields["levelID"] = p.levelID;
    fields["currentScreenSetID"] = p.currentScreenSetID;
    fields["levelsCopied"] = p.m_LevelsCopied;
    fields["currLoc"] = p.currLoc;
    fields["hasBook"] = p.hasBook;
    fields["currPoints"] = p.currPoints;
    fields["totalNumPoints"] = p.totalNumPoints;
    fields["currentGameScreen"] = p.currentGameScreen;
    fields["startCutscenePlayed"] = p.startCutscenePlayed;
    fields["endCutscenePlayed"] = p.endCutscenePlayed;
    fields["startCutsceneFile"] = Text(p.startCutsceneFile);
    fields["endCutsceneFile"] = Text(p.endCutsceneFile);
    ordered_json variables = ordered_json::array();
    for (std::size_t i = 0; i < p.variable.size(); ++i) {
        const TStoryVariable& v = p.variable[i];
        // Variables with a zero number and an empty string are skipped, but each kept one carries
        // its index. If only variable 7 is set, the array holds one entry with index 7.
        if (v.floatValue == 0 && v.stringValue.Empty()) continue;
        variables.push_back(
            {{"index", i}, {"float", v.floatValue}, {"string", Text(v.stringValue)}});
    }
    fields["variables"] = variables;
    ordered_json named = ordered_json::array();
    // The stored count is clamped into 0..MAX_GLOBAL_VARS before the loop. A count of -3 reads no
    // entries, and one above the limit reads only up to the limit.
    for (int i = 0; i < std::clamp(p.nbFriendlyVariables, 0, MAX_GLOBAL_VARS); ++i) {
        const itemFriendlyVar& v = p.friendlyVariable[i];
        named.push_back(
            {{"key", Text(v.key)}, {"float", v.floatValue}, {"string", Text(v.stringValue)}});
    }
    fields["friendlyVariables"] = named;
    fields["levelComplete"] = p.levelComplete;
    fields["screensetComplete"] = p.screensetComplete;
    fields["currentLocationPageFound"] = p.m_CurrentLocationPageFound;
    ordered_json screens = ordered_json::array();
    for (const TScreenTrackerRecord& s : p.completionScreens) {
        screens.push_back({{"level", s.level},
                           {"screen", s.screen},
                           {"screenSet", Text(s.screenSet)},
                           {"done", s.currNumEvents},
                           {"total", s.totalNumEvents}});
    }
    fields["completionTracker"] = screens;
    ordered_json tasks = ordered_json::array();
    for (const TTaskRecord& t : p.tasks) {
        tasks.push_back({{"label", Text(t.label)},
                         {"parent", Text(t.parentLabel)},
                         {"hintLevel", t.hintLevel}});
    }
    fields["tasks"] = tasks;
    ordered_json inventory = ordered_json::array();
    for (const TInventoryItemRecord& item : p.inventory) {
        inventory.push_back({{"name", Text(item.name)},
                             {"count", item.numItems},
                             {"usesLeft", item.numberOfUsesLeft}});
    }
    fields["inventory"] = inventory;
    ordered_json lists = ordered_json::array();
    for (const TSceneItemsToFindRecord& scene : p.itemsToFind.scenes) {
        ordered_json entries = ordered_json::array();
        for (const TItemToFindEntry& e : scene.entries) {
            // A group lists its name and its members' item names. Any other entry type prints only
            // its single item name.
            if (e.type == ITEM_TO_FIND_GROUP) {
                ordered_json members = ordered_json::array();
                for (const TItemToFindRecord& m : e.members) members.push_back(Text(m.itemName));
                entries.push_back({{"group", Text(e.groupName)}, {"members", members}});
            } else {
                entries.push_back({{"item", Text(e.single.itemName)}});
            }
        }
        lists.push_back({{"screenSet", Text(scene.sceneName)}, {"entries", entries}});
    }
    fields["itemsToFind"] = lists;
    // Only the size of the vignette states and the number of dialogs are printed, not their
    // contents.
    fields["vignetteSaveStateBytes"] = p.vignetteStates.bytes.size();
    fields["dialogs"] = p.dialogs.size();
    fields["hintButton"] = {{"charged", p.hintButton.charged},
                            {"firstClick", p.hintButton.firstClick},
                            {"visible", p.hintButton.visible},
                            {"stencilY", p.hintButton.stencilY}};
    fields["scarfVisible"] = p.scarfVisible;
    return fields;
}

// Damaged, and any value outside the three named ones, reads as "damaged".
const char* ResultName(TProgressReadResult result) {
    switch (result) {
        case TProgressReadResult::Loaded:
            return "readable";
        case TProgressReadResult::OutOfDate:
            return "out of date";
        case TProgressReadResult::Damaged:
            break;
    }
    return "damaged";
}

void Dump(const fs::path& file) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(file, bytes, error)) Fail(error);
    TProfile profile("dump");
    TProgressLayout layout;
    // The layout collects each section's name and offset as decoding reaches it, so it is filled
    // even when decoding stops early.
    const TProgressReadResult result = DecodeProgress(bytes, profile, false, error, &layout);
    ordered_json out;
    out["file"] = file.string();
    out["size"] = bytes.size();
    out["state"] = ResultName(result);
    // The error text goes into the JSON only when the file did not load.
    if (result != TProgressReadResult::Loaded) out["error"] = error;
    ordered_json sections = ordered_json::array();
    // Sections are printed in every state, so a damaged file still shows how far the reader got.
    for (const TProgressSection& section : layout.sections) {
        sections.push_back({{"name", section.name}, {"offset", section.offset}});
    }
    out["sections"] = sections;
    if (result == TProgressReadResult::Loaded) {
        out["end"] = layout.end;
        // The count of bytes after the last decoded part. For a 1200-byte file whose layout ends
        // at 1180, it is 20.
        out["ignoredTrailingBytes"] = bytes.size() - layout.end;
        out["fields"] = ProfileFields(profile);
    }
    // The JSON is printed before Fail, so stdout holds the partial report even when the command
    // exits with 1.
    std::cout << out.dump(2) << "\n";
    if (result != TProgressReadResult::Loaded) Fail(file.string() + ": " + error);
}

// Broken, and any value outside the named ones, reads as "broken".
const char* PairStateName(TPairState state) {
    switch (state) {
        case TPairState::Missing:
            return "missing";
        case TPairState::Unchecked:
            return "no manifest";
        case TPairState::Whole:
            return "whole";
        case TPairState::Broken:
            break;
    }
    return "broken";
}

ordered_json PairJson(const TPairCheck& check, const std::string& readError) {
    ordered_json pair;
    pair["state"] = PairStateName(check.state);
    // A generation number is shown only for the two states that came with a manifest, Whole and
    // Broken.
    if (check.state == TPairState::Whole || check.state == TPairState::Broken) {
        pair["generation"] = check.manifest.generation;
    }
    // A pair's problem appears only when reading it left an error text.
    if (!readError.empty()) pair["problem"] = readError;
    return pair;
}

void Check(const fs::path& folder, bool checkVersion) {
    std::error_code ec;
    // The error_code overload does not throw. A missing path and a path that is a file both give
    // the same message.
    if (!fs::is_directory(folder, ec)) Fail(folder.string() + " is not a folder");
    TProfileFolderReport report =
        InspectProfileFolder(folder, folder.filename().string(), checkVersion);
    ordered_json out;
    out["folder"] = folder.string();
    out["current"] = PairJson(report.current, report.currentError);
    out["backup"] = PairJson(report.backup, report.backupError);
    // Each choice sets both "loads" and a "why" sentence, so the JSON always carries the two keys.
    switch (report.choice) {
        case TLoadChoice::Nothing:
            out["loads"] = "nothing";
            out["why"] = "there is no progress.save: the game does not load this profile";
            break;
        case TLoadChoice::Current:
            out["loads"] = "current";
            // Current is explained by its pair state: Whole means the manifest matched, and any
            // other state is described as a folder with no manifest.
            out["why"] = report.current.state == TPairState::Whole
                             ? "progress.save and the screen-set copies match the manifest"
                             : "no manifest (another writer's folder): the files are read as "
                               "they are, and they read";
            break;
        case TLoadChoice::Backup:
            out["loads"] = "backup";
            out["why"] = "the current save cannot be used; the backup matches its manifest";
            break;
        case TLoadChoice::Snapshot:
            out["loads"] = "snapshot " + std::to_string(report.progression);
            out["why"] = "no save can be used; the story snapshot of progression point " +
                         std::to_string(report.progression) +
                         " is restored when the game ships it, else a new game starts";
            break;
        case TLoadChoice::NewGame:
            out["loads"] = "new game";
            out["why"] =
                "no save can be used and no progression point is readable; the files "
                "are moved to an unreadable-<date> folder and a new game starts";
            break;
    }
    // The level and progression IDs are added only when the report holds a loaded profile.
    if (report.loaded) {
        out["levelID"] = report.loaded->levelID;
        out["progressionID"] = report.loaded->progressionID;
    }
    std::cout << out.dump(2) << "\n";
}

}  // namespace

void AddSaveCommand(CLI::App& app) {
    auto* command = app.add_subcommand("save", "saved games: progress files and profile folders");
    command->require_subcommand(1);

    auto dumpFile = std::make_shared<fs::path>();
    auto* dump = command->add_subcommand(
        "dump",
        "print a progress.save as JSON, with the offset of each part (exit 1 when it "
        "cannot be read; the parts read so far are still printed)");
    dump->add_option("FILE", *dumpFile, "the progress.save file")->required();
    dump->callback([dumpFile] { Dump(*dumpFile); });

    auto checkFolder = std::make_shared<fs::path>();
    // The flag defaults to false. The callback passes its negation, so the version is checked
    // unless --no-version-check is given.
    auto noVersionCheck = std::make_shared<bool>(false);
    auto* check = command->add_subcommand(
        "check",
        "tell which save of a profile folder the game would load and why, as JSON "
        "(nothing in the folder is changed)");
    check->add_option("PROFILE_FOLDER", *checkFolder, "the profile's folder")->required();
    check->add_flag("--no-version-check", *noVersionCheck,
                    "accept a save of another version, as the game's second load does");
    check->callback([checkFolder, noVersionCheck] { Check(*checkFolder, !*noVersionCheck); });
}
