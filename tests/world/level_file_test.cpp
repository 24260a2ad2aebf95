/*
 * Tests the level codec and the file functions around it. They cover the byte size of each record,
 * byte-identical round trips, the previous format and its migration, and conversion of a stored
 * hierarchy into the toolkit's. They also check that lying counts and cut files are refused, that
 * a failed load keeps the live level, that saving reports failure, and that a folder is migrated
 * only once. The helpers encode and decode with the current format by default and move bytes
 * between vectors and files in fresh temp folders.
 */
#include "world/level_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/archive/data_names.h"
#include "tests/world/level_fixture.h"
#include "world/item_collision.h"
#include "world/level_codec.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Encode(const TLevelCoreStuff& lvl,
                            TLevelFileFormat format = TLevelFileFormat::Current) {
    return EncodeLevel(lvl, format);
}

std::unique_ptr<TLevelCoreStuff> Decode(const std::vector<uint8_t>& bytes,
                                        TLevelFileFormat format = TLevelFileFormat::Current) {
    auto lvl = std::make_unique<TLevelCoreStuff>();
    DecodeLevel(bytes, format, *lvl);
    return lvl;
}

// Copies 4 bytes at `at` in the machine's byte order. The caller keeps at + 4 within the vector.
int32_t ReadI32(const std::vector<uint8_t>& bytes, std::size_t at) {
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void WriteI32(std::vector<uint8_t>& bytes, std::size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// Returns an empty folder named world_<name> under the temp folder, clearing whatever an earlier
// run left.
fs::path TempDir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("world_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(LevelFile, RecordSizesMatchTheFormat) {
    TLevelCoreStuff empty;
    const std::size_t head = Encode(empty).size();
    // The head of an empty level is 912 bytes. Its first 4 bytes hold the whole file's length, and
    // the visual count sits at offset 262.
    EXPECT_EQ(head, 4u + 2 + 256 + 4 + 4 + 333 + 37 + 4 + 4 + 256 + 4 + 4);

    auto withItem = std::make_unique<TLevelCoreStuff>();
    withItem->item.resize(1);
    // One default item adds exactly EMPTY_ITEM_FILE_SIZE bytes.
    EXPECT_EQ(Encode(*withItem).size() - head, EMPTY_ITEM_FILE_SIZE);

    for (int hints : {0, 1, 64}) {
        auto lvl = std::make_unique<TLevelCoreStuff>();
        lvl->nbLocations = 1;
        lvl->location[0].nbHints = hints;
        // A location takes 527 bytes plus 168 per hint. For example, 64 hints give 527 + 10752 =
        // 11279.
        EXPECT_EQ(Encode(*lvl).size() - head, 527u + 168u * hints) << hints << " hints";
    }
}

TEST(LevelFile, RoundTripIsByteIdenticalIncludingStringTails) {
    auto lvl = MakeSampleLevel();
    // Bytes after a short string's length are kept as read, whatever they hold.
    lvl->item[0].hintName.raw[20] = 0xAB;
    lvl->visual[0].filename.raw[200] = 0x7F;
    const auto bytes = Encode(*lvl);
    // The leading int32 equals the total byte count of the file.
    EXPECT_EQ(ReadI32(bytes, 0), static_cast<int32_t>(bytes.size()));
    const auto decoded = Decode(bytes);
    EXPECT_EQ(Encode(*decoded), bytes);
    EXPECT_EQ(decoded->item[0].hintName.raw[20], 0xAB);
    EXPECT_EQ(decoded->item[0].animation[1].FrameEnd, 7);
    EXPECT_EQ(decoded->item[0].move[0].step[1].animation.key.View(), "open");
    ASSERT_EQ(decoded->item[0].m_BoundingHierarchy.size(), 1u);
    const TStoredHierarchy& knob = decoded->item[0].m_BoundingHierarchy[0].hierarchy.children.at(0);
    EXPECT_EQ(knob.volumes.at(1).vertex.size(), 3u);
}

TEST(LevelFile, GlowIsNeverStoredAndUnusedEmitterSlotsReadEmpty) {
    auto lvl = MakeSampleLevel();
    // Slot 5 lies past m_NumEmitters (1), so its text must not survive the round trip.
    lvl->item[0].m_Emitters[5] = "stale";
    const auto decoded = Decode(Encode(*lvl));
    // The sample sets glowFactor to 40, but it reads back as 0.
    EXPECT_EQ(decoded->item[0].glowFactor, 0);
    EXPECT_TRUE(decoded->item[0].m_Emitters[5].Empty());
    EXPECT_EQ(decoded->item[0].m_Emitters[0].View(), "dust");
}

TEST(LevelFile, PreviousFormatDiffersByTheLeadingLength) {
    auto lvl = MakeSampleLevel();
    const auto current = Encode(*lvl);
    const auto previous = Encode(*lvl, TLevelFileFormat::Previous);
    // The previous format is the current one without its leading 4-byte length. The detector uses
    // that to tell them apart.
    ASSERT_EQ(current.size(), previous.size() + 4);
    EXPECT_TRUE(std::equal(previous.begin(), previous.end(), current.begin() + 4));
    EXPECT_TRUE(LooksLikeCurrentFormat(current));
    EXPECT_FALSE(LooksLikeCurrentFormat(previous));
    auto old = std::make_unique<TLevelCoreStuffPrevious>();
    DecodeLevel(previous, TLevelFileFormat::Previous, *old);
    auto migrated = std::make_unique<TLevelCoreStuff>();
    MigrateLevel(*old, *migrated);
    EXPECT_EQ(migrated->item[0].m_BoundingHierarchy.size(), 1u);
    // Migration carries over the bounding hierarchy and the variable strings of the old record.
    EXPECT_EQ(migrated->item[0].variable[3].stringValue.View(), "open");
}

TEST(LevelFile, HierarchyBytesReadByTheToolkitDecoder) {
    auto lvl = MakeSampleLevel();
    // The root "door" holds one volume (the box), and its single child "knob" holds the circle and
    // the polygon.
    auto hierarchy = BuildBoundingHierarchy(lvl->item[0].m_BoundingHierarchy[0].hierarchy);
    ASSERT_NE(hierarchy, nullptr);
    EXPECT_EQ(hierarchy->m_Name, "door");
    EXPECT_EQ(hierarchy->m_BoundingVolumes.size(), 1u);
    ASSERT_EQ(hierarchy->m_BoundingHierarchies.size(), 1u);
    EXPECT_EQ(hierarchy->m_BoundingHierarchies[0]->m_BoundingVolumes.size(), 2u);
}

// Every count of the file, set to a lie, must be refused rather than believed.
TEST(LevelFile, LyingCountsAreRefused) {
    // Every count is made 1, so each count field has a known place and value in `good`.
    auto lvl = std::make_unique<TLevelCoreStuff>();
    lvl->nbVisuals = 1;
    lvl->nbLocations = 1;
    lvl->location[0].nbHints = 1;
    lvl->location[0].nbAdjacentLevel = 1;
    lvl->item.resize(1);
    lvl->item[0].nbFriendlyVariables = 1;
    lvl->item[0].nbAnimations = 1;
    lvl->item[0].move.resize(1);
    lvl->item[0].move[0].step.resize(1);
    lvl->item[0].m_NumEmitters = 1;
    lvl->item[0].m_BoundingHierarchy.resize(1);
    lvl->item[0].m_BoundingHierarchy[0].hierarchy.volumes.push_back(Circle(1));
    lvl->item[0].m_BoundingHierarchy[0].hierarchy.children.resize(1);
    const auto good = Encode(*lvl);
    ASSERT_NO_THROW(Decode(good));

    // Offsets of each count field within `good`, chained from the record sizes. For example,
    // nbHints = nbAdjacent + 4 + 400 and nbMoves = nbAnimations + 4 + 369. The first check in the
    // loop confirms each offset holds the expected value before it is overwritten.
    const std::size_t nbVisuals = 262;
    const std::size_t V = 266 + 294;
    const std::size_t nbLocations = V + 374;
    const std::size_t nbAdjacent = V + 378 + 37 * 3 + 8;
    const std::size_t nbHints = nbAdjacent + 4 + 400;
    const std::size_t item = nbHints + 4 + 168 + 4 + 256 + 4 + 4;
    const std::size_t scriptSize = item + 406;
    const std::size_t nbFriendly = item + 21348;
    const std::size_t nbAnimations = item + 29929;
    const std::size_t nbMoves = nbAnimations + 4 + 369;
    const std::size_t nbSteps = nbMoves + 4 + 39;
    const std::size_t M = nbSteps + 4 + 67;
    const std::size_t nbEmitters = M + 155;
    const std::size_t nbHierarchies = nbEmitters + 4 + 258;
    const std::size_t nbVolumes = nbHierarchies + 4 + 256 + 256;
    struct Case {
        const char* field;
        std::size_t offset;
        int32_t limit;
    };
    const Case cases[] = {
        {"visuals", nbVisuals, 400},
        {"items", V, 1 << 20},
        {"locations", nbLocations, 15},
        {"adjacent", nbAdjacent, 100},
        {"hints", nbHints, 64},
        {"script size", scriptSize, 16384},
        {"named variables", nbFriendly, 64},
        {"animations", nbAnimations, 64},
        {"moves", nbMoves, 1 << 20},
        {"steps", nbSteps, 1 << 20},
        {"emitters", nbEmitters, 10},
        {"hierarchies", nbHierarchies, 1 << 20},
        {"volumes", nbVolumes, 1 << 20},
        {"sub-hierarchies", nbVolumes + 4, 1 << 20},
    };
    for (const Case& c : cases) {
        // Each count reads 1, except the script size, which is 0 because the item has no script.
        ASSERT_EQ(ReadI32(good, c.offset), c.field == std::string("script size") ? 0 : 1)
            << c.field;
        // Each count is tried with four lies: negative, one past its limit, and both int32
        // extremes. Every one must throw rather than be believed.
        for (int32_t lie : {-1, c.limit + 1, INT32_MAX, INT32_MIN}) {
            auto bad = good;
            WriteI32(bad, c.offset, lie);
            EXPECT_THROW(Decode(bad), TFileFormatError) << c.field << " = " << lie;
        }
    }
}

TEST(LevelFile, TruncatedFilesAreRefusedAtEveryLength) {
    const auto good = Encode(*MakeSampleLevel());
    // Cuts at 0, 97, 194 and so on, always short of the full size. Every cut file must throw.
    for (std::size_t length = 0; length < good.size(); length += 97) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        EXPECT_THROW(Decode(cut), TFileFormatError) << length;
    }
}

TEST(LevelFile, FailedLoadKeepsTheLiveScreenSet) {
    const fs::path dir = TempDir("load");
    lumora::SetApplicationFolder(dir);
    ASSERT_TRUE(WriteScreenSetFile(dir / "good.level", *MakeSampleLevel()));
    const std::string good = "GOOD.level";  // a data name: case does not matter
    ASSERT_TRUE(LoadScreenSetFromFile(good));
    EXPECT_EQ(level.item.size(), 2u);
    // Kept so each failed load below can be checked against the name already loaded.
    const std::string loadedName = lastScreensetLoaded;

    // Loading the same file again keeps the runtime state in memory.
    level.item[0].X = 0.75f;
    EXPECT_TRUE(LoadScreenSetFromFile(good));
    EXPECT_EQ(level.item[0].X, 0.75f);

    auto bytes = ReadFile(dir / "good.level");
    bytes.resize(bytes.size() / 2);
    WriteFile(dir / "truncated.level", bytes);
    // A half file, an absent file, and a name that climbs out of the folder with "..\" all fail.
    // The live level, its runtime change and the loaded name stay as they were.
    for (const std::string bad : {"truncated.level", "missing.level", "..\\good.level"}) {
        EXPECT_FALSE(LoadScreenSetFromFile(bad)) << bad;
        EXPECT_EQ(level.item.size(), 2u);
        EXPECT_EQ(level.item[0].X, 0.75f);
        EXPECT_EQ(lastScreensetLoaded, loadedName);
    }
}

TEST(LevelFile, SaveReportsFailureAndZeroesGlow) {
    const fs::path dir = TempDir("save");
    level = std::move(*MakeSampleLevel());
    // A save into a folder that does not exist must report false.
    EXPECT_FALSE(SaveScreenSetToFile((dir / "no_such_folder" / "x.level").string()));
    EXPECT_TRUE(SaveScreenSetToFile((dir / "x.level").string()));
    EXPECT_EQ(level.item[0].glowFactor, 0);
    // After a successful save, the live level's glow is 0 and no "x.level.saving" file is left
    // behind.
    EXPECT_FALSE(fs::exists(dir / "x.level.saving"));
}

TEST(LevelFile, MigrationConvertsOnceAndSkipsCurrentFiles) {
    const fs::path dir = TempDir("migrate");
    auto lvl = MakeSampleLevel();
    WriteFile(dir / "old.LEVEL", Encode(*lvl, TLevelFileFormat::Previous));
    WriteFile(dir / "new.level", Encode(*lvl));
    WriteFile(dir / "notes.txt", {1, 2, 3});
    // Only old.LEVEL is converted: the upper-case extension still counts, new.level is already
    // current, and notes.txt is not a level.
    EXPECT_EQ(MigrateAllLevels(dir), 1);
    const auto converted = ReadFile(dir / "old.LEVEL");
    EXPECT_EQ(Decode(converted)->item[0].key.key.View(), "door");
    // A second run converts nothing and leaves the converted file byte for byte the same.
    EXPECT_EQ(MigrateAllLevels(dir), 0);
    EXPECT_EQ(ReadFile(dir / "old.LEVEL"), converted);
}
