// Screen-set decoding through a reader that takes its bytes a window at a time: records that
// straddle a window, records larger than the window, and inputs that end before their size.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/world/level_fixture.h"
#include "world/level_codec.h"
#include "world/level_file.h"

namespace {

// Hands out at most `piece` bytes per call, like a pipe or a slow disk would.
class TPieceSource : public TLevelByteSource {
  public:
    TPieceSource(std::span<const uint8_t> bytes, std::size_t piece)
        : m_Bytes(bytes), m_Piece(piece) {}
    // Gives fewer bytes than asked whenever the piece size or what is left is smaller, and 0 once
    // every byte has been handed out.
    std::size_t ReadSome(std::span<uint8_t> out) override {
        // For example, with 10 bytes left, a piece of 7 and a 4096-byte buffer this gives 7, then
        // 3, then 0.
        const std::size_t n = std::min({out.size(), m_Piece, m_Bytes.size() - m_At});
        std::copy_n(m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_At), n, out.begin());
        m_At += n;
        return n;
    }

  private:
    std::span<const uint8_t> m_Bytes;
    std::size_t m_Piece;
    // Never passes m_Bytes.size(), because n is capped by what is left.
    std::size_t m_At = 0;
};

// Several windows' worth of items, one move and one polygon each larger than a window.
std::unique_ptr<TLevelCoreStuff> MakeLargeLevel() {
    auto lvl = MakeSampleLevel();
    // The vector and the count are both set to 9; items 0 and 1 keep the sample's contents.
    lvl->item.resize(9);
    lvl->nbItems = 9;
    for (std::size_t i = 2; i < lvl->item.size(); ++i) {
        lvl->item[i].key.key = "item" + std::to_string(i);
        // Item i gets i*100 filler characters, so item 8's script is 11 + 800 = 811 characters
        // long.
        StringToCode("begin end. " + std::string(i * 100, 'x'), lvl->item[i].source);
    }
    TItemMove& move = lvl->item[4].move.emplace_back();
    move.key.key = "long";
    // Each dt equals its step index, so the last one, 2999, shows whether the tail of this long
    // move survived.
    move.step.resize(3000);
    for (std::size_t s = 0; s < move.step.size(); ++s) move.step[s].dt = static_cast<int32_t>(s);
    TStoredVolume polygon;
    polygon.type = TStoredVolumeType::Polygon;
    // All vertices are default except the last, so a lost or shifted tail changes the encoding.
    polygon.vertex.resize(20000);
    polygon.vertex.back() = {1, 2, 3};
    lvl->item[7].m_BoundingHierarchy.emplace_back().hierarchy.volumes.push_back(polygon);
    return lvl;
}

// `total` is the size the reader is told to expect, kept apart from bytes.size() so that a cut
// input can still be announced at full length.
std::unique_ptr<TLevelCoreStuff> DecodePiecewise(std::span<const uint8_t> bytes, std::size_t total,
                                                 std::size_t piece) {
    TPieceSource source(bytes, piece);
    TLevelByteReader in(source, total);
    auto lvl = std::make_unique<TLevelCoreStuff>();
    DecodeLevel(in, TLevelFileFormat::Current, *lvl);
    return lvl;
}

}  // namespace

TEST(LevelReader, PiecewiseInputDecodesLikeMemory) {
    const auto bytes = EncodeLevel(*MakeLargeLevel(), TLevelFileFormat::Current);
    // More than three windows, so records cross several window borders.
    ASSERT_GT(bytes.size(), 3 * TLevelByteReader::WINDOW_BYTES);
    // The piece sizes range from the whole input in one call, through one byte short of a window,
    // down to 7 bytes per call.
    for (std::size_t piece : {std::size_t{1} << 30, TLevelByteReader::WINDOW_BYTES - 1,
                              std::size_t{4093}, std::size_t{7}}) {
        const auto lvl = DecodePiecewise(bytes, bytes.size(), piece);
        EXPECT_EQ(EncodeLevel(*lvl, TLevelFileFormat::Current), bytes) << piece;
        EXPECT_EQ(lvl->item[4].move.back().step[2999].dt, 2999) << piece;
    }
}

TEST(LevelReader, InputEndingBeforeItsSizeIsRefused) {
    const auto bytes = EncodeLevel(*MakeLargeLevel(), TLevelFileFormat::Current);
    // Lengths 0, 12289, 24578 and so on, all short of the full size, while the reader is told to
    // expect the full size.
    for (std::size_t length = 0; length < bytes.size(); length += 12289) {
        const std::span<const uint8_t> cut(bytes.data(), length);
        // A short input must fail with TFileFormatError and not yield a partly filled level.
        EXPECT_THROW(DecodePiecewise(cut, bytes.size(), 65536), TFileFormatError) << length;
    }
}

TEST(LevelReader, RecordReadToTheWrongSizeIsRefused) {
    // 16 bytes is room for four I32 values.
    const std::vector<uint8_t> bytes(16, 1);
    for (std::size_t read : {std::size_t{4}, std::size_t{12}}) {
        TLevelByteReader in(bytes);
        // Reads read/4 values, so 4 reads one value and 12 reads three, while the record claims 8
        // bytes; reading too little and reading too much must both throw.
        const auto readFields = [read](TLevelRecordReader& r) {
            for (std::size_t n = 0; n < read; n += 4) r.I32();
        };
        EXPECT_THROW(in.Record(8, readFields), TFileFormatError) << read;
    }
}

TEST(LevelReader, FilesLoadLikeMemoryAndOddPathsAreRefused) {
    const auto dir = std::filesystem::temp_directory_path() / "world_reader";
    // Removed first, so files left by an earlier run cannot change the result.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto lvl = MakeLargeLevel();
    ASSERT_TRUE(WriteScreenSetFile(dir / "large.level", *lvl));
    auto loaded = std::make_unique<TLevelCoreStuff>();
    ASSERT_TRUE(ReadScreenSetFile(dir / "large.level", *loaded));
    EXPECT_EQ(EncodeLevel(*loaded, TLevelFileFormat::Current),
              EncodeLevel(*lvl, TLevelFileFormat::Current));

    // Creates an empty file: the temporary stream opens, writes nothing and closes.
    std::ofstream(dir / "empty.level").flush();
    // An empty file, a file that does not exist, and the folder itself; each must make
    // ReadScreenSetFile return false.
    for (const char* odd : {"empty.level", "missing.level", "."}) {
        auto target = std::make_unique<TLevelCoreStuff>();
        EXPECT_FALSE(ReadScreenSetFile(dir / odd, *target)) << odd;
    }
}
