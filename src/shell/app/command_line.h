#pragma once
// The program's command line: the classic positional words (display mode or developer action,
// back end, screen size; compared upper-cased) and the flags for headless and scripted runs.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TCommandLine {
    std::string Words[3];  // upper-cased, "" when absent
    bool Headless = false;
    bool DebugInfo = false;  // the diagnostic overlay, toggled by the back-quote key
    bool Watch = false;      // the live screen set is reloaded when its level file changes
    int64_t Frames = -1;     // normal shut-down after this many frames; -1 runs until quit
    uint32_t FixedStep = 0;  // ms per frame on a simulated clock; 0 uses real time
    std::string InputFile;
    std::string DataDirectory;  // the application folder; "" is the current directory
    std::vector<std::pair<uint64_t, std::string>> Screenshots;  // frame number, PNG path
    std::string ContactSheetFile;  // PNG grid of the frames the input file marks with "snap"
    std::string SummaryFile;       // text account of the run, written at the end
    std::optional<uint32_t> Seed;  // fixes every random source, for runs that repeat exactly
};

// Parses argv. Returns false when the program should exit at once with `exitCode` (after
// --help, --version or a usage error, which are printed).
bool ParseCommandLine(int argc, char** argv, TCommandLine& commandLine, int& exitCode);

// Developer actions of the first word, for the game-start screen.
extern bool MigrateLevelsRequested;
extern bool LaunchLevelRequested;
extern std::string LaunchLevelName;  // the second word of LAUNCH_LEVEL, as typed

// Applies the positional words over the settings (after GameSettings.ini was read).
void ApplyCommandLineWords(const TCommandLine& commandLine);

inline constexpr const char* LUMORA_VERSION = "0.1";
