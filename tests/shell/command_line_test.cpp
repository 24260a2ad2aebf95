/*
 * Tests the command-line parser through a Parse helper that prepends a program name and resets its
 * outputs. The tests check parsed flags, positional words, path resolution and refused input. They
 * also check how ApplyCommandLineWords turns the words into global settings and requests.
 */
#include "shell/app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/settings.h"

namespace {

// The vector is taken by value because argv points into its strings, which must live until
// ParseCommandLine returns. exitCode is preset to -1 so a parse that never sets it is visible.
bool Parse(std::vector<std::string> arguments, TCommandLine& commandLine, int& exitCode) {
    // argv[0] is the program name, so the parser sees the test's words from index 1.
    arguments.insert(arguments.begin(), "lumora");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    commandLine = {};
    exitCode = -1;
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), commandLine, exitCode);
}

TEST(CommandLine, FlagsAndPositionalWords) {
    TCommandLine commandLine;
    int exitCode = 0;
    ASSERT_TRUE(Parse({"--headless", "--watch", "window", "--frames", "5", "Direct3D7", "--fixed-step", "20",
                       "--screenshot", "60:a.png", "800x600", "--screenshot", "9:b:c.png", "--data",
                       "/tmp/x", "--input", "in.txt", "--contact-sheet", "out/sheet.png",
                       "--summary", "/tmp/summary.txt", "--seed", "0"},
                      commandLine, exitCode));
    EXPECT_TRUE(commandLine.Headless);
    EXPECT_TRUE(commandLine.Watch);
    EXPECT_EQ(commandLine.Frames, 5);
    EXPECT_EQ(commandLine.FixedStep, 20u);
    // Positional words come back upper-cased and in order, whatever flags sit between them.
    EXPECT_EQ(commandLine.Words[0], "WINDOW");
    EXPECT_EQ(commandLine.Words[1], "DIRECT3D7");
    EXPECT_EQ(commandLine.Words[2], "800X600");
    EXPECT_EQ(commandLine.DataDirectory, "/tmp/x");
    // Files named relative to where the player started stay there after the program moves
    // into the application folder.
    const std::filesystem::path start = std::filesystem::current_path();
    // Relative paths are made absolute against the folder current at parse time; an absolute one
    // such as /tmp/summary.txt stays as given.
    EXPECT_EQ(commandLine.InputFile, (start / "in.txt").string());
    EXPECT_EQ(commandLine.ContactSheetFile, (start / "out/sheet.png").string());
    EXPECT_EQ(commandLine.SummaryFile, "/tmp/summary.txt");
    EXPECT_EQ(commandLine.Seed, 0u) << "a seed of 0 is a seed";
    ASSERT_EQ(commandLine.Screenshots.size(), 2u);
    // The screenshot value splits at its first colon only: 9:b:c.png is frame 9 and the relative
    // file b:c.png.
    EXPECT_EQ(commandLine.Screenshots[1].first, 9u);
    EXPECT_EQ(commandLine.Screenshots[1].second, (start / "b:c.png").string());
}

TEST(CommandLine, UsageErrorsStopWithACode) {
    TCommandLine commandLine;
    int exitCode = 0;
    // Each entry must be refused with a nonzero code: a negative frame count, a zero step, frame
    // 0, a missing frame number, a negative or non-numeric seed, four positional words, and an
    // unknown flag.
    for (std::vector<std::string> bad :
         std::vector<std::vector<std::string>>{{"--frames", "-1"},
                                               {"--fixed-step", "0"},
                                               {"--screenshot", "0:a.png"},
                                               {"--screenshot", "x.png"},
                                               {"--seed", "-3"},
                                               {"--seed", "many"},
                                               {"a", "b", "c", "d"},
                                               {"--bogus"}}) {
        EXPECT_FALSE(Parse(bad, commandLine, exitCode)) << bad[0];
        EXPECT_NE(exitCode, 0) << bad[0];
    }
    // --version also stops, but with code 0, which marks a clean stop rather than an error.
    EXPECT_FALSE(Parse({"--version"}, commandLine, exitCode));
    EXPECT_EQ(exitCode, 0);
}

TEST(CommandLine, WordsOverrideTheSettings) {
    struct Case {
        std::vector<std::string> words;
        bool fullScreen;
        const char* driver;
        int width;
    };
    const Case cases[] = {
        {{"WINDOW", "DIRECT3D7"}, false, "DIRECT3D7", 1024},
        {{"fullscreen", "software", "320x240"}, true, "SOFTWARE", 320},
        {{"window", "vulkan", "1280x1024"}, false, "OPENGL", 1024},  // unknown words change nothing
        {{"MIGRATE_LEVELS"}, true, "OPENGL", 1024},
    };
    for (const Case& c : cases) {
        // Settings are reset and the driver forced to OPENGL for each case, so a word that changes
        // nothing leaves a known value to compare.
        ResetSettings();
        GameDriver = "OPENGL";
        TCommandLine commandLine;
        int exitCode = 0;
        ASSERT_TRUE(Parse(c.words, commandLine, exitCode));
        ApplyCommandLineWords(commandLine);
        EXPECT_EQ(GameFullScreen, c.fullScreen) << c.words[0];
        EXPECT_EQ(GameDriver, c.driver) << c.words[0];
        EXPECT_EQ(SW, c.width) << c.words[0];
    }
    // This is checked after the loop because only the last case asks to migrate the levels.
    EXPECT_TRUE(MigrateLevelsRequested);

    TCommandLine commandLine;
    int exitCode = 0;
    // launch_level takes the next word as the level name and keeps its case.
    ASSERT_TRUE(Parse({"launch_level", "Foyer"}, commandLine, exitCode));
    ApplyCommandLineWords(commandLine);
    EXPECT_TRUE(LaunchLevelRequested);
    EXPECT_EQ(LaunchLevelName, "Foyer");
}

}  // namespace
