// Runs the program headless as a player would start it, and checks what it leaves behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    // Binary mode keeps the \r\n line ends that the log and settings checks search for.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own folder named after it, wiped first so files from an earlier run
        // cannot satisfy the checks.
        home = fs::temp_directory_path() /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(home);
        fs::create_directories(home / "app");
        fs::create_directories(home / "data");
        fs::create_directories(home / "run");
    }

    // `environment` replaces --headless: the run then uses whatever display it names.
    int Run(const std::string& arguments, const std::string& environment = {}) {
        // XDG_DATA_HOME and XDG_RUNTIME_DIR point inside the test's folder, so storage and the
        // lock file land there. The environment prefix goes first, and stdout and stderr both go
        // to out.txt.
        std::string command = environment + " XDG_DATA_HOME=" + (home / "data").string() +
                              " XDG_RUNTIME_DIR=" + (home / "run").string() + " " + LUMORA_BINARY +
                              (environment.empty() ? " --headless" : "") + " --data " +
                              (home / "app").string() + " " + arguments + " >" +
                              (home / "out.txt").string() + " 2>&1";
        int status = std::system(command.c_str());
        // A child ended by a signal, such as the KILL from timeout, returns -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path Storage() const { return home / "data" / "Orvane" / "Lumora"; }
    fs::path home;
};

TEST_F(Program, CommandLineChoicesPersistAndTheLogFramesTheRun) {
    ASSERT_EQ(Run("--frames 5 --fixed-step 20 WINDOW DIRECT3D7"), 0);
    std::string settings = ReadAll(Storage() / "GameSettings.ini");
    EXPECT_NE(settings.find("Fullscreen=0"), std::string::npos) << settings;
    EXPECT_NE(settings.find("RenderingDriver=DIRECT3D7"), std::string::npos) << settings;
    EXPECT_TRUE(fs::is_directory(Storage() / "profile"));

    std::string log = ReadAll(Storage() / "lumora.log");
    // at moves to each match, so every line must appear after the one before it.
    size_t at = 0;
    for (const char* line :
         {":Starting Application\r\n", ":Starting Lumora build 20080617\r\n",
          ":Booting up from folder:", ":Using storage folder:",
          ":Initializing sound engine, engine=\r\n",
          ":Initializing graphics engine, D3D7 Renderer, Fullscreen = FALSE\r\n",
          ":Third Party Value :0\r\n", ":Loading Global Data\r\n", ":Game Data Loaded\r\n",
          ":Saving game options\r\n", ":Stopping music\r\n", ":Releasing display renderer\r\n",
          ":Dispose Game Engine\r\n", ":Disposing Matrix Stack\r\n",
          ":Disposing Completion Tracker\r\n", ":Ending TTF Engine\r\n", " Ended.\r\n",
          ":Terminating Application\r\n"}) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }

    // An unknown driver in the file starts the default back end and is written back as such.
    std::ofstream(Storage() / "GameSettings.ini")
        << "[Setup]\nRenderingDriver=glide\nFullscreen=0\n";
    ASSERT_EQ(Run("--frames 3 --fixed-step 20"), 0);
    EXPECT_NE(ReadAll(Storage() / "GameSettings.ini").find("RenderingDriver=DIRECT3D\r\n"),
              std::string::npos);
    EXPECT_NE(ReadAll(Storage() / "lumora.log").find("D3D9 Renderer, Fullscreen = FALSE"),
              std::string::npos);
}

// Whatever keeps the lock from being taken, a second copy exits at once and leaves the running
// copy's log and settings alone.
TEST_F(Program, ASecondCopyExitsAtOnceAndLeavesTheRunningCopysFilesAlone) {
    // The lock lives in XDG_RUNTIME_DIR, which Run points at home/run.
    const fs::path lock = home / "run" / "ORVANE-Lumora.lock";
    int held = -1;
    const struct {
        const char* what;
        std::function<void()> plant;
        const char* says;
    } cases[] = {
        {"held by a running copy",
         [&] {
             // This process holds an exclusive non-blocking flock, so the child's attempt to lock
             // finds it taken.
             held = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
             ASSERT_GE(held, 0);
             ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
         },
         "Application already running, exiting ..."},
        {"a folder", [&] { fs::create_directory(lock); }, "is not a lock file"},
        {"a dangling symbolic link", [&] { fs::create_symlink(home / "nowhere", lock); },
         "is not a lock file"},
        {"a symbolic link to a file",
         [&] {
             std::ofstream(home / "elsewhere") << "";
             fs::create_symlink(home / "elsewhere", lock);
         },
         "is not a lock file"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "is not a lock file"},
    };
    for (const auto& c : cases) {
        // The run folder is recreated for each case, and a log is placed in storage so any write
        // by the second copy shows in the comparison below.
        fs::remove_all(home / "run");
        fs::create_directories(home / "run");
        fs::create_directories(Storage());
        std::ofstream(Storage() / "lumora.log") << "the running copy's log\r\n";
        c.plant();
        // --frames 1000 would run long, so a quick exit with code 0 shows the second copy left at
        // once without an error code.
        EXPECT_EQ(Run("--frames 1000"), 0) << c.what;
        EXPECT_EQ(ReadAll(Storage() / "lumora.log"), "the running copy's log\r\n") << c.what;
        EXPECT_NE(ReadAll(home / "out.txt").find(c.says), std::string::npos) << c.what;
        EXPECT_FALSE(fs::exists(Storage() / "GameSettings.ini")) << c.what;
        // Closing the descriptor releases the flock; resetting held stops a later case from
        // closing it again.
        if (held >= 0) ::close(held);
        held = -1;
    }
}

TEST_F(Program, ALockFolderThatCannotBeUsedIsReportedAndTheGameRuns) {
    // Without the run folder, the lock cannot be used: the run logs a warning and still ends
    // normally.
    fs::remove_all(home / "run");
    ASSERT_EQ(Run("--frames 2 --fixed-step 20"), 0);
    const std::string log = ReadAll(Storage() / "lumora.log");
    EXPECT_NE(log.find("== WARNING ==:"), std::string::npos) << log;
    EXPECT_NE(log.find("running without the single-instance check"), std::string::npos) << log;
    EXPECT_NE(log.find(":Terminating Application"), std::string::npos) << log;
}

TEST_F(Program, AFailedStartUpShutsDownWhatExistsAndSavesNothing) {
    // No usable display: the renderer cannot come up.
    EXPECT_EQ(Run("--frames 5", "SDL_VIDEODRIVER=no-such-driver"), 1);
    std::string log = ReadAll(Storage() / "lumora.log");
    size_t failure = log.find(":Impossible to initialize video mode,error code:");
    ASSERT_NE(failure, std::string::npos) << log;
    // The failure is logged before the renderer is released, shutdown still reaches Ended, and
    // options are never saved.
    EXPECT_LT(failure, log.find(":Releasing display renderer"));
    EXPECT_NE(log.find(" Ended.\r\n"), std::string::npos);
    EXPECT_EQ(log.find("Saving game options"), std::string::npos);
    EXPECT_FALSE(fs::exists(Storage() / "GameSettings.ini"));
    // The captured console output also carries the application log heading.
    EXPECT_NE(ReadAll(home / "out.txt").find("Application Log"), std::string::npos);
}

TEST_F(Program, AltReturnTogglesFullScreenAndAltF4Quits) {
    // Each line is a frame number and an event: Alt+Return is pressed on frame 2 and released on
    // frame 3, then right Alt+F4 on frame 6.
    std::ofstream(home / "input.txt") << "2 keydown lalt\n2 keydown return\n3 keyup return\n"
                                         "3 keyup lalt\n6 keydown ralt\n6 keydown f4\n";
    // F4 quits long before frame 2000; Fullscreen=1 in the saved settings shows the toggle was
    // kept.
    ASSERT_EQ(Run("--fixed-step 20 --frames 2000 --input " + (home / "input.txt").string() +
                  " WINDOW OPENGL"),
              0);
    std::string settings = ReadAll(Storage() / "GameSettings.ini");
    EXPECT_NE(settings.find("Fullscreen=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("RenderingDriver=OPENGL"), std::string::npos) << settings;
}

TEST_F(Program, ScriptedQuitEndsTheLoopAndBadFlagsAreRefused) {
    std::ofstream(home / "input.txt") << "# close the window on frame 3\n3 quit\n";
    // With no --frames, only the scripted quit on frame 3 can end this run.
    ASSERT_EQ(Run("--fixed-step 20 --input " + (home / "input.txt").string()), 0);
    EXPECT_NE(ReadAll(Storage() / "lumora.log").find(":Terminating Application"),
              std::string::npos);
    EXPECT_NE(Run("--frames abc"), 0);
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(ReadAll(home / "out.txt").find("--fixed-step"), std::string::npos);
}

// The splash's time stands still while the window is inactive: a run that ends there (its last
// frame, or the window closed) must not wait for the splash. `timeout` turns a hang into a failure.
TEST_F(Program, EndingDuringTheSplashWhileInactiveEnds) {
    for (const char* input : {"1 focus lost\n", "1 focus lost\n5 quit\n"}) {
        std::ofstream(home / "input.txt") << input;
        // Because the environment is not empty, --headless is passed by hand. env is needed
        // because the variable assignments follow timeout rather than opening the shell command. A
        // hang is killed after 60 seconds, and Run then returns -1.
        ASSERT_EQ(Run("--headless --fixed-step 20 --frames 20 --input " +
                          (home / "input.txt").string(),
                      "timeout -s KILL 60 env"),
                  0)
            << input;
        EXPECT_NE(ReadAll(Storage() / "lumora.log").find(":Terminating Application"),
                  std::string::npos)
            << input;
    }
}

// Every shared picture of the global and game data is asked for at start-up: in an application
// folder without them, each one is reported by name (a missing PNG by its JPEG stand-in).
TEST_F(Program, MissingSharedPicturesAreReportedByName) {
    ASSERT_EQ(Run("--frames 3 --fixed-step 20"), 0);
    const std::string log = ReadAll(Storage() / "lumora.log");
    for (const char* name :
         {"data\\black.", "data\\white.", "data\\line.", "data\\photoFlash.",
          "data_i18n\\Art\\Loading_Screens\\Loading_Farm.",
          "data_i18n\\Art\\Loading_Screens\\Rooftop."}) {
        EXPECT_NE(log.find(std::string("error loading image:") + name), std::string::npos)
            << name;
    }
}

// Alt+Return pressed during the splash changes the display only once the loading thread has
// finished: a display change re-creates textures from sprites that thread may still be filling.
TEST_F(Program, FullScreenToggleDuringLoadingWaitsForTheLoadingToEnd) {
    std::ofstream(home / "input.txt") << "2 keydown lalt\n2 keydown return\n3 keyup return\n"
                                         "3 keyup lalt\n";
    ASSERT_EQ(Run("--fixed-step 20 --frames 400 --input " + (home / "input.txt").string() +
                  " WINDOW SOFTWARE"),
              0);
    const std::string log = ReadAll(Storage() / "lumora.log");
    const size_t finished = log.find("***** Loading Threaded Finished");
    const size_t change = log.find(":Changing screen resolution");
    ASSERT_NE(finished, std::string::npos) << log;
    ASSERT_NE(change, std::string::npos) << log;
    // The loading thread's end must be logged before the resolution change.
    EXPECT_LT(finished, change);
    EXPECT_NE(log.find("Full-screen toggle waits for the loading to end"), std::string::npos);
    EXPECT_NE(ReadAll(Storage() / "GameSettings.ini").find("Fullscreen=1"), std::string::npos);
}

// --screenshot counts presented frames from the very first one; a frame the run never reaches
// is reported instead of silently dropped.
TEST_F(Program, ScreenshotsFromTheFirstFrameAndMissedOnesReported) {
    const fs::path first = home / "first.png";
    const fs::path third = home / "third.png";
    const fs::path never = home / "never.png";
    // Only 3 frames run: frames 1 and 3 are captured, and frame 5000 is logged with its path as
    // never presented.
    ASSERT_EQ(Run("--frames 3 --fixed-step 20 --screenshot 1:" + first.string() +
                  " --screenshot 3:" + third.string() + " --screenshot 5000:" + never.string()),
              0);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(third));
    EXPECT_FALSE(fs::exists(never));
    const std::string log = ReadAll(Storage() / "lumora.log");
    EXPECT_NE(log.find("Screenshot not written: frame 5000 was never presented:" + never.string()),
              std::string::npos)
        << log;
}

// The first windowed start is centred on the primary screen (here the X server's 1280 by 1024).
TEST_F(Program, FirstWindowedStartIsCentredOnThePrimaryScreen) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (run under xvfb-run)";
    fs::create_directories(Storage());
    struct Case {
        const char* resolution;
        int x, y;
    };
    // Centred on 1280 by 1024: (1280-1024)/2 = 128 and (1024-768)/2 = 128; for 800 by 600,
    // (1280-800)/2 = 240 and (1024-600)/2 = 212.
    for (const Case c : {Case{"1024X768", 128, 128}, Case{"800X600", 240, 212}}) {
        std::ofstream(Storage() / "GameSettings.ini")
            << "[Setup]\r\nFullscreen=0\r\nRenderingDriver=SOFTWARE\r\nResolution="
            << c.resolution << "\r\n";
        // The x11 driver with a non-empty environment drops --headless, so a real window is opened
        // on the X server.
        ASSERT_EQ(Run("--frames 3 --fixed-step 20", "SDL_VIDEODRIVER=x11"), 0) << c.resolution;
        const std::string settings = ReadAll(Storage() / "GameSettings.ini");
        EXPECT_NE(settings.find("WindowX=" + std::to_string(c.x) + "\r\n"), std::string::npos)
            << c.resolution << "\n" << settings;
        EXPECT_NE(settings.find("WindowY=" + std::to_string(c.y) + "\r\n"), std::string::npos)
            << c.resolution << "\n" << settings;
    }
}

}  // namespace
