// lumora-tool save dump and save check, on profile folders the tests write with the game's own
// profile code.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "base/settings.h"
#include "world/profile.h"
#include "world/progress_file.h"
#include "world/save_files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    const std::string text = ReadAll(path);
    return {text.begin(), text.end()};
}

// Truncates any existing file, so shorter content fully replaces longer content.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The exit code stays -1 when the tool did not exit normally.
struct TRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class SaveTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test has its own folder, named after the test, and any leftover from an earlier run
        // is removed first.
        home = fs::temp_directory_path() /
               (std::string("save_tool_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        folder = home / "profile" / "Ann";
        fs::create_directories(folder);
        // Points the game's storage folder at the test home, with the trailing slash included.
        StorageFolder = home.string() + "/";
        profile = std::make_unique<TProfile>("Ann");
        profile->progressionID = 3;
        profile->currPoints = 12;
        profile->tasks.push_back({TMaxString("FIND_KEY"), TMaxString("ROOT"), 0});
    }
    void TearDown() override { fs::remove_all(home); }

    // Two saves, as the game makes them: the second keeps the first as the backup.
    void SaveTwice() {
        bool whole = false;
        TSaveManifest first, second;
        std::string error;
        std::vector<TSaveFile> files = {{"progress.save", EncodeProgress(*profile)},
                                        {"hall.level", {8, 0, 0, 0, 1, 2, 3, 4}}};
        ASSERT_TRUE(SavePair(folder, {}, whole, files, first, error)) << error;
        // The points change so that the two progress saves differ.
        profile->currPoints = 13;
        files = {{"progress.save", EncodeProgress(*profile)},
                 {"hall.level", {8, 0, 0, 0, 5, 6, 7, 8}}};
        // The second save is given the first's manifest.
        ASSERT_TRUE(SavePair(folder, first, whole, files, second, error)) << error;
    }

    // Runs the tool through the shell with each argument in single quotes. Output and errors go to
    // files in the test home, and both are read back after the tool exits.
    TRun Run(const std::vector<std::string>& arguments) const {
        std::string command = std::string("'") + LUMORA_TOOL + "'";
        for (const std::string& argument : arguments) command += " '" + argument + "'";
        command +=
            " >'" + (home / "out.txt").string() + "' 2>'" + (home / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        // The status from std::system is decoded with the wait macros to get the exit code.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(home / "out.txt"),
                ReadAll(home / "err.txt")};
    }

    fs::path home;
    fs::path folder;
    std::unique_ptr<TProfile> profile;
};

}  // namespace

TEST_F(SaveTool, DumpGivesEveryPartWithItsOffset) {
    TProgressLayout layout;
    // The encoder fills in the layout, giving the sections' names and offsets that the tool's
    // output must match.
    const std::vector<uint8_t> bytes = EncodeProgress(*profile, &layout);
    WriteBytes(folder / "progress.save", bytes);
    const TRun run = Run({"save", "dump", (folder / "progress.save").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json out = json::parse(run.out);
    EXPECT_EQ(out["state"], "readable");
    EXPECT_EQ(out["fields"]["currPoints"], 12);
    EXPECT_EQ(out["fields"]["tasks"][0]["label"], "FIND_KEY");
    ASSERT_EQ(out["sections"].size(), layout.sections.size());
    for (std::size_t i = 0; i < layout.sections.size(); ++i) {
        EXPECT_EQ(out["sections"][i]["name"], layout.sections[i].name);
        EXPECT_EQ(out["sections"][i]["offset"], layout.sections[i].offset);
    }

    // A file cut inside the inventory: the parts before it, the reason, exit 1.
    std::vector<uint8_t> cut = bytes;
    for (const TProgressSection& s : layout.sections) {
        // The file is cut two bytes into the inventory section.
        if (s.name == "inventory") cut.resize(s.offset + 2);
    }
    WriteBytes(folder / "progress.save", cut);
    const TRun damaged = Run({"save", "dump", (folder / "progress.save").string()});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("Error reading out of EOF"), std::string::npos) << damaged.err;
    EXPECT_EQ(json::parse(damaged.out)["state"], "damaged");
    // The dump stops at the section where reading failed.
    EXPECT_EQ(json::parse(damaged.out)["sections"].back()["name"], "inventory");

    const TRun missing = Run({"save", "dump", (home / "nothing.save").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

TEST_F(SaveTool, CheckSaysWhichSaveWouldLoadAndChangesNothing) {
    SaveTwice();
    struct Step {
        const char* damage;  // the file spoiled before the check, "" for none
        const char* loads;
    };
    const Step steps[] = {
        {"", "current"}, {"hall.level", "backup"}, {"progress.save.bak", "snapshot 3"}};
    for (const Step& step : steps) {
        if (*step.damage != '\0') {
            std::vector<uint8_t> bytes = ReadBytes(folder / step.damage);
            // Flips one bit in the last byte of the file.
            bytes.back() ^= 0x40;
            WriteBytes(folder / step.damage, bytes);
        }
        // The contents of every file are recorded before the check and compared after it, to show
        // that the check writes nothing.
        std::map<std::string, std::string> before;
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            before[e.path().filename().string()] = ReadAll(e.path());
        }
        const TRun run = Run({"save", "check", folder.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const json out = json::parse(run.out);
        EXPECT_EQ(out["loads"], step.loads) << run.out;
        EXPECT_FALSE(out["why"].get<std::string>().empty());
        std::map<std::string, std::string> after;
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            after[e.path().filename().string()] = ReadAll(e.path());
        }
        EXPECT_EQ(after, before) << step.loads;
    }
    // Given a file instead of a folder, check fails with exit code 1.
    const TRun notFolder = Run({"save", "check", (folder / "progress.save").string()});
    EXPECT_EQ(notFolder.exitCode, 1);
    EXPECT_NE(notFolder.err.find("is not a folder"), std::string::npos);
}

TEST_F(SaveTool, HelpNamesBothCommands) {
    const TRun run = Run({"save", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("dump"), std::string::npos);
    EXPECT_NE(run.out.find("check"), std::string::npos);
}
