/*
 * Tests how data names map onto files under the application folder. SplitDataName breaks a
 * relative name into components on either separator and refuses names that are absolute or hold
 * empty, . or .. components. ResolveDataName matches each component against the disk ignoring case
 * and sees files created later. It accepts absolute paths only under roots given to
 * AddTrustedRoot, which stay registered until ClearTrustedRoots.
 */
#include "platform/archive/data_names.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace lumora;

class DataNames : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               (std::string("data_names_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "data" / "Cursors");
        std::ofstream(root / "data" / "Cursors" / "Loading.PNG") << "png";
        SetApplicationFolder(root);
    }
    fs::path root;
};

TEST_F(DataNames, RefusedNames) {
    // Refused forms: empty, leading separator, absolute or drive paths, . and .. components, and
    // doubled or trailing separators.
    for (const char* name : {"", "\\data\\x.png", "/etc/passwd", "C:\\x.png", "data\\..\\x",
                             "data\\\\x.png", "data\\", "data\\.\\x", "..", "data/../../x"}) {
        EXPECT_FALSE(SplitDataName(name)) << name;
        EXPECT_FALSE(ResolveDataName(name)) << name;
    }
    // Mixed separators split alike, and each component keeps its case.
    EXPECT_EQ(*SplitDataName("data/Art\\ui.png"),
              (std::vector<std::string>{"data", "Art", "ui.png"}));
}

TEST_F(DataNames, ComponentsMatchIgnoringCase) {
    auto path = ResolveDataName("DATA\\cursors\\loading.png");
    ASSERT_TRUE(path);
    // The resolved path uses the case found on disk, not the case requested.
    EXPECT_EQ(*path, root / "data" / "Cursors" / "Loading.PNG");
    EXPECT_TRUE(ResolveDataName("data/CURSORS/LOADING.png"));
    EXPECT_FALSE(ResolveDataName("data\\cursors"));  // a folder is not a file
    EXPECT_FALSE(ResolveDataName("data\\cursors\\other.png"));
}

TEST_F(DataNames, FilesAddedLaterAreFound) {
    ASSERT_FALSE(ResolveDataName("data\\cursors\\late.png"));
    std::ofstream(root / "data" / "Cursors" / "Late.png") << "x";
    EXPECT_TRUE(ResolveDataName("data\\cursors\\late.png"));
}

TEST_F(DataNames, AbsolutePathsOnlyInsideTrustedRoots) {
    fs::path storage = fs::temp_directory_path() / "data_names_storage";
    fs::create_directories(storage / "profile");
    std::ofstream(storage / "profile" / "progress.save") << "x";
    std::string absolute = (storage / "PROFILE" / "Progress.save").string();
    EXPECT_FALSE(ResolveDataName(absolute));
    AddTrustedRoot(storage);
    EXPECT_TRUE(ResolveDataName(absolute));
    // A path through .. is refused even when it ends inside the root. A sibling whose name merely
    // begins with the root's name is refused too.
    EXPECT_FALSE(ResolveDataName(
        (storage / ".." / "data_names_storage" / "profile" / "progress.save").string()));
    EXPECT_FALSE(ResolveDataName(storage.string() + "-other/x"));
    // Existing components take their disk case (Cursors), while new ones (New) stay as given.
    auto target = ResolveDataNameForWrite("DATA\\cursors\\New\\file.bin");
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, root / "data" / "Cursors" / "New" / "file.bin");
    // Trusted roots are global, so they are cleared here before later tests run.
    ClearTrustedRoots();
}

}  // namespace
