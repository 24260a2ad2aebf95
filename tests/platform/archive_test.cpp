/*
 * Tests the pak archive layer on a small archive built for each test. The fixture makes a per-test
 * folder, sets it as the application folder, writes data.pak there and opens it. Tests then call
 * pck_LoadFile, which returns either a loose file's path or an extract in pck_TempFolder, and
 * check lifetimes through pck_PurgeFiles, pck_EndFile and pck_End, which TearDown always calls.
 * The unlink override records deletions for one test, and the ArchiveFormat tests drive TPakReader
 * and WritePak directly on bytes and folders.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "base/files.h"
#include "platform/archive/data_names.h"
#include "platform/archive/packer.h"
#include "platform/archive/pak_format.h"
#include "tests/platform/pak_builder.h"

namespace {

// Every path the archive code passes to unlink() while a test records them.
std::vector<std::string>* g_Unlinked = nullptr;

}  // namespace

// Stands in for the C library's unlink() in this test program: records the path, then does
// the real thing. It shows which file a deletion names, which no file-system state can show
// once the temporary folder is gone.
extern "C" int unlink(const char* path) noexcept {
    using TUnlink = int (*)(const char*);
    // Looked up once, on the first call; RTLD_NEXT finds the next unlink after this one, so the
    // file is still deleted.
    static const auto real = reinterpret_cast<TUnlink>(dlsym(RTLD_NEXT, "unlink"));
    // Records only while a test points g_Unlinked at its vector; otherwise the call passes
    // straight through.
    if (g_Unlinked != nullptr) g_Unlinked->push_back(path);
    return real(path);
}

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class Archive : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               (std::string("archive_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier run of the same test left behind, so old extracts or loose files
        // cannot change the results.
        fs::remove_all(root);
        fs::create_directories(root / "data");
        lumora::SetApplicationFolder(root);
        test::PakBuilder pak;
        // a.ogg is 3000 bytes so that its size can be checked, and empty.txt covers a zero-length
        // entry.
        pak.files = {{"\\data\\cursors\\loading.png", "packed loading"},
                     {"\\data\\sounds\\a.ogg", std::string(3000, 'a')},
                     {"\\data\\sounds\\b.ogg", "bee"},
                     {"\\data\\empty.txt", ""}};
        WriteBytes(root / "data.pak", pak.Build());
        // A fatal failure here stops the test before its body runs.
        ASSERT_TRUE(pck_SetDataSource("data.pak", "7"));
    }
    // Tests that already called pck_End rely on this second call being accepted.
    void TearDown() override { pck_End(); }

    // Sorted so that it can be compared with a literal vector.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(pck_TempFolder())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
};

// The extract is named after the request, in the caller's case, with separators turned into
// underscores. DATA/CURSORS/LOADING.PNG becomes DATA_CURSORS_LOADING.PNG, while the lower-case
// request gives data_cursors_loading.png.
TEST_F(Archive, PackedFilesAreExtractedUnscrambledAndFoundIgnoringCase) {
    std::string path = pck_LoadFile("DATA/CURSORS/LOADING.PNG", false);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(ReadAll(path), "packed loading");
    EXPECT_EQ(fs::path(path).filename(), "DATA_CURSORS_LOADING.PNG");
    EXPECT_EQ(pck_LoadFile("data\\cursors\\loading.png", false),
              (pck_TempFolder() / "data_cursors_loading.png").string());
    EXPECT_EQ(pck_getFileSize("data\\sounds\\a.ogg"), 3000);
    EXPECT_EQ(pck_getFileSize("data\\sounds\\none.ogg"), 0);
    // A zero-length entry still yields a real, empty file rather than an empty path.
    std::string empty = pck_LoadFile("data\\empty.txt", false);
    ASSERT_FALSE(empty.empty());
    EXPECT_TRUE(fs::exists(empty));
    EXPECT_EQ(fs::file_size(empty), 0u);
}

// A loose file matched ignoring case (Cursors) wins over the packed entry, and nothing is
// extracted. The size reported is the loose file's five bytes, and neither pck_EndFile nor pck_End
// deletes it.
TEST_F(Archive, LooseFilesWinAndAreNeverDeleted) {
    fs::create_directories(root / "data" / "Cursors");
    std::ofstream(root / "data" / "Cursors" / "loading.png") << "loose";
    std::string path = pck_LoadFile("data\\cursors\\loading.png", false);
    EXPECT_EQ(ReadAll(path), "loose");
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(pck_getFileSize("data\\cursors\\loading.png"), 5);
    pck_EndFile(path);
    pck_End();
    EXPECT_TRUE(fs::exists(root / "data" / "Cursors" / "loading.png"));
}

// Only one transient extract exists at a time, so loading b.ogg deletes a.ogg. A persistent
// extract is written once and reused until pck_EndFile deletes it and forgets its name.
TEST_F(Archive, TransientAndPersistentLifetimes) {
    std::string first = pck_LoadFile("data\\sounds\\a.ogg", false);
    std::string second = pck_LoadFile("data\\sounds\\b.ogg", false);
    EXPECT_EQ(TempFiles(), (std::vector<std::string>{"data_sounds_b.ogg"}));
    EXPECT_FALSE(fs::exists(first));

    std::string kept = pck_LoadFile("data\\sounds\\a.ogg", true);
    // An unchanged write time shows that the second request reused the file instead of extracting
    // it again.
    auto stamp = fs::last_write_time(kept);
    EXPECT_EQ(pck_LoadFile("data\\sounds\\a.ogg", true), kept);
    EXPECT_EQ(fs::last_write_time(kept), stamp);
    // The file on disk is data_sounds_a.ogg, so the persistent record matches names ignoring case.
    EXPECT_TRUE(isPersistentFile("DATA_SOUNDS_A.OGG"));
    // A transient request for a persistent file reuses it and does not take it over.
    EXPECT_EQ(pck_LoadFile("data\\sounds\\a.ogg", false), kept);
    // A transient load deletes the previous transient extract; kept stays because it is
    // persistent.
    pck_LoadFile("data\\empty.txt", false);
    EXPECT_TRUE(fs::exists(kept));

    // The purge deletes the transient empty.txt extract and leaves the persistent one.
    pck_PurgeFiles();
    EXPECT_EQ(TempFiles(), (std::vector<std::string>{"data_sounds_a.ogg"}));
    pck_EndFile(kept);
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(isPersistentFile("data_sounds_a.ogg"));
}

// A failed lookup returns an empty path and records nothing. Empty names and names that step up
// with .. are refused.
TEST_F(Archive, MissingEntriesAreNotRecorded) {
    EXPECT_EQ(pck_LoadFile("data\\nothing.png", true), "");
    EXPECT_FALSE(isPersistentFile("data_nothing.png"));
    EXPECT_EQ(pck_LoadFile("data\\nothing.png", false), "");
    EXPECT_EQ(pck_LoadFile("data\\noextension", false), "");
    EXPECT_EQ(pck_LoadFile("", false), "");
    EXPECT_EQ(pck_LoadFile("..", false), "");
    EXPECT_EQ(pck_LoadFile("data\\..\\..\\etc\\passwd", false), "");
}

// The purge deletes even the extract just handed out, and the next request extracts it again under
// the same path.
TEST_F(Archive, TheCurrentFileIsExtractedAgainAfterAPurge) {
    std::string path = pck_LoadFile("data\\sounds\\b.ogg", false);
    pck_PurgeFiles();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(pck_LoadFile("data\\sounds\\b.ogg", false), path);
    EXPECT_EQ(ReadAll(path), "bee");
}

// A file already sitting under the extract's name is overwritten with the entry's bytes, not
// handed out as it is.
TEST_F(Archive, AFilePlantedUnderTheExtractionNameIsReplaced) {
    std::string path = (pck_TempFolder() / "data_sounds_b.ogg").string();
    std::ofstream(path) << "planted";
    EXPECT_EQ(ReadAll(pck_LoadFile("data\\sounds\\b.ogg", true)), "bee");
}

// With auto-delete off, the earlier transient extract survives the next load. Once auto-delete is
// back on, the purge removes both.
TEST_F(Archive, AutoDeleteOffKeepsReleasedFilesUntilThePurge) {
    pck_SetAutoDelete(false);
    std::string first = pck_LoadFile("data\\sounds\\a.ogg", false);
    pck_LoadFile("data\\sounds\\b.ogg", false);
    EXPECT_TRUE(fs::exists(first));
    pck_SetAutoDelete(true);
    pck_PurgeFiles();
    EXPECT_TRUE(TempFiles().empty());
}

// The extraction folder has owner-only permissions (0700). pck_End deletes it and closes the
// archive, so later loads fail.
TEST_F(Archive, EndRemovesTheTemporaryFolderWhichIsPrivate) {
    pck_LoadFile("data\\sounds\\a.ogg", true);
    fs::path folder = pck_TempFolder();
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    pck_End();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(pck_LoadFile("data\\sounds\\a.ogg", false), "");  // the archive is closed
}

// pck_End must pass each distinct extract to unlink exactly once. The final transient load of
// empty.txt either adds a new extract or, in the third case, returns the persistent one again. The
// set holds that path once, so deleting it twice would make the lists differ.
TEST_F(Archive, EndDeletesEachExtractOnce) {
    const std::vector<std::vector<std::string>> cases = {
        {"data\\sounds\\a.ogg", "data\\sounds\\b.ogg"},
        {"data\\sounds\\a.ogg", "data\\sounds\\b.ogg", "data\\cursors\\loading.png"},
        {"data\\empty.txt", "data\\cursors\\loading.png", "data\\sounds\\b.ogg",
         "data\\sounds\\a.ogg"},
    };
    for (const auto& names : cases) {
        // Reopened each round because the previous round's pck_End closed it.
        ASSERT_TRUE(pck_SetDataSource("data.pak", "7"));
        std::set<std::string> extracts;
        for (const std::string& name : names) extracts.insert(pck_LoadFile(name, true));
        // Transient, unless one of the persistent ones.
        extracts.insert(pck_LoadFile("data\\empty.txt", false));
        std::vector<std::string> unlinked;
        // Set only around pck_End and cleared at once, so no later unlink writes to the local
        // vector after it is gone.
        g_Unlinked = &unlinked;
        pck_End();
        g_Unlinked = nullptr;
        std::sort(unlinked.begin(), unlinked.end());
        EXPECT_EQ(unlinked, std::vector<std::string>(extracts.begin(), extracts.end()))
            << names.size() << " persistent extracts";
    }
}

TEST_F(Archive, FileCopyExtractsFromTheArchive) {
    fs::path dest = root / "copy.bin";
    EXPECT_TRUE(FileCopy("data\\sounds\\b.ogg", dest.string()));
    EXPECT_EQ(ReadAll(dest), "bee");
}

// Each case damages a copy of a good two-entry archive; OpenMemory must fail, name the problem and
// expose no entries. The messages tie byte 7 to the directory offset and byte 11 to its length. So
// 64 * 3 claims 3 entries where 2 exist, and at 0x7FFFFFF0 (2147483632) two entries run past the
// end.
TEST(ArchiveFormat, BrokenAndLyingArchivesAreRefused) {
    test::PakBuilder pak;
    pak.files = {{"\\a.txt", "hello"}, {"\\b.txt", "world"}};
    const std::vector<uint8_t> good = pak.Build();

    // Each refusal names what is wrong with the archive.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* says;
    };
    const Case cases[] = {
        {"truncated header", [](auto& b) { b.resize(10); }, "too short for its header"},
        {"bad signature", [](auto& b) { b[0] = 'X'; }, "bad signature"},
        {"length 130", [](auto& b) { test::PutLE32(b, 11, 130); },
         "directory length 130 is not a multiple of 64"},
        {"directory past the end", [](auto& b) { test::PutLE32(b, 11, 64 * 3); },
         "directory of 3 entries"},
        {"directory offset past the end", [](auto& b) { test::PutLE32(b, 7, 0x7FFFFFF0); },
         "directory of 2 entries at 2147483632 runs past the end"},
        {"directory offset beyond 2 GiB", [](auto& b) { test::PutLE32(b, 7, 0x80000000); },
         "directory offset 2147483648 lies beyond"},
        {"directory length beyond 2 GiB", [](auto& b) { test::PutLE32(b, 11, 0x80000040); },
         "directory length 2147483712 is larger than"},
        {"truncated directory", [](auto& b) { b.resize(b.size() - 1); }, "runs past the end"},
        {"entry offset past the end", [&](auto& b) { test::PutLE32(b, 15 + 10 + 255, 100000); },
         "entry \\a.txt lies outside the archive"},
        {"entry length past the end", [&](auto& b) { test::PutLE32(b, 15 + 10 + 259, 0xFFFFFFFF); },
         "entry \\a.txt lies outside the archive"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so each refusal comes from one damage alone.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        lumora::TPakReader reader;
        std::string error;
        EXPECT_FALSE(reader.OpenMemory(bytes, "7", error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(reader.Entries().empty()) << c.what;
    }
}

// A 128-byte directory holds exactly two 64-byte entries. The request \DATA\b.TXT finds the entry
// stored as " \Data\B.txt ", so names match with surrounding spaces trimmed and case ignored.
TEST(ArchiveFormat, DirectoryLength128HasTwoEntriesAndNamesMatchTrimmed) {
    test::PakBuilder pak;
    pak.key = "3";
    pak.files = {{"\\a.txt", "hello"}, {" \\Data\\B.txt ", "world"}};
    lumora::TPakReader reader;
    std::string error;
    ASSERT_TRUE(reader.OpenMemory(pak.Build(), "3", error)) << error;
    EXPECT_EQ(reader.Entries().size(), 2u);
    const lumora::TPakEntry* entry = reader.Find("\\DATA\\b.TXT");
    ASSERT_NE(entry, nullptr);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(reader.ReadEntry(*entry, bytes, error));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "world");
}

// Each key round-trips through WritePak and TPakReader. The entry keeps its on-disk case (Sub), is
// found by a request in another case, and its 700 bytes come back unchanged.
TEST(ArchiveFormat, WriterRoundTripWithAnyKey) {
    fs::path folder = fs::temp_directory_path() / "archive_writer";
    fs::remove_all(folder);
    fs::create_directories(folder / "in" / "data" / "Sub");
    std::string binary(700, '\0');
    // Byte i holds i mod 256, so every byte value appears in the content.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i);
    std::ofstream(folder / "in" / "data" / "Sub" / "x.bin", std::ios::binary) << binary;
    std::ofstream(folder / "in" / "data" / "y.txt") << "why";
    for (std::string key : {"0", "9", "", "longer key"}) {
        std::string error;
        // out.pak is rewritten for each key, so each read sees only that key's archive.
        ASSERT_TRUE(lumora::WritePak(folder / "out.pak", lumora::CollectPakSources(folder / "in"),
                                     key, error))
            << error;
        lumora::TPakReader reader;
        ASSERT_TRUE(reader.Open(folder / "out.pak", key, error)) << error;
        ASSERT_EQ(reader.Entries().size(), 2u);
        EXPECT_EQ(reader.Entries()[0].FileName, "\\data\\Sub\\x.bin");
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(reader.ReadEntry(*reader.Find("\\data\\sub\\X.BIN"), bytes, error));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), binary) << key;
    }
}

}  // namespace
