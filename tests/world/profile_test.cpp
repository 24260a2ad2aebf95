/*
 * Checks the files kept in a profile folder: progress.save, its .bak, the manifest and the
 * screen-set copies. TLayoutWriter builds a progress file byte by byte from the layout without
 * EncodeProgress, so loading that file and saving it again tests the reader and the writer against
 * the layout and not only against each other. Other tests patch, cut or replace saved bytes and
 * check which save is loaded (current, backup, progression snapshot or a new game) and what the
 * log says. The rest cover profile names, the profile list, deletion, level copying and the
 * manifest text.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <filesystem>

#include "tests/world/profile_fixture.h"
#include "world/level_codec.h"
#include "world/profile_records.h"
#include "world/progress_file.h"
#include "world/save_files.h"
#include "world/world_state.h"

namespace fs = std::filesystem;

namespace {

// Writes progress.save the way another program following the layout would: every field at the
// offset the layout gives, built here byte by byte.
class TLayoutWriter {
  public:
    std::vector<uint8_t> bytes;

    // Numbers are appended as raw memory, in host byte order.
    void I32(int32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void U8(uint8_t v) { bytes.push_back(v); }
    // A string[N]: length byte, characters, zero fill.
    void Str(const std::string& text, std::size_t capacity = 255) {
        U8(static_cast<uint8_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.insert(bytes.end(), capacity - text.size(), 0);
    }
    void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }

  private:
    void Raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
};

// Own-field bytes of the 43 stored close-up records, row by row of their table.
constexpr int VIGNETTE_OWN_BYTES[43] = {6, 3, 6,  8, 2,  1,    4, 37, 0,  79, 0,  0,   3,   0, 3,
                                        4, 0, 0,  0, 0,  0,    0, 0,  0,  0,  2,  127, 122, 3, 0,
                                        0, 3, 32, 1, 18, 9734, 1, 96, 96, 2,  11, 1,   3};

// Each EXPECT_EQ on the size checks that a block ends where the layout puts it; the offsets in the
// refusal test below are taken from this header.
std::vector<uint8_t> IndependentProgressFile() {
    TLayoutWriter w;
    w.I32(SAVE_VERSION);
    w.I32(4);  // progression
    w.I32(2);  // lens: x-ray
    w.I32(9);  // level
    w.I32(0);  // screen set
    w.U8(1);   // levels copied
    w.I32(1);  // location
    w.U8(1);   // book
    w.I32(3);  // points
    w.I32(7);  // total
    // Version 4, four values of 4 bytes, the copied byte, location 4, the book byte, points 4 and
    // total 4: 4 + 16 + 1 + 4 + 1 + 4 + 4 = 34.
    EXPECT_EQ(w.bytes.size(), 34u);
    w.I32(1);  // one completion entry
    w.I32(9);
    w.I32(1);
    w.I32(1);
    w.I32(2);
    w.Str("data\\levels\\hall.level", 32);
    // The completion count takes the header to 38; the entry is four values of 4 bytes plus a
    // string[32] of 33 bytes, 16 + 33 = 49.
    EXPECT_EQ(w.bytes.size(), 38u + 49u);
    // Each task is two string[255] labels and a value, 256 + 256 + 4 bytes.
    w.I32(2);  // tasks
    w.Str("FIND_KEY");
    w.Str("ROOT");
    w.I32(0);
    w.Str("OPEN_DOOR");
    w.Str("FIND_KEY");
    w.I32(2);
    const std::size_t screenAt = w.bytes.size();
    w.I32(2);  // game screen
    w.U8(1);
    w.U8(0);
    w.Str("data\\cutscenes\\start.cutscene");
    w.Str("");
    // The screen value, two bytes and two string[255]: 4 + 1 + 1 + 256 + 256 = 518.
    EXPECT_EQ(w.bytes.size() - screenAt, 518u);
    for (int i = 0; i < 256; ++i) {
        w.F32(i == 5 ? 1.5f : 0.0f);
        w.Str(i == 5 ? "five" : "");
    }
    // 256 variables of 4 + 256 bytes add 66560, and 518 + 66560 = 67078.
    EXPECT_EQ(w.bytes.size() - screenAt, 67078u);
    w.I32(1);
    for (int i = 0; i < 256; ++i) {
        w.Str(i == 0 ? "DOOR_STATE" : "", 64);
        w.F32(i == 0 ? 2.0f : 0.0f);
        w.Str(i == 0 ? "open" : "", 64);
    }
    // The count adds 4 and 256 named variables of 65 + 4 + 65 = 134 bytes add 34304, giving
    // 101386.
    EXPECT_EQ(w.bytes.size() - screenAt, 101386u);
    w.U8(0);
    w.U8(1);
    w.U8(0);
    w.I32(1);  // inventory
    w.Str("TOOL_FARM_KEY");
    w.Str("data\\Art\\Farm\\key_icon.png");
    w.Str("");
    w.I32(1);
    w.I32(2);
    w.I32(1);
    w.U8(0);
    w.I32(1);
    w.Str("TOOL_FARM_LOCK");
    w.I32(0);
    w.I32(1);  // hidden-object lists
    w.Str("data\\levels\\hall.level");
    w.I32(2);
    // Writes one hidden-object entry; the type value written before each entry is 0 for a single
    // item and 1 for a group.
    auto single = [&w](const std::string& name, bool grouped) {
        w.Str(name);
        w.Str("ITEM_" + name);
        w.U8(0);
        w.Str("");
        w.Str("");
        w.Str("");
        w.U8(0);
        w.Str("data\\levels\\hall.level");
        w.Str("");
        w.I32(1);
        w.U8(0);
        w.U8(grouped ? 1 : 0);
        w.I32(1);
    };
    w.I32(0);
    single("apple", false);
    w.I32(1);
    w.Str("coins");
    w.I32(1);
    single("coin1", true);
    // Each record is a byte, two floats and a byte, 10 bytes, then its own zeros; the 10000 gauge
    // and the final 1 match what the default-block test reads.
    for (const int own : VIGNETTE_OWN_BYTES) {  // close-up records: base block, own fields
        w.U8(0);
        w.F32(0);
        w.F32(10000);
        w.U8(1);
        w.Zeros(static_cast<std::size_t>(own));
    }
    w.I32(1);  // dialogs
    w.I32(2);
    w.Str("DIALOG_A");
    w.Str("DIALOG_B");
    // This value indexes the two labels above; the refusal test puts 1 here while only one label
    // exists.
    w.I32(0);
    w.Str("");
    w.I32(512);
    w.I32(384);
    w.I32(-1);
    w.I32(0);
    w.I32(3);
    w.I32(-1);
    // Three bytes and then three floats; the second float, 62, sits at the block's offset 7 and
    // loads as stencilY.
    w.U8(0);  // hint: recharging
    w.U8(0);
    w.U8(1);
    w.F32(-5);
    w.F32(62);
    w.F32(0);
    w.U8(1);  // scarf
    return w.bytes;
}

}  // namespace

using ProfileFiles = ProfileFolderTest;

// A new game is written to disk right away, with its manifest, and becomes the start profile.
TEST_F(ProfileFiles, ANewGameIsSavedOnDiskAndLoadsBack) {
    ASSERT_TRUE(ProfileEngine().CreateProfile("Player", false));
    const fs::path folder = Folder("Player");
    ASSERT_TRUE(fs::exists(folder / "progress.save"));
    EXPECT_TRUE(fs::exists(folder / "progress.manifest"));
    EXPECT_EQ(ProfileEngine().profileList, std::vector<std::string>{"Player"});
    EXPECT_EQ(GameStartProfile, "Player");

    ResetProfileEngine();
    ASSERT_TRUE(ProfileEngine().LoadProfile("Player", true));
    const TProfile& p = *CurrentProfile();
    EXPECT_EQ(p.levelID, FIRST_LEVEL);
    EXPECT_EQ(p.currentScreenSetID, 0);
    EXPECT_TRUE(p.Loaded);
    // The level's screens joined the completion tracker; the hidden-object lists came from
    // the level files, the group with its members.
    ASSERT_EQ(p.completionScreens.size(), 1u);
    EXPECT_EQ(p.completionScreens[0].totalNumEvents, 2);
    ASSERT_EQ(p.itemsToFind.scenes.size(), 1u);
    const TSceneItemsToFindRecord& list = p.itemsToFind.scenes[0];
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].single.itemName.View(), "apple");
    ASSERT_EQ(list.entries[1].members.size(), 2u);
    EXPECT_TRUE(list.entries[1].members[0].isTool);
    EXPECT_EQ(list.entries[1].members[0].numberOfUses, 3);
    EXPECT_TRUE(list.entries[1].members[1].isGrouped);
    // A new profile's close-up block equals the default block checked in the ProgressFile test.
    EXPECT_EQ(p.vignetteStates.bytes, DefaultVignetteStateBlock());
    EXPECT_TRUE(p.hintButton.charged);
    EXPECT_FALSE(p.scarfVisible);
}

TEST_F(ProfileFiles, RoundTripKeepsEveryFieldAndAResaveIsByteIdentical) {
    PlayAndSave("Ann", 41);
    const fs::path folder = Folder("Ann");
    const std::vector<uint8_t> first = ReadBytes(folder / "progress.save");
    const std::vector<uint8_t> firstCopy = ReadBytes(folder / "hall.level");

    ResetProfileEngine();
    ASSERT_TRUE(ProfileEngine().LoadProfile("Ann", true));
    TProfile& p = *CurrentProfile();
    EXPECT_EQ(p.currPoints, 41);
    EXPECT_EQ(p.progressionID, 3);
    EXPECT_EQ(p.variable[7].stringValue.View(), "seven");
    EXPECT_EQ(p.GetFriendlyVariableID("DOOR_STATE"), 0);
    ASSERT_EQ(p.tasks.size(), 1u);
    EXPECT_EQ(p.tasks[0].label.View(), "FIND_KEY");

    ASSERT_TRUE(ProfileEngine().SaveCurrentProfile());
    // Loading and saving again without changes must give the same bytes, so every field read is
    // written back unchanged.
    EXPECT_EQ(ReadBytes(folder / "progress.save"), first);
    EXPECT_EQ(ReadBytes(folder / "hall.level"), firstCopy);
    // The second save kept the first as the backup.
    EXPECT_EQ(ReadBytes(folder / "progress.save.bak"), first);

    // A third save finds files that are already their own backup (the same file under two
    // names): nothing of the work is left behind.
    ASSERT_TRUE(ProfileEngine().SaveCurrentProfile());
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Any name containing ".tmp" would be work left behind by the save.
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(ProfileFiles, AFileOfAnIndependentWriterLoadsAndIsWrittenBackUnchanged) {
    const std::vector<uint8_t> bytes = IndependentProgressFile();
    fs::create_directories(Folder("Other"));
    WriteBytes(Folder("Other") / "progress.save", bytes);

    ASSERT_TRUE(ProfileEngine().LoadProfile("Other", true));
    TProfile& p = *CurrentProfile();
    EXPECT_EQ(p.progressionID, 4);
    // The lens value 2 in the file loads as the lens name "LENS_XRAY".
    EXPECT_EQ(lensAttachedToMouse, "LENS_XRAY");
    EXPECT_EQ(p.currLoc, 1);
    EXPECT_TRUE(p.hasBook);
    EXPECT_EQ(p.startCutsceneFile.View(), "data\\cutscenes\\start.cutscene");
    EXPECT_FLOAT_EQ(p.variable[5].floatValue, 1.5f);
    EXPECT_EQ(p.friendlyVariable[0].stringValue.View(), "open");
    EXPECT_TRUE(p.screensetComplete);
    ASSERT_EQ(p.tasks.size(), 2u);
    EXPECT_EQ(p.tasks[1].parentLabel.View(), "FIND_KEY");
    ASSERT_EQ(p.inventory.size(), 1u);
    EXPECT_EQ(p.inventory[0].combineItems.at(0).View(), "TOOL_FARM_LOCK");
    ASSERT_EQ(p.itemsToFind.scenes.at(0).entries.size(), 2u);
    EXPECT_EQ(p.itemsToFind.scenes[0].entries[1].groupName.View(), "coins");
    ASSERT_EQ(p.dialogs.size(), 1u);
    EXPECT_EQ(p.dialogs[0].scriptItemTriggered, 3);
    EXPECT_FALSE(p.hintButton.charged);
    EXPECT_FLOAT_EQ(p.hintButton.stencilY, 62);
    EXPECT_TRUE(p.scarfVisible);

    ASSERT_TRUE(ProfileEngine().SaveCurrentProfile());
    // The save rewrites every byte of the file from the other writer, and that file becomes the
    // backup.
    EXPECT_EQ(ReadBytes(Folder("Other") / "progress.save"), bytes);
    // The other writer's file was kept as the backup of the first save.
    EXPECT_EQ(ReadBytes(Folder("Other") / "progress.save.bak"), bytes);
}

TEST(ProgressFile, ANewProfileHoldsTheDefaultCloseUpRecords) {
    std::size_t expected = 0;
    // Each record takes 10 base bytes before its own bytes.
    for (const int own : VIGNETTE_OWN_BYTES) expected += 10 + static_cast<std::size_t>(own);
    EXPECT_EQ(VignetteStateBlockSize(), expected);
    const std::vector<uint8_t> block = DefaultVignetteStateBlock();
    // The first record: not completed, empty gauge of 10 s, charging.
    float gauge = 0;
    // Byte 0 is the completed flag, bytes 1 to 4 the first float, bytes 5 to 8 the gauge and byte
    // 9 the charging flag.
    std::memcpy(&gauge, block.data() + 5, 4);
    EXPECT_EQ(block[0], 0);
    EXPECT_FLOAT_EQ(gauge, 10000);
    EXPECT_EQ(block[9], 1);
}

TEST(ProgressFile, ValuesNoWriterPutsThereAreRefused) {
    TProfile good("x");
    good.tasks.push_back({TMaxString("T"), TMaxString("ROOT"), 0});
    good.inventory.push_back({});
    good.itemsToFind.SceneFor("s").entries.push_back({});
    good.dialogs.push_back({});
    good.dialogs[0].labels.push_back(TMaxString("D"));
    TProgressLayout layout;
    // `layout` receives the offset of each named section as it is written, so patches can reach
    // fields behind blocks of varying size.
    const std::vector<uint8_t> bytes = EncodeProgress(good, &layout);
    // An unknown section name fails the test and gives offset 0.
    auto at = [&layout](const std::string& name) {
        for (const TProgressSection& s : layout.sections) {
            if (s.name == name) return s.offset;
        }
        ADD_FAILURE() << name;
        return std::size_t{0};
    };
    struct Case {
        const char* what;
        std::size_t offset;
        int32_t value;
        bool byte;
    };
    // Fixed offsets follow the 34-byte header; the others are relative to a section start, e.g.
    // itemsToFind + 4 (scene count) + 256 (scene name) + 4 (entry count) reaches the first entry's
    // type.
    const Case cases[] = {
        {"negative progression", 4, -1, false},
        {"lens beyond the bits", 8, 300, false},
        {"negative level", 12, -1, false},
        {"screen set past the world", 16, 100, false},
        {"flag that is no Boolean", 20, 7, true},
        {"location past the last", 21, LEVEL_MAX_LOCATIONS, false},
        {"negative points", 26, -5, false},
        {"completion count beyond the file", 34, 1000000, false},
        {"task count beyond the file", at("taskList"), 0x7fffffff, false},
        {"unknown screen", at("currentGameScreen"), 77, false},
        {"too many named variables", at("nbFriendlyVariables"), 257, false},
        {"negative inventory count", at("inventory"), -1, false},
        {"hidden-object entry of no type", at("itemsToFind") + 4 + 256 + 4, 3, false},
        {"dialog label past the labels", at("dialogs") + 4 + 4 + 256, 1, false},
        {"hint stencil that is no number", at("hintButton") + 7, 0x7fc00000, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> patched = bytes;
        // Only the Boolean flag at offset 20 is patched as a single byte; every other case writes
        // four bytes.
        if (c.byte) {
            patched[c.offset] = static_cast<uint8_t>(c.value);
        } else {
            PutI32(patched, c.offset, c.value);
        }
        TProfile out("x");
        std::string error;
        EXPECT_EQ(DecodeProgress(patched, out, true, error), TProgressReadResult::Damaged)
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Cuts inside the version, inside the header's total, inside the variables, inside the
    // close-up records, and one byte short of the end; each must read as Damaged.
    for (const std::size_t cut : {std::size_t{3}, std::size_t{33}, at("variable") + 100,
                                  at("vignetteSaveStates") + 50, bytes.size() - 1}) {
        TProfile out("x");
        std::string error;
        EXPECT_EQ(DecodeProgress(std::span(bytes).first(cut), out, true, error),
                  TProgressReadResult::Damaged)
            << "cut at " << cut;
    }
}

TEST_F(ProfileFiles, ABrokenPairLoadsTheBackupAndSaysSo) {
    PlayAndSave("Ann", 10);
    level.item[0].variable[0].floatValue = 11;
    CurrentProfile()->currPoints = 11;
    KeepScreenSetCopy(*CurrentProfile(), HALL);
    ASSERT_TRUE(ProfileEngine().SaveCurrentProfile());
    // A crash between the two files: the copy of a newer save beside this progress.save.
    std::vector<uint8_t> copy = ReadBytes(Folder("Ann") / "hall.level");
    // XOR with a nonzero value always changes the byte, so the copy no longer matches its progress
    // file.
    copy[copy.size() - 1] ^= 0x5a;
    WriteBytes(Folder("Ann") / "hall.level", copy);

    ResetProfileEngine();
    ASSERT_TRUE(ProfileEngine().LoadProfile("Ann", true));
    // The newer pair is refused as a whole, so the points come from the backup save of 10.
    EXPECT_EQ(CurrentProfile()->currPoints, 10);
    EXPECT_TRUE(RecentLogHas("loaded from its backup save"));
    // The backup is the current pair again, whole.
    EXPECT_EQ(CheckPair(Folder("Ann"), false).state, TPairState::Whole);
    TLevelCoreStuff restored;
    ASSERT_TRUE(ReadScreenSetFile(Folder("Ann") / "hall.level", restored));
    EXPECT_FLOAT_EQ(restored.item[0].variable[0].floatValue, 10);
}

TEST_F(ProfileFiles, AnUnreadableSaveFallsBackToTheSnapshotOfItsProgression) {
    PlayAndSave("Ann", 10);  // progression 3
    TProfile snapshot("snap");
    snapshot.progressionID = 3;
    snapshot.levelID = 9;
    snapshot.currPoints = 77;
    const std::vector<uint8_t> snapshotBytes = EncodeProgress(snapshot);
    fs::create_directories(root / "data" / "snapshots" / "3");
    WriteBytes(root / "data" / "snapshots" / "3" / "progress.save", snapshotBytes);
    // Both pairs cut short: only the header (and its progression point) is still readable.
    for (const char* file : {"progress.save", "progress.save.bak"}) {
        // Both names get a cut copy of the current progress.save, so neither pair can be read past
        // its header.
        std::vector<uint8_t> bytes = ReadBytes(Folder("Ann") / "progress.save");
        // 200 bytes keep the 34-byte header, so progression 3 can still be read and names the
        // snapshot.
        bytes.resize(200);
        WriteBytes(Folder("Ann") / file, bytes);
    }

    ResetProfileEngine();
    ASSERT_TRUE(ProfileEngine().LoadProfile("Ann", true));
    // The 77 points come from the snapshot, not from the profile's own save.
    EXPECT_EQ(CurrentProfile()->currPoints, 77);
    EXPECT_EQ(CurrentProfile()->progressionID, 3);
    EXPECT_TRUE(RecentLogHas("profile snapshot #3 was reloaded"));
}

TEST_F(ProfileFiles, WithNothingReadableTheGameStartsAgainOnceAndKeepsTheFiles) {
    PlayAndSave("Ann", 10);  // progression 3, and no snapshot 3 exists
    for (const char* file : {"progress.save", "progress.save.bak"}) {
        // The second write truncates this 200-byte file, leaving 100 bytes: version 0 and
        // progression 3, with no snapshot 3 to fall back on.
        WriteBytes(Folder("Ann") / file, std::vector<uint8_t>(200, 0));
        std::vector<uint8_t> bytes(8, 0);
        PutI32(bytes, 4, 3);
        bytes.resize(100);
        WriteBytes(Folder("Ann") / file, bytes);
    }
    ProfileEngine().profileList = {"Ann"};

    ResetProfileEngine();
    ASSERT_TRUE(ProfileEngine().LoadProfile("Ann", true));
    EXPECT_EQ(CurrentProfile()->levelID, FIRST_LEVEL);
    EXPECT_EQ(CurrentProfile()->currPoints, 0);
    EXPECT_EQ(ProfileEngine().profileList, std::vector<std::string>{"Ann"});
    EXPECT_TRUE(RecentLogHas("profile was recreated"));
    // The unreadable files were set aside, not overwritten.
    int aside = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(Folder("Ann"))) {
        if (e.is_directory() && e.path().filename().string().starts_with("unreadable-")) {
            ++aside;
            EXPECT_TRUE(fs::exists(e.path() / "progress.save"));
            EXPECT_TRUE(fs::exists(e.path() / "hall.level"));
        }
    }
    EXPECT_EQ(aside, 1);
}

TEST_F(ProfileFiles, AnOutOfDateSaveAtProgressionZeroStartsANewGame) {
    PlayAndSave("Ann", 10);
    std::vector<uint8_t> bytes = ReadBytes(Folder("Ann") / "progress.save");
    // An older version and progression 0 make the version check refuse the file; removing the
    // manifest leaves the file itself to be judged.
    PutI32(bytes, 0, 20090828);
    PutI32(bytes, 4, 0);
    WriteBytes(Folder("Ann") / "progress.save", bytes);
    fs::remove(Folder("Ann") / "progress.manifest");

    ResetProfileEngine();
    ASSERT_TRUE(ProfileEngine().LoadProfile("Ann", true));
    EXPECT_EQ(CurrentProfile()->levelID, FIRST_LEVEL);
    EXPECT_EQ(CurrentProfile()->version, SAVE_VERSION);
    EXPECT_TRUE(RecentLogHas("Saved data was out of date, snapshot = 0, profile was recreated."));
    // Without the version check the same file loads.
    ResetProfileEngine();
    WriteBytes(Folder("Ann") / "progress.save", bytes);
    fs::remove(Folder("Ann") / "progress.manifest");
    // With false in place of true the version is not checked, and the same bytes load with their
    // 10 points.
    ASSERT_TRUE(ProfileEngine().LoadProfile("Ann", false));
    EXPECT_EQ(CurrentProfile()->currPoints, 10);
}

TEST_F(ProfileFiles, AScreenSetCopyOfTheWrongSizeIsDamageEvenBesideAGoodProgressFile) {
    PlayAndSave("Ann", 10);
    PlayAndSave("Ann", 11);
    // Another writer's folder (no manifest) whose copy disagrees with its stored length.
    fs::remove(Folder("Ann") / "progress.manifest");
    std::vector<uint8_t> copy = ReadBytes(Folder("Ann") / "hall.level");
    // One extra byte makes the copy's size differ from the length stored for it; with no manifest
    // the size check alone finds this.
    copy.push_back(0);
    WriteBytes(Folder("Ann") / "hall.level", copy);
    ResetProfileEngine();
    ASSERT_TRUE(ProfileEngine().LoadProfile("Ann", true));
    EXPECT_TRUE(RecentLogHas("profile level [hall.level] is corrupted, bad file size"));
    EXPECT_TRUE(RecentLogHas("loaded from its backup save"));
    // The backup is the first save of the pair of PlayAndSave calls, made when the profile was
    // created with 0 points.
    EXPECT_EQ(CurrentProfile()->currPoints, 0);  // the backup: the new game's first save
    // The copy that belonged to no whole pair went with the broken pair.
    EXPECT_FALSE(fs::exists(Folder("Ann") / "hall.level"));
}

TEST_F(ProfileFiles, AFailedSaveIsLoggedAndTheLastGoodSaveStays) {
    PlayAndSave("Ann", 10);
    const std::vector<uint8_t> good = ReadBytes(Folder("Ann") / "progress.save");
    // A file-size limit stops the new progress.save half-way.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that passing the limit makes the write fail rather than end the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Writes past 1000 bytes short of the good save's size fail, so the new progress.save is cut
    // off before it is complete.
    small.rlim_cur = good.size() - 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CurrentProfile()->currPoints = 11;
    level.item[0].variable[0].floatValue = 11;
    KeepScreenSetCopy(*CurrentProfile(), HALL);
    const bool saved11 = ProfileEngine().SaveCurrentProfile();
    // The limit and the handler are restored before any expectation, so a failed check cannot
    // leave them in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved11);
    EXPECT_TRUE(RecentLogHas("Cannot save profile Ann"));

    ResetProfileEngine();
    ASSERT_TRUE(ProfileEngine().LoadProfile("Ann", true));
    EXPECT_EQ(CurrentProfile()->currPoints, 10);
    EXPECT_TRUE(RecentLogHas("loaded from its save"));
    EXPECT_EQ(ReadBytes(Folder("Ann") / "progress.save"), good);
    // No ".tmp-" file of the failed save may remain.
    for (const fs::directory_entry& e : fs::directory_iterator(Folder("Ann"))) {
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos);
    }
}

TEST(ProfileNames, OnlyPlainShortNamesBecomeFolders) {
    struct Case {
        std::string name;
        bool valid;
    };
    // Valid names are 1 to 32 characters with no path separator, no "..", no lone "." and no
    // control characters such as tab, NUL or DEL.
    const Case cases[] = {
        {"Player", true},
        {std::string(32, 'a'), true},
        {"Ann Marie", true},
        {"", false},
        {std::string(33, 'a'), false},
        {"..", false},
        {"a..b", false},
        {".", false},
        {"a/b", false},
        {"a\\b", false},
        {"tab\there", false},
        {std::string("nul\0x", 5), false},
        {"del\x7f", false},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(IsValidProfileName(c.name, reason), c.valid) << c.name;
        // The reason is filled exactly when the name is refused.
        EXPECT_EQ(reason.empty(), c.valid) << c.name;
    }
}

TEST_F(ProfileFiles, HostileNamesAndFoldersAreRefusedWithoutTouchingAnythingOutside) {
    const fs::path outside = root / "storage" / "outside";
    // A start profile that climbs out of the profile root is cleared and logged, and neither
    // create nor load may make the folder outside.
    GameStartProfile = "../outside";
    ProfileEngine().ChooseStartProfile();
    EXPECT_EQ(GameStartProfile, "");
    EXPECT_TRUE(RecentLogHas("StartProfile \"../outside\" ignored"));
    EXPECT_FALSE(ProfileEngine().CreateProfile("../outside", false));
    EXPECT_FALSE(ProfileEngine().LoadProfile("../outside", true));
    EXPECT_FALSE(fs::exists(outside));

    // A file where the profile folder should be.
    fs::create_directories(ProfilesRoot());
    // A plain file named like the profile must be left as it is, not replaced by a folder.
    std::ofstream(ProfilesRoot() / "Bob") << "not a folder";
    EXPECT_FALSE(ProfileEngine().CreateProfile("Bob", false));
    EXPECT_FALSE(ProfileEngine().LoadProfile("Bob", true));
    EXPECT_TRUE(fs::is_regular_file(ProfilesRoot() / "Bob"));
    // The start profile falls back to "Player" when its folder cannot be used.
    GameStartProfile = "Bob";
    // With the start profile unusable, UseStartProfile still succeeds by using "Player".
    EXPECT_TRUE(ProfileEngine().UseStartProfile());
    EXPECT_EQ(CurrentProfile()->name, "Player");
}

TEST_F(ProfileFiles, TheListHoldsSixNonEmptyFoldersCutTo32Characters) {
    const std::string longName(40, 'L');
    // Seven folders with a progress file, so the list stops at MAX_PROFILES, and the "empty"
    // folder, which has none, is left out.
    for (const std::string& name :
         {std::string("a"), std::string("b"), std::string("c"), std::string("d"), std::string("e"),
          std::string("f"), std::string("g")}) {
        fs::create_directories(ProfilesRoot() / name);
        std::ofstream(ProfilesRoot() / name / "progress.save") << "x";
    }
    fs::create_directories(ProfilesRoot() / "empty");
    ProfileEngine().GetProfilesList();
    EXPECT_EQ(ProfileEngine().profileList.size(), static_cast<std::size_t>(MAX_PROFILES));
    for (const std::string& name : ProfileEngine().profileList) EXPECT_NE(name, "empty");

    fs::remove_all(ProfilesRoot());
    fs::create_directories(ProfilesRoot() / longName);
    std::ofstream(ProfilesRoot() / longName / "progress.save") << "x";
    ProfileEngine().GetProfilesList();
    // A 40-character folder name is listed cut to its first 32 characters.
    EXPECT_EQ(ProfileEngine().profileList, std::vector<std::string>{longName.substr(0, 32)});
}

TEST_F(ProfileFiles, DeleteRemovesOurFilesAndKeepsWhatIsNotOurs) {
    PlayAndSave("Ann", 10);
    PlayAndSave("Ann", 11);
    // Ann's folder holds only files the profile wrote, so the folder itself goes, and the current
    // profile is cleared.
    ASSERT_TRUE(ProfileEngine().DeleteProfile("Ann"));
    EXPECT_FALSE(fs::exists(Folder("Ann")));
    EXPECT_EQ(CurrentProfile(), nullptr);

    PlayAndSave("Bea", 1);
    std::ofstream(Folder("Bea") / "notes.txt") << "mine";
    fs::create_directories(Folder("Bea") / "unreadable-20261215-120000");
    std::ofstream(Folder("Bea") / "unreadable-20261215-120000" / "progress.save") << "old";
    ASSERT_TRUE(ProfileEngine().DeleteProfile("Bea"));
    // A file the profile did not write stays, so the folder stays; the save and the set-aside
    // folder are still removed.
    EXPECT_TRUE(fs::exists(Folder("Bea") / "notes.txt"));
    EXPECT_FALSE(fs::exists(Folder("Bea") / "progress.save"));
    EXPECT_FALSE(fs::exists(Folder("Bea") / "unreadable-20261215-120000"));
}

TEST_F(ProfileFiles, CopyLevelsReportsItsProgressInIntegerSteps) {
    const std::string three =
        "[Definition]\nnumberOfScreenSets=3\n"
        "[ScreenSet 0]\nfile=data\\levels\\a.level\n"
        "[ScreenSet 1]\nfile=data\\levels\\b.level\n"
        "[ScreenSet 2]\nfile=data\\levels\\c.level\n";
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_TRUE(WriteScreenSetFile(root / "data" / "levels" / (std::string(name) + ".level"),
                                       *MakeSampleLevel()));
    }
    LoadWorldDefinitionFromText(three);
    ProfileEngine().currProfile = std::make_unique<TProfile>("Cy");
    std::vector<int> steps;
    // Three screen sets give nine progress reports, each an integer.
    ASSERT_TRUE(CurrentProfile()->CopyLevels([&steps](int p) { steps.push_back(p); }));
    EXPECT_EQ(steps, (std::vector<int>{10, 18, 27, 36, 45, 54, 63, 72, 81}));
    EXPECT_TRUE(CurrentProfile()->m_LevelsCopied);
    for (const char* name : {"a.level", "b.level", "c.level"}) {
        EXPECT_TRUE(fs::exists(Folder("Cy") / name)) << name;
    }
    // The copies are written with their progress file, so the folder's pair checks as whole.
    EXPECT_EQ(CheckPair(Folder("Cy"), false).state, TPairState::Whole);
}

TEST_F(ProfileFiles, AContinuedGameTakesTheScreenSetFromTheProfileFolder) {
    PlayAndSave("Ann", 42);
    ResetProfileEngine();
    // The global level is emptied first, so the marker 42 can only come from the profile folder's
    // copy.
    level = TLevelCoreStuff{};
    ASSERT_TRUE(ProfileEngine().LoadProfile("Ann", true));
    ASSERT_TRUE(RestoreScreenSetCopy(*CurrentProfile(), HALL));
    EXPECT_FLOAT_EQ(level.item[0].variable[0].floatValue, 42);
}

TEST(SaveManifest, OnlyACompleteManifestOfPlainNamesIsAccepted) {
    TSaveManifest manifest;
    // Each file entry holds a name, a size and a hash; the decoder must return all of them and the
    // generation.
    manifest.generation = 12;
    manifest.files = {{"progress.save", 10, 0xabcdef}, {"Farm.level", 3, 1}};
    const std::string text = EncodeManifest(manifest);
    TSaveManifest back;
    std::string error;
    ASSERT_TRUE(DecodeManifest(text, back, error)) << error;
    EXPECT_EQ(back.generation, 12u);
    ASSERT_EQ(back.files.size(), 2u);
    EXPECT_EQ(back.files[1].file, "Farm.level");
    EXPECT_EQ(back.files[0].hash, 0xabcdefu);
    // The refused texts: a manifest cut before "end", a name that climbs out, a name with a
    // separator, a generation that is not a number, a field that is not a number, no progress.save
    // entry, and progress.save listed twice.
    const std::string bad[] = {
        text.substr(0, text.size() - 4),  // cut before "end"
        "lumora-save-manifest 1\ngeneration 1\nfile 1 0 ../x\nend\n",
        "lumora-save-manifest 1\ngeneration 1\nfile 1 0 a/b\nend\n",
        "lumora-save-manifest 1\ngeneration x\nfile 1 0 progress.save\nend\n",
        "lumora-save-manifest 1\ngeneration 1\nfile 1 zz progress.save\nend\n",
        "lumora-save-manifest 1\ngeneration 1\nfile 2 0 Farm.level\nend\n",  // no progress.save
        "lumora-save-manifest 1\ngeneration 1\nfile 1 0 progress.save\nfile 1 0 "
        "progress.save\nend\n",
    };
    for (const std::string& b : bad) EXPECT_FALSE(DecodeManifest(b, back, error)) << b;
}
