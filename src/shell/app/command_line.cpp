/*
 * Turns argv into a TCommandLine with CLI11, then lays its positional words over the settings.
 * ParseCommandLine fills the flags and options and upper-cases up to three positional words. It
 * also makes file names absolute against the starting folder and splits each --screenshot value
 * into a frame and a path. ApplyCommandLineWords runs after GameSettings.ini is read, so its words
 * override the stored display mode, back end and screen size. It also sets the two
 * developer-action flags.
 */
#include "shell/app/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "base/settings.h"
#include "base/text.h"

// Recomputed from the first word on every ApplyCommandLineWords call; false until then.
bool MigrateLevelsRequested = false;
bool LaunchLevelRequested = false;
// Keeps the case the player typed, unlike Words[1], which holds the same word upper-cased.
std::string LaunchLevelName;

namespace {

// Printed by --help after the generated option list; its positional words are the ones
// ApplyCommandLineWords compares.
constexpr const char* FOOTER = R"(Positional words (any case; a missing word may be left out):
  1: WINDOW | FULLSCREEN | MIGRATE_LEVELS | LAUNCH_LEVEL
  2: SOFTWARE | OPENGL | DIRECT3D7 | DIRECT3D   (after LAUNCH_LEVEL: the level's name)
  3: 320X240 | 640X480 | 800X600 | 1024X768
Choices made here are written back to GameSettings.ini at a normal exit.

Input file (--input): one event per line, "<frame> <command> [arguments]", frames from 0:
  move X Y | click X Y | down left|middle|right | up left|middle|right | wheel up|down
  keydown KEY | keyup KEY | press KEY (down, then up on the next frame)
  focus lost|gained | quit
  snap (no input: the frame goes into the --contact-sheet)
  KEY is a letter or digit, escape, return, space, tab, backspace, backquote, up, down,
  left, right, f4, lalt, ralt, lctrl, rctrl, lshift, rshift, or a key code. "#" starts a
  comment line.

Files: log $XDG_DATA_HOME/Orvane/Lumora/lumora.log; settings GameSettings.ini in the storage
folder (same folder unless properties.ini says otherwise); profiles in its "profile" folder.)";

// Splits at the first colon, so the file part may itself hold colons: "25:shots/a.png" gives frame
// 25 and the absolute form of shots/a.png. Fails on a missing colon, on an empty file part as in
// "25:", or on a frame below 1 such as "0:a.png".
bool ParseScreenshot(const std::string& text, std::pair<uint64_t, std::string>& shot) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    auto frame = lumora::ParseInteger(std::string_view(text).substr(0, colon));
    if (!frame || *frame < 1) return false;
    // The program moves into the application folder at start-up: a relative name means the
    // folder the player started from.
    std::error_code ignored;
    std::string file = std::filesystem::absolute(text.substr(colon + 1), ignored).string();
    shot = {static_cast<uint64_t>(*frame), file};
    return true;
}

}  // namespace

// On success commandLine holds only what was given, and everything else keeps its defaults.
// Otherwise exitCode is CLI11's status for help, version or a parse error, or 2 for a malformed
// --screenshot.
bool ParseCommandLine(int argc, char** argv, TCommandLine& commandLine, int& exitCode) {
    CLI::App app{"Lumora: a hidden-object adventure", "lumora"};
    app.footer(FOOTER);
    app.set_version_flag("--version", std::string("lumora ") + LUMORA_VERSION);
    std::vector<std::string> words;
    std::vector<std::string> screenshots;
    app.add_option("words", words, "Display mode or action, back end, screen size")->expected(0, 3);
    app.add_flag("--headless", commandLine.Headless,
                 "Run without a display (dummy video driver; dummy audio unless SDL_AUDIODRIVER names another)");
    app.add_flag("--debug-info", commandLine.DebugInfo,
                 "Show the diagnostic overlay; the back-quote key then toggles it");
    app.add_flag("--watch", commandLine.Watch,
                 "Reload the current screen set when its level file changes on disk (loose data "
                 "only); a script that does not compile keeps the previous one");
    app.add_option("--frames", commandLine.Frames, "Shut down normally after N frames")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--fixed-step", commandLine.FixedStep,
                   "Advance the frame clock by exactly MS per frame (no waiting)")
        ->check(CLI::Range(1, 500));
    app.add_option("--input", commandLine.InputFile, "Scripted input file (format below)");
    app.add_option("--data", commandLine.DataDirectory,
                   "Application folder with data, data_i18n and data.pak (default: current)");
    // One value per occurrence, so that the positional words may follow it.
    app.add_option("--screenshot", screenshots,
                   "N:FILE.png writes the N-th presented frame to FILE.png (repeatable)")
        ->allow_extra_args(false);
    app.add_option(
        "--contact-sheet", commandLine.ContactSheetFile,
        "Writes the frames that the input file marks with snap, numbered, as one PNG grid");
    app.add_option("--summary", commandLine.SummaryFile,
                   "Writes a text summary at the end: screens visited, script events, warnings and "
                   "errors logged");
    uint32_t seed = 0;
    CLI::Option* seedOption = app.add_option(
        "--seed", seed,
        "Seeds every random source with N, so that a fixed-step run repeats exactly");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help text, the version or the error, and yields the status to exit
        // with.
        exitCode = app.exit(error);
        return false;
    }
    // --seed 0 is a valid seed, so presence is read from the option's count rather than from the
    // value.
    if (seedOption->count() > 0) commandLine.Seed = seed;
    // Relative names mean the folder the player started from (the program moves into the
    // application folder).
    for (std::string* file :
         {&commandLine.InputFile, &commandLine.ContactSheetFile, &commandLine.SummaryFile}) {
        // An empty name means the feature is off, so it is left empty rather than turned into a
        // folder.
        if (file->empty()) continue;
        std::error_code ignored;
        *file = std::filesystem::absolute(*file, ignored).string();
    }
    for (size_t i = 0; i < words.size() && i < 3; ++i) {
        commandLine.Words[i] = lumora::UpperCase1252(words[i]);
    }
    // Only LAUNCH_LEVEL reads the second word as a name; its upper-cased copy still sits in
    // Words[1].
    if (commandLine.Words[0] == "LAUNCH_LEVEL" && words.size() > 1) LaunchLevelName = words[1];
    for (const std::string& text : screenshots) {
        std::pair<uint64_t, std::string> shot;
        if (!ParseScreenshot(text, shot)) {
            std::fprintf(stderr, "--screenshot wants N:FILE.png with N from 1, not %s\n",
                         text.c_str());
            // Stops at the first malformed value; screenshots parsed before it are already in
            // commandLine.
            exitCode = 2;
            return false;
        }
        commandLine.Screenshots.push_back(shot);
    }
    return true;
}

// Each word is compared only against its own list, so an unknown or empty word leaves that setting
// as it was. "WINDOW OPENGL 800X600" clears GameFullScreen, sets GameDriver to OPENGL, and sets SW
// and SH to 800 and 600.
void ApplyCommandLineWords(const TCommandLine& commandLine) {
    const std::string& mode = commandLine.Words[0];
    if (mode == "WINDOW") GameFullScreen = false;
    if (mode == "FULLSCREEN") GameFullScreen = true;
    // Unlike the display mode, these two are overwritten on every call, so any other first word
    // clears them.
    MigrateLevelsRequested = mode == "MIGRATE_LEVELS";
    LaunchLevelRequested = mode == "LAUNCH_LEVEL";

    const std::string& driver = commandLine.Words[1];
    if (driver == "SOFTWARE" || driver == "OPENGL" || driver == "DIRECT3D7" ||
        driver == "DIRECT3D") {
        GameDriver = driver;
    }
    const std::string& size = commandLine.Words[2];
    if (size == "320X240") SW = 320, SH = 240;
    if (size == "640X480") SW = 640, SH = 480;
    if (size == "800X600") SW = 800, SH = 600;
    if (size == "1024X768") SW = 1024, SH = 768;
}
