/*
 * Checks how the engine's backslash-separated data names become relative output paths, and how
 * those names are folded so that two spellings can be compared.
 */
#include "tools/content/data_name.h"

#include <gtest/gtest.h>

namespace {

TEST(DataName, TurnsBackslashNamesIntoRelativePaths) {
    struct Case {
        const char* name;
        const char* path;
    };
    for (const Case& c :
         {Case{"data\\Art\\Orvane.jpg", "data/Art/Orvane.jpg"}, Case{"icon.png", "icon.png"},
          Case{"data_i18n/labels.txt", "data_i18n/labels.txt"},
          Case{"data\\Art\\Loading_Screens\\Loading DeepForest.png",
               "data/Art/Loading_Screens/Loading DeepForest.png"}}) {
        auto path = content::DataNameToPath(c.name);
        ASSERT_TRUE(path.has_value()) << c.name;
        EXPECT_EQ(path->generic_string(), c.path);
    }
}

TEST(DataName, RefusesNamesThatCouldLeaveTheOutputFolder) {
    // Every name here is refused: empty, rooted, a drive, parent or dot steps, a doubled or
    // trailing separator, a control byte, and a colon.
    for (const char* name :
         {"", "\\data\\x.png", "/etc/passwd", "C:\\x.png", "data\\..\\..\\x", "..", "data\\\\x.png",
          "data\\x\\", "data\\.\\x.png", "data\\a\x01.png", "data:stream"}) {
        EXPECT_FALSE(content::DataNameToPath(name).has_value()) << name;
    }
}

TEST(DataName, FoldsCaseAndSeparatorsForComparison) {
    // Forward slashes become backslashes and letters are upper-cased, so both separators and
    // either case fold to one key.
    EXPECT_EQ(content::FoldDataName("data/Cursors\\pointer.PNG"), "DATA\\CURSORS\\POINTER.PNG");
}

}  // namespace
