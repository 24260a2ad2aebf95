// lumora-tool level: dump a screen-set file as JSON, build one from JSON, resave, migrate from
// the previous format, and compile every item's script. tools/level_json.md describes the JSON.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string_view>

#include "base/log.h"
#include "tools/commands.h"
#include "tools/level/level_tool.h"
#include "world/level_codec.h"
#include "world/level_file.h"
#include "world/level_json.h"
#include "world/text_1252.h"

namespace fs = std::filesystem;

namespace {

// CLI11 does not print a RuntimeError's text, so the message goes to stderr first.
[[noreturn]] void Fail(const std::string& message) {
    // Prints the message with the tool's prefix and leaves through CLI11 with exit code 1.
    std::cerr << "lumora-tool level: " << message << "\n";
    throw CLI::RuntimeError(1);
}

// A log line's message: without the warning or error mark, the time and the line break.
std::string LogMessage(std::string_view line) {
    // Each mark is removed at most once, the error mark checked before the warning mark.
    for (std::string_view mark : {"** ERROR **:", "== WARNING ==:"}) {
        if (line.starts_with(mark)) line.remove_prefix(mark.size());
    }
    const auto digit = [&line](size_t i) { return line[i] >= '0' && line[i] <= '9'; };
    // Removes a leading HH:MM:SS: time; for example "12:34:56:bad header" becomes "bad header".
    if (line.size() >= 9 && digit(0) && digit(1) && line[2] == ':' && digit(3) && digit(4) &&
        line[5] == ':' && digit(6) && digit(7) && line[8] == ':') {
        line.remove_prefix(9);
    }
    // When the line holds only line breaks, find_last_not_of gives npos, and npos + 1 wraps to 0,
    // so the result is empty.
    return std::string(line.substr(0, line.find_last_not_of("\r\n") + 1));
}

// The reader explains a refusal in the log; the tool has no log file, so show the last line.
std::string LastLogLine() {
    const TLogger::Excerpt excerpt = Log.GetExcerpt();
    // Searches BottomLine from its end, then TopLine from its end, and returns the first non-empty
    // line; "unknown reason" when every line is empty.
    for (auto line = excerpt.BottomLine.rbegin(); line != excerpt.BottomLine.rend(); ++line) {
        if (!line->empty()) return LogMessage(*line);
    }
    for (auto line = excerpt.TopLine.rbegin(); line != excerpt.TopLine.rend(); ++line) {
        if (!line->empty()) return LogMessage(*line);
    }
    return "unknown reason";
}

// With `previous`, the file is read as the previous format and migrated into the current
// structure. A read failure ends the command through Fail.
std::unique_ptr<TLevelCoreStuff> ReadLevel(const fs::path& file, bool previous) {
    if (previous) {
        auto lvl = std::make_unique<TLevelCoreStuffPrevious>();
        if (!ReadPreviousScreenSetFile(file, *lvl))
            Fail("cannot read " + file.string() + ": " + LastLogLine());
        auto migrated = std::make_unique<TLevelCoreStuff>();
        MigrateLevel(*lvl, *migrated);
        return migrated;
    }
    auto lvl = std::make_unique<TLevelCoreStuff>();
    if (!ReadScreenSetFile(file, *lvl)) Fail("cannot read " + file.string() + ": " + LastLogLine());
    return lvl;
}

std::string SafeFileStem(int index, const std::string& itemName) {
    std::ostringstream name;
    // width and fill pad only the index: 7 with "Door 2/a" gives "007_Door_2_a". The index prefix
    // keeps stems apart when two names reduce to the same characters.
    name.width(3);
    name.fill('0');
    name << index << '_';
    for (char c : itemName) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        name << (plain ? c : '_');
    }
    return name.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    // Binary mode keeps the bytes unchanged, and trunc replaces any existing file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.good()) Fail("cannot write " + path.string());
}

std::optional<std::string> ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // nullopt only when the file cannot be opened.
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Dump(const fs::path& file, const fs::path& out, bool previous) {
    const auto lvl = ReadLevel(file, previous);
    // Without --out, the JSON goes to stdout from the one-argument LevelToJson and no script files
    // are written.
    if (out.empty()) {
        std::cout << LevelToJson(*lvl).dump(2) << '\n';
        return;
    }
    // Scripts go to a folder beside the JSON and are referenced relative to it.
    const fs::path scriptFolder = out.stem().string() + "_scripts";
    const fs::path base = out.parent_path();
    bool folderMade = false;
    const TScriptSink sink = [&](int index, const std::string& itemName,
                                 const std::string& source) {
        // The folder is made on the first script only, so a level without scripts leaves no empty
        // folder.
        if (!folderMade) {
            fs::create_directories(base / scriptFolder);
            folderMade = true;
        }
        const fs::path reference = scriptFolder / (SafeFileStem(index, itemName) + ".pas");
        // Scripts are held in Windows-1252 and written as UTF-8; Build converts them back through
        // ScriptTextTo1252.
        WriteText(base / reference, lumora::text::Utf8From1252(source));
        // generic_string uses forward slashes, so the reference reads the same on every platform.
        return reference.generic_string();
    };
    WriteText(out, LevelToJson(*lvl, sink).dump(2) + "\n");
}

void Build(const fs::path& jsonFile, const fs::path& out) {
    const auto text = ReadText(jsonFile);
    if (!text) Fail("cannot read " + jsonFile.string());
    // ordered_json keeps keys in file order; a parse error is reported with the file name.
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(*text);
    } catch (const nlohmann::json::exception& error) {
        Fail(jsonFile.string() + ": " + error.what());
    }
    const fs::path base = jsonFile.parent_path();
    const TScriptSource scripts =
        [&base](const std::string& reference) -> std::optional<std::string> {
        auto source = ReadText(base / fs::path(reference));
        if (!source) return std::nullopt;
        return ScriptTextTo1252(*source);
    };
    auto lvl = std::make_unique<TLevelCoreStuff>();
    try {
        LevelFromJson(json, scripts, *lvl);
    } catch (const TLevelJsonError& error) {
        Fail(jsonFile.string() + ": " + error.what());
    }
    // Nothing is written when LevelFromJson throws, because Fail leaves first.
    if (!WriteScreenSetFile(out, *lvl)) Fail("cannot write " + out.string() + ": " + LastLogLine());
}

// Reads and writes the current format only, with no migration.
void Resave(const fs::path& file, const fs::path& out) {
    const auto lvl = ReadLevel(file, false);
    if (!WriteScreenSetFile(out, *lvl)) Fail("cannot write " + out.string() + ": " + LastLogLine());
}

void Migrate(const fs::path& file, const fs::path& out) {
    const auto bytes = ReadText(file);
    if (!bytes) Fail("cannot read " + file.string());
    // The game's migration skips such a file; say so in its words rather than misread it.
    if (LooksLikeCurrentFormat(
            std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()))) {
        std::cout << "Already at format 38, skipped:" << file.string() << "\n";
        std::error_code error;
        // When OUT does not exist yet, equivalent sets `error` and returns false, so the bytes are
        // copied; when OUT is the input file itself, nothing is written.
        if (!fs::equivalent(file, out, error)) {
            WriteText(out, *bytes);
            std::cout << "copied unchanged to " << out.string() << "\n";
        }
        return;
    }
    const auto lvl = ReadLevel(file, true);
    if (!WriteScreenSetFile(out, *lvl)) Fail("cannot write " + out.string() + ": " + LastLogLine());
}

}  // namespace

void AddLevelCommand(CLI::App& app) {
    auto* level = app.add_subcommand("level", "screen-set files (.level, format 38)");
    level->require_subcommand(1);

    // One set of options is shared by every subcommand; require_subcommand(1) lets only one of
    // them run.
    struct TOptions {
        std::string file, out, json;
        bool previous = false;
    };
    auto options = std::make_shared<TOptions>();

    auto* dump = level->add_subcommand(
        "dump",
        "print a screen-set file as JSON (or write it with --out, scripts as .pas files "
        "in <name>_scripts/ beside it); tools/level_json.md describes the format");
    dump->add_option("FILE", options->file, "screen-set file")->required();
    dump->add_option("--out", options->out, "write the JSON to this file instead of stdout");
    dump->add_flag("--previous", options->previous, "the file is in the previous format");
    dump->callback([options] { Dump(options->file, options->out, options->previous); });

    auto* build = level->add_subcommand(
        "build",
        "build a screen-set file from JSON; script files are named relative to the JSON "
        "(see tools/level_json.md)");
    build->add_option("JSON", options->json, "screen set as JSON")->required();
    build->add_option("OUT", options->out, "screen-set file to write")->required();
    build->callback([options] { Build(options->json, options->out); });

    auto* resave = level->add_subcommand("resave", "load a screen-set file and save it again");
    resave->add_option("FILE", options->file)->required();
    resave->add_option("OUT", options->out)->required();
    resave->callback([options] { Resave(options->file, options->out); });

    auto* migrate = level->add_subcommand(
        "migrate",
        "convert a previous-format file to format 38 (a file already at format 38 is "
        "left as it is, or copied unchanged to OUT)");
    migrate->add_option("IN", options->file)->required();
    migrate->add_option("OUT", options->out)->required();
    migrate->callback([options] { Migrate(options->file, options->out); });

    AddLevelScriptsCommand(*level);
}
