/*
 * Tests the raw file layer. Handles opened for writing or reading report their size, and reads and
 * writes move an explicit position. A read beyond a handle's own size throws EFileError. String
 * lists are stored as a count followed by fixed 256-byte records, and FileCopy finds its source
 * through a settable resolver.
 */
#include "base/files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each call returns a path in one shared folder below the system temporary directory, creating the
// folder first.
fs::path Scratch(const std::string& name) {
    fs::path folder = fs::temp_directory_path() / "files_test";
    fs::create_directories(folder);
    return folder / name;
}

TEST(RawFiles, WriteThenReadAtExplicitPositions) {
    TFileHandle file;
    int64_t size = -1;
    // OpenFichier opens the file for writing and reports it as empty here.
    ASSERT_TRUE(OpenFichier(Scratch("rw.bin").string(), file, size));
    EXPECT_EQ(size, 0);
    int64_t position = 0;
    int32_t first = 0x01020304;
    float second = 2.5f;
    WriteVariable(&first, file, position, sizeof first);
    WriteVariable(&second, file, position, sizeof second);
    // Each call advances the position by the bytes it wrote: 4 + 4 = 8.
    EXPECT_EQ(position, 8);

    position = 0;
    int32_t readFirst = 0;
    float readSecond = 0;
    ReadVariable(&readFirst, file, position, sizeof readFirst);
    ReadVariable(&readSecond, file, position, sizeof readSecond);
    EXPECT_EQ(readFirst, first);
    EXPECT_EQ(readSecond, second);
    CloseFichier(file);
    EXPECT_FALSE(file.IsOpen());
}

TEST(RawFiles, ReadingPastTheEndIsAnErrorNotAShortRead) {
    fs::path path = Scratch("ten.bin");
    std::ofstream(path, std::ios::binary) << "0123456789";
    TFileHandle file;
    int64_t size = 0;
    ASSERT_TRUE(OpenFichierRead(path.string(), file, size));
    ASSERT_EQ(size, 10);
    std::array<char, 16> buffer{};
    struct Case {
        int64_t position;
        int64_t count;
        bool fails;
    };
    // A read fails when it starts before 0, has a negative count, starts past the end, or ends
    // past the size of 10. So 6 + 5 = 11 fails, while 6 + 4 = 10 and an empty read at 10 succeed.
    const Case cases[] = {{0, 10, false}, {6, 4, false}, {10, 0, false}, {6, 5, true},
                          {10, 1, true},  {11, 0, true}, {-1, 2, true},  {0, -1, true}};
    for (const Case& c : cases) {
        if (c.fails) {
            EXPECT_THROW(ReadFichier(buffer.data(), file, c.position, c.count), EFileError)
                << c.position << "+" << c.count;
        } else {
            EXPECT_NO_THROW(ReadFichier(buffer.data(), file, c.position, c.count))
                << c.position << "+" << c.count;
        }
    }
    try {
        // 8 + 4 = 12 runs two bytes past the end of the ten-byte file, and the message text is
        // checked.
        ReadFichier(buffer.data(), file, 8, 4);
    } catch (const EFileError& error) {
        EXPECT_STREQ(error.what(), "Error reading out of EOF");
    }
}

TEST(RawFiles, EachHandleKeepsItsOwnSize) {
    fs::path small = Scratch("small.bin");
    fs::path large = Scratch("large.bin");
    std::ofstream(small, std::ios::binary) << "ab";
    std::ofstream(large, std::ios::binary) << std::string(100, 'x');
    TFileHandle smallFile;
    TFileHandle largeFile;
    int64_t size = 0;
    ASSERT_TRUE(OpenFichierRead(small.string(), smallFile, size));
    // The shared size out-parameter is overwritten by this second open; only the handles keep
    // their own sizes.
    ASSERT_TRUE(OpenFichierRead(large.string(), largeFile, size));
    std::array<char, 50> buffer{};
    // Opening the large file must not let the small one read beyond its own end.
    EXPECT_THROW(ReadFichier(buffer.data(), smallFile, 0, 50), EFileError);
    EXPECT_NO_THROW(ReadFichier(buffer.data(), largeFile, 0, 50));
}

TEST(RawFiles, OpenFailuresReportZeroSize) {
    TFileHandle file;
    int64_t size = 99;
    EXPECT_FALSE(OpenFichierRead(Scratch("missing.bin").string(), file, size));
    // A failed open sets the size to 0 rather than leaving the 99 in place.
    EXPECT_EQ(size, 0);
    size = 99;
    EXPECT_FALSE(OpenFichier("/nonexistent-folder/x.bin", file, size));
    EXPECT_EQ(size, 0);
}

TEST(RawFiles, StringListRoundTripWithZeroFilledRecords) {
    fs::path path = Scratch("strings.bin");
    const std::vector<std::string> list = {"", "TOOL_DFKEY", std::string(300, 'z')};
    {
        TFileHandle file;
        int64_t size = 0;
        ASSERT_TRUE(OpenFichier(path.string(), file, size));
        int64_t position = 3;
        // A 3-byte header comes first, so the list starts at position 3 instead of 0.
        WriteFichier("hdr", file, 0, 3);
        EncodeStringList(list, file, position);
        // The list takes 4 bytes of count plus 3 records of 256 bytes each, whatever the string
        // lengths.
        EXPECT_EQ(position, 3 + 4 + 3 * 256);
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), 3u + 4 + 3 * 256);
    // The count is stored as 4 little-endian bytes.
    EXPECT_EQ(bytes.substr(3, 4), std::string("\x03\0\0\0", 4));
    // The second record: length byte, text, then zeros to the end of the record.
    std::string second = bytes.substr(7 + 256, 256);
    EXPECT_EQ(second[0], 10);
    EXPECT_EQ(second.substr(1, 10), "TOOL_DFKEY");
    EXPECT_EQ(second.substr(11), std::string(245, '\0'));

    TFileHandle file;
    int64_t size = 0;
    ASSERT_TRUE(OpenFichierRead(path.string(), file, size));
    // Decoding appends to what the vector already holds: "kept" stays first and the three records
    // follow it, giving 4 entries.
    std::vector<std::string> decoded = {"kept"};
    int64_t position = 3;
    DecodeStringList(decoded, file, position);
    ASSERT_EQ(decoded.size(), 4u);
    EXPECT_EQ(decoded[0], "kept");
    EXPECT_EQ(decoded[2], "TOOL_DFKEY");
    // The 300-character string is cut to the 255 characters that a one-byte length can describe.
    EXPECT_EQ(decoded[3], std::string(255, 'z'));
}

TEST(RawFiles, StringListWithALyingCountIsRefused) {
    fs::path path = Scratch("lying.bin");
    // The header claims 0x7FFFFFFF records, but only 256 bytes of data follow it.
    std::ofstream(path, std::ios::binary)
        << std::string("\xFF\xFF\xFF\x7F", 4) << std::string(256, 'a');
    TFileHandle file;
    int64_t size = 0;
    ASSERT_TRUE(OpenFichierRead(path.string(), file, size));
    std::vector<std::string> list;
    int64_t position = 0;
    EXPECT_THROW(DecodeStringList(list, file, position), EFileError);
    // The refused decode leaves the list as it was.
    EXPECT_TRUE(list.empty());
}

TEST(RawFiles, SplitStringKeepsEmptyPieces) {
    std::vector<std::string> list = {"old"};
    // SplitString replaces the list instead of appending to it, and a trailing separator yields a
    // final empty piece.
    SplitString(',', "a,,b,", list);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "", "b", ""}));
    SplitString(',', "", list);
    // An empty input still yields one empty piece.
    EXPECT_EQ(list, (std::vector<std::string>{""}));
}

TEST(RawFiles, FileCopyUsesTheResolverAndCopiesWhole) {
    fs::path source = Scratch("source.bin");
    fs::path dest = Scratch("dest.bin");
    std::string content(5000, '\0');
    // The bytes i x 7 cover many values, zeros included, so a copy that stopped at a zero byte
    // would fail the comparison.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    std::ofstream(source, std::ios::binary) << content;
    // The resolver maps a logical name to a real path; an empty result means that the source is
    // not found.
    SetFileSourceResolver([&](const std::string& name) {
        return name == "data\\source.bin" ? source.string() : std::string();
    });
    EXPECT_TRUE(FileCopy("data\\source.bin", dest.string()));
    std::ifstream in(dest, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
    EXPECT_FALSE(FileCopy("data\\absent.bin", Scratch("never.bin").string()));
    // A missing source creates no destination file.
    EXPECT_FALSE(fs::exists(Scratch("never.bin")));
    // Clearing the resolver keeps it from reaching other tests.
    SetFileSourceResolver(nullptr);
}

TEST(RawFiles, MemoryFigures) {
    EXPECT_GT(getUsedRAM(), 0u);
    EXPECT_GT(getTotalRAM(), getUsedRAM());
}

}  // namespace
