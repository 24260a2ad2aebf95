// lumora-tool's world and level commands on small generated data folders.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "platform/archive/pak_format.h"
#include "world/level_codec.h"
#include "world/level_file.h"
#include "world/level_records.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string,
// because the stream's buffer is never opened.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The outcome of one run of the tool. exitCode stays -1 when the process did not end through a
// normal exit.
struct TRun {
    int exitCode = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};

// Gives each test its own scratch folder under the system temp folder. Run sends the tool's output
// into files there and reads them back.
class Tool : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is named after the test, for example
        // tool_WorldCheckReportsWhatTheGameWouldNotFind, so tests do not share files.
        home = fs::temp_directory_path() /
               (std::string("tool_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left from an earlier run are cleared first, so they cannot change what the tool
        // finds.
        fs::remove_all(home);
        fs::create_directories(home);
    }

    // Arguments are quoted for the shell; the tests' own paths hold no quotes.
    TRun Run(const std::vector<std::string>& arguments) const {
        // The whole line goes through the shell. The tool path from LUMORA_TOOL and each argument
        // are wrapped in single quotes, so spaces in paths do not split them.
        std::string command = std::string("'") + LUMORA_TOOL + "'";
        for (const std::string& argument : arguments) command += " '" + argument + "'";
        // stdout and stderr go to fixed files in home. Each Run overwrites them before reading
        // them back.
        command +=
            " >'" + (home / "out.txt").string() + "' 2>'" + (home / "err.txt").string() + "'";
        // std::system returns a wait status, not the exit code. WIFEXITED and WEXITSTATUS pull the
        // code out, and a run ended by a signal gives -1.
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(home / "out.txt"),
                ReadAll(home / "err.txt")};
    }

    // The per-test scratch folder set by SetUp and used by every Run.
    fs::path home;
};

// A screen set with two pictures, the first one named ".png" but shipped as a JPEG pair.
std::string HallLevel() {
    auto lvl = std::make_unique<TLevelCoreStuff>();
    lvl->nbVisuals = 2;
    lvl->visual[0].key.key = "hall_bg";
    // CompleteGame ships no hall.png, only hall.jpg and hall_a.jpg, so the check has to accept the
    // JPEG pair for this name. door.png does exist as a PNG.
    lvl->visual[0].filename = "data\\art\\hall.png";
    lvl->visual[1].key.key = "door";
    lvl->visual[1].filename = "data\\art\\door.png";
    lvl->nbLocations = 1;
    lvl->location[0].key.key = "hall";
    // Kept as a std::string so the encoded bytes fit the name-to-content map of CompleteGame.
    const std::vector<uint8_t> bytes = EncodeLevel(*lvl, TLevelFileFormat::Current);
    return {bytes.begin(), bytes.end()};
}

// Every file of a complete little game, by data name.
std::map<std::string, std::string> CompleteGame() {
    // The keys are data names with backslashes, and PathOf maps them to disk paths. The ini text
    // uses "\r\n" line ends. level0.ini names key.png and cup.png, which exist as files. It also
    // names key_cursor.png, which exists only as the key_cursor.jpg and key_cursor_a.jpg pair.
    return {
        {"data\\WorldDefinition.ini",
         "[Definition]\r\nnumberOfScreenSets=1\r\n[ScreenSet 0]\r\nname=Hall\r\n"
         "file=data\\levels\\hall.level\r\n"},
        {"data\\levels\\hall.level", HallLevel()},
        {"data\\art\\hall.jpg", "jpeg"},
        {"data\\art\\hall_a.jpg", "jpeg"},
        {"data\\art\\door.png", "png"},
        {"data\\levels\\level0.ini",
         "[General]\r\nStartScreenSet=data\\levels\\hall.level\r\n"
         "[ItemToFind 0]\r\nItemName=key\r\nIsTool=1\r\nscreenSet=data\\levels\\hall.level\r\n"
         "InventoryIconImagePath=data\\art\\key.png\r\n"
         "InventoryCursorImagePath=data\\art\\key_cursor.png\r\n"
         "[ItemToFind 1]\r\nGrouped=1\r\nGroupName=cups\r\nscreenSet=data\\levels\\hall.level\r\n"
         "[SubItem 1 0]\r\nItemName=cup\r\nscreenSet=data\\levels\\hall.level\r\n"
         "InventoryIconImagePath=data\\art\\cup.png\r\n"},
        {"data\\art\\key.png", "png"},
        {"data\\art\\key_cursor.jpg", "jpeg"},
        {"data\\art\\key_cursor_a.jpg", "jpeg"},
        {"data\\art\\cup.png", "png"},
    };
}

// Swaps each backslash for '/' before joining. For example, "data\\art\\hall.jpg" becomes
// root/data/art/hall.jpg. The name is taken by value so it can be changed in place.
fs::path PathOf(const fs::path& root, std::string name) {
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return root / name;
}

// The world check reports exactly what the game would not find: loose files first, then the
// archive, with a ".png" picture standing for its JPEG pair.
TEST_F(Tool, WorldCheckReportsWhatTheGameWouldNotFind) {
    // One case per row. `change` edits the complete file map. `packed` puts the files into
    // data.pak instead of loose in the game folder. `missing` lists the exact data names the
    // report must name, and an empty list means a complete game.
    const struct {
        const char* what;
        std::function<void(std::map<std::string, std::string>&)> change;
        bool packed;
        const char* key;  // properties.ini's ContentKey, "" for none
        std::vector<std::string> missing;
    } cases[] = {
        {"complete, loose", [](auto&) {}, false, "", {}},
        {"complete, only data.pak", [](auto&) {}, true, "", {}},
        {"complete, only data.pak with its own key", [](auto&) {}, true, "31", {}},
        {"a JPEG without its alpha picture",
         [](auto& files) { files.erase("data\\art\\hall_a.jpg"); },
         false,
         "",
         {"data\\art\\hall_a.jpg"}},
        {"no picture at all",
         [](auto& files) {
             // With both JPEG files gone, nothing stands for hall.png, so the name the level uses
             // is the one reported.
             files.erase("data\\art\\hall_a.jpg");
             files.erase("data\\art\\hall.jpg");
         },
         true,
         "",
         {"data\\art\\hall.png"}},
        {"an inventory icon",
         [](auto& files) { files.erase("data\\art\\key.png"); },
         false,
         "",
         {"data\\art\\key.png"}},
        {"a group member's icon",
         [](auto& files) { files.erase("data\\art\\cup.png"); },
         true,
         "",
         {"data\\art\\cup.png"}},
        {"an inventory cursor's alpha picture",
         [](auto& files) { files.erase("data\\art\\key_cursor_a.jpg"); },
         false,
         "",
         {"data\\art\\key_cursor_a.jpg"}},
        {"a list of an unknown screen set",
         [](auto& files) {
             // The search text ends in "[SubItem", so it matches the screenSet line of [ItemToFind
             // 1], not the one of [ItemToFind 0]. The 33 characters are the 32 of the key and
             // value plus the "\r", so the changed line ends with a bare "\n".
             std::string& ini = files["data\\levels\\level0.ini"];
             ini.replace(ini.find("screenSet=data\\levels\\hall.level\r\n[SubItem"), 33,
                         "screenSet=data\\levels\\cellar.level");
         },
         false,
         "",
         {"data\\levels\\cellar.level"}},
    };
    // Each case rebuilds the game folder from CompleteGame, so edits made by one case never reach
    // the next.
    for (const auto& c : cases) {
        const fs::path root = home / "game";
        fs::remove_all(root);
        fs::create_directories(root);
        auto files = CompleteGame();
        c.change(files);
        // A packed case writes the sources beside the game folder and packs them into
        // root/data.pak. The game folder then holds only the archive and, at most, properties.ini.
        // A loose case writes straight into the game folder.
        const fs::path sources = c.packed ? home / "sources" : root;
        // The sources folder is cleared for loose cases too, so an earlier packed case leaves
        // nothing behind.
        fs::remove_all(home / "sources");
        for (const auto& [name, bytes] : files) {
            fs::create_directories(PathOf(sources, name).parent_path());
            std::ofstream(PathOf(sources, name), std::ios::binary) << bytes;
        }
        // With no key in the case, the archive is packed with "7" and no properties.ini is
        // written. Otherwise the same key goes both into properties.ini and to WritePak.
        std::string key = "7";
        if (*c.key != '\0') {
            key = c.key;
            std::ofstream(root / "properties.ini") << "[Settings]\nContentKey=" << key << "\n";
        }
        if (c.packed) {
            std::string error;
            ASSERT_TRUE(
                lumora::WritePak(root / "data.pak", lumora::CollectPakSources(sources), key, error))
                << error;
        }
        // The tool receives only the game folder, so it must find loose files and the archive by
        // itself.
        const TRun run = Run({"world", "check", root.string()});
        // The exit code is 0 when nothing is missing and 1 otherwise.
        EXPECT_EQ(run.exitCode, c.missing.empty() ? 0 : 1) << c.what << "\n" << run.out;
        // The report must carry a count line, for example "0 missing\n" for the complete cases or
        // "1 missing\n" for the others.
        EXPECT_NE(run.out.find(std::to_string(c.missing.size()) + " missing\n"), std::string::npos)
            << c.what << "\n"
            << run.out;
        for (const std::string& name : c.missing) {
            // The trailing space makes sure the reported name ends exactly there, rather than
            // being a prefix of a longer one.
            EXPECT_NE(run.out.find("missing: " + name + " "), std::string::npos) << c.what << "\n"
                                                                                 << run.out;
        }
    }
}

// What the level commands say is plain: the game's words for a file already converted, and no
// log marks or times inside a refusal.
TEST_F(Tool, LevelCommandsSayWhatHappenedInPlainWords) {
    // One current-format file written by WriteScreenSetFile, and 700 bytes of 0x7F that the level
    // commands must refuse to read.
    auto lvl = std::make_unique<TLevelCoreStuff>();
    lvl->nbLocations = 1;
    lvl->location[0].key.key = "hall";
    const fs::path current = home / "current.level";
    ASSERT_TRUE(WriteScreenSetFile(current, *lvl));
    std::ofstream(home / "garbage.level", std::ios::binary) << std::string(700, '\x7F');
    const std::string garbage = (home / "garbage.level").string();
    const std::string out = (home / "out.level").string();

    // Each case gives the tool's arguments, the expected exit code and a phrase its output must
    // contain. Converting a file onto itself is one of them.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"level", "migrate", current.string(), out}, 0, "Already at format 38, skipped:"},
        {{"level", "migrate", current.string(), current.string()},
         0,
         "Already at format 38, skipped:"},
        {{"level", "migrate", garbage, out}, 1, "lumora-tool level: cannot read "},
        {{"level", "dump", garbage}, 1, "lumora-tool level: cannot read "},
        {{"level", "resave", garbage, out}, 1, "lumora-tool level: cannot read "},
    };
    for (const auto& c : cases) {
        // out is removed before each case, so the check after a refusal shows whether that command
        // wrote anything.
        fs::remove(out);
        const TRun run = Run(c.arguments);
        // Both streams are searched together, so the phrase may appear on either one.
        const std::string said = run.out + run.err;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[1] << "\n" << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.arguments[1] << "\n" << said;
        // None of these markers may appear, whether the command succeeds or refuses.
        for (const char* mark : {"** ERROR **", "== WARNING ==", ":Screen-set file"}) {
            EXPECT_EQ(said.find(mark), std::string::npos) << c.arguments[1] << "\n" << said;
        }
        // A refused command must leave no output file behind.
        if (c.exitCode != 0) {
            EXPECT_FALSE(fs::exists(out)) << c.arguments[1];
        }
    }
    // Copied unchanged, and still a current file.
    Run({"level", "migrate", current.string(), out});
    EXPECT_EQ(ReadAll(out), ReadAll(current));
}

}  // namespace
