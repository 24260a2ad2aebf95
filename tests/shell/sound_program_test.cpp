// The program's sound as a player meets it: the title music starts, switching to another
// application pauses the sounds and mutes the music, and coming back restores both; quitting
// while away keeps the player's music volume.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <vector>

#include "tools/content/sounds.h"

namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode so the "\r\n" line ends in the settings file survive for the exact
// match below. A file that cannot be opened yields an empty string, so the later searches then
// fail instead of reading stale text.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SoundProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own folder under the system temp directory, named after the test and
        // emptied first, so a log or settings file left by an earlier run cannot satisfy the
        // checks.
        home = fs::temp_directory_path() /
               ("sound_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(home);
        const fs::path music = home / "app" / "data" / "Music" / "Final_Cuts";
        fs::create_directories(music);
        fs::create_directories(home / "data");
        fs::create_directories(home / "run");
        // One second of a 330 Hz sine at 22050 samples per second and amplitude 0.4, encoded as
        // Ogg Vorbis under Music/Final_Cuts so the program has a real music file to start at the
        // title.
        std::vector<float> samples(22050);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] =
                0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * 330 * i / 22050));
        content::WriteOggVorbis(samples, 22050, music / "625090609 Extended Intro re-cut.ogg");
    }

    int Run(const std::string& arguments) {
        // The environment sends SDL audio to a raw file through the disk driver and points the
        // user data and runtime folders into the test folder, so the log and settings land under
        // Storage(). The program's own output goes to out.txt. With --fixed-step 20 every frame
        // counts as 20 ms, so frame 300 is 6.0 s in.
        const std::string command =
            "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + (home / "audio.raw").string() +
            " XDG_DATA_HOME=" + (home / "data").string() +
            " XDG_RUNTIME_DIR=" + (home / "run").string() + " " + LUMORA_BINARY +
            " --headless --fixed-step 20 --data " + (home / "app").string() + " " + arguments +
            " >" + (home / "out.txt").string() + " 2>&1";
        const int status = std::system(command.c_str());
        // A program ended by a signal reports -1, which can never equal the exit code 0 the test
        // expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The program keeps its log and GameSettings.ini in this folder below XDG_DATA_HOME, which Run
    // sets to home/data.
    fs::path Storage() const { return home / "data" / "Orvane" / "Lumora"; }

    fs::path home;
};

TEST_F(SoundProgram, FocusPausesAndRestoresAndQuittingWhileAwayKeepsTheVolume) {
    // The title comes after the two splash logos (5 s of 20 ms frames).
    std::ofstream(home / "input.txt") << "300 focus lost\n320 focus gained\n340 focus lost\n";
    // At 20 ms a frame, focus is lost at 6.0 s, regained at 6.4 s and lost again at 6.8 s. The run
    // ends at frame 350 (7.0 s) while the window is still inactive, which is the
    // quitting-while-away case.
    ASSERT_EQ(Run("--frames 350 --input " + (home / "input.txt").string()), 0);
    const std::string log = ReadAll(Storage() / "lumora.log");
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. The two identical "inactive" lines are told apart because the "active" line must fall
    // between them.
    size_t at = 0;
    for (const char* line : {"Sound engine started, audio driver disk", "Playing music data\\Music",
                             "Window inactive: sounds paused, music muted",
                             "Window active: sounds resumed, music at 60%",
                             "Window inactive: sounds paused, music muted", "Stopping music"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }
    // The saved volume is the 60% the log reports on return, not the muted level in force when the
    // program quit. The entry ends in "\r\n", as the settings file writes it.
    EXPECT_NE(ReadAll(Storage() / "GameSettings.ini").find("MusicVolume=60\r\n"),
              std::string::npos);
}

}  // namespace
