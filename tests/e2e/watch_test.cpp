// --watch on a copy of the sample's loose data: the farm is running when its level file is
// replaced by one where the apple's script is new and the key's does not compile. The game
// reloads the screen set, the key keeps its old script, and the failure is logged; a file that
// cannot be read leaves the screen set as it was. The game runs on real time here (the file
// changes while it runs), so the test waits for log lines instead of counting frames.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "shell/game/level_watch.h"
#include "story/script_host.h"
#include "world/level_file.h"
#include "world/world_hooks.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TItemCoreStuff* Item(TLevelCoreStuff& set, const std::string& key) {
    for (TItemCoreStuff& item : set.item) {
        if (item.key.key.Str() == key) return &item;
    }
    return nullptr;
}

// Written beside and renamed over, as editors and the content build do.
void Replace(const fs::path& path, const TLevelCoreStuff& set) {
    const fs::path temporary = path.string() + ".new";
    ASSERT_TRUE(WriteScreenSetFile(temporary, set));
    fs::rename(temporary, path);
}

class Watch : public ::testing::Test {
  protected:
    void SetUp() override {
        home = fs::temp_directory_path() / "watch";
        fs::remove_all(home);
        fs::create_directories(home / "data");
        fs::create_directories(home / "run");
        chmod((home / "run").c_str(), 0700);
        fs::copy(LUMORA_APPLICATION_DIR, home / "app", fs::copy_options::recursive);
        level = home / "app" / "data" / "levels" / "Farm.level";
        ASSERT_TRUE(fs::exists(level));
    }
    void TearDown() override {
        if (game > 0) {
            kill(game, SIGKILL);
            waitpid(game, nullptr, 0);
        }
    }

    void Start() {
        game = fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
            const std::string out = (home / "out.txt").string();
            freopen(out.c_str(), "w", stdout);
            freopen(out.c_str(), "a", stderr);
            const std::string app = (home / "app").string();
            execl(LUMORA_BINARY, LUMORA_BINARY, "--headless", "--watch", "--fixed-step", "20",
                  "--data", app.c_str(), "--frames", "200000", "LAUNCH_LEVEL", "AUNTS_FARM",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    std::string LogText() const {
        return ReadAll(home / "data" / "Orvane" / "Lumora" / "lumora.log");
    }
    // Waits (at most a minute, for a loaded machine) until the log holds `count` copies of `line`.
    bool WaitForLog(const std::string& line, int count = 1) const {
        for (int i = 0; i < 3000; ++i) {
            const std::string text = LogText();
            int found = 0;
            for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
                ++found;
            if (found >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // SDL turns the signal into the window's close request: a normal shut-down.
    int Stop() {
        kill(game, SIGTERM);
        int status = 0;
        waitpid(game, &status, 0);
        game = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path home;
    fs::path level;
    pid_t game = -1;
};

TEST_F(Watch, AChangedLevelFileIsReloadedAndAScriptThatFailsKeepsTheOldOne) {
    auto changed = std::make_unique<TLevelCoreStuff>();
    ASSERT_TRUE(ReadScreenSetFile(level, *changed));
    TItemCoreStuff* apple = Item(*changed, "apple");
    TItemCoreStuff* key = Item(*changed, "key");
    ASSERT_TRUE(apple != nullptr && key != nullptr);
    StringToCode("procedure OnPhoto(toolID, lensID: string);\nbegin\nend;\n\nbegin\nend.\n",
                 apple->source);
    StringToCode("begin\n  this is not Pascal\nend.\n", key->source);

    Start();
    ASSERT_TRUE(WaitForLog("Watch: watching")) << LogText();
    Replace(level, *changed);
    ASSERT_TRUE(WaitForLog("Farm.level reloaded")) << LogText();
    // A damaged file: the screen set stays.
    std::ofstream(level.string() + ".new", std::ios::binary) << "not a screen set";
    fs::rename(level.string() + ".new", level);
    ASSERT_TRUE(WaitForLog("cannot be read; the screen set stays as it was")) << LogText();
    EXPECT_EQ(Stop(), 0) << ReadAll(home / "out.txt");

    const std::string log = LogText();
    EXPECT_NE(log.find("** ERROR **"), std::string::npos);
    EXPECT_NE(log.find("Watch: script of key does not compile, the previous one stays:"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("script of apple does not compile"), std::string::npos) << log;
    // Reloading compiles the kept script again, so the reloaded world raises no compile error.
    EXPECT_EQ(log.find("Error compiling script for item key"), std::string::npos) << log;
    EXPECT_NE(log.find("Terminating Application"), std::string::npos);
}

TEST(WatchPlan, ScriptsThatFailToCompileKeepTheirPreviousSource) {
    InitializeScriptHost();
    auto current = std::make_unique<TLevelCoreStuff>();
    auto fresh = std::make_unique<TLevelCoreStuff>();
    const char* good = "begin\nend.\n";
    const char* bad = "begin\n  x := ;\nend.\n";
    struct Case {
        const char* name;
        const char* before;  // nullptr: the item is new in the fresh file
        const char* after;
        bool kept;
    } cases[] = {{"unchanged", good, good, false},
                 {"broken", good, bad, true},
                 {"brokenNew", nullptr, bad, false},
                 {"emptied", good, "", false}};
    for (const Case& c : cases) {
        TItemCoreStuff item;
        item.key.key = c.name;
        StringToCode(c.after, item.source);
        fresh->item.push_back(item);
        if (c.before == nullptr) continue;
        StringToCode(c.before, item.source);
        current->item.push_back(item);
    }
    const TScriptReloadPlan plan =
        PlanScriptReload(*fresh, *current, TScriptCompiler(WorldHooks().compileScript));
    for (const Case& c : cases) EXPECT_EQ(plan.keep.count(c.name), c.kept ? 1u : 0u) << c.name;
    EXPECT_EQ(CodeToString(plan.keep.at("broken")), good);
    ASSERT_EQ(plan.messages.size(), 2u);
    EXPECT_EQ(
        plan.messages[0].rfind("script of broken does not compile, the previous one stays: ", 0),
        0u);
    EXPECT_EQ(plan.messages[1].rfind("script of brokenNew does not compile: ", 0), 0u);
}

}  // namespace
