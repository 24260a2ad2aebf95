/*
 * Checks ParseManifest, which reads the JSON list of content to build, and SourceFile, which
 * resolves an entry's source path under the content folder. The parser accepts comments, keeps
 * entries in file order and keeps any other keys as fields. A bad entry adds one error that names
 * its index or name, and it is dropped while the good entries stay. A text that is not an object
 * holding an "entries" array gives exactly one error and no entries.
 */
#include "tools/content/manifest.h"

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "tools/content/content_build.h"

namespace {

using content::ParseManifest;

TEST(Manifest, ReadsEntriesInOrderAndAllowsComments) {
    std::vector<std::string> errors;
    // The // line inside the raw string shows that comments are accepted even though plain JSON
    // has none.
    auto manifest = ParseManifest(R"({
        // shared pictures
        "entries": [
            {"name": "data\\black.jpg", "make": "picture", "style": "solid", "size": [4, 4]},
            {"name": "data_i18n\\labels.txt", "make": "labels", "from": "labels/labels.txt"}
        ]})",
                                  errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(manifest.entries.size(), 2u);
    EXPECT_EQ(manifest.entries[0].name, "data\\black.jpg");
    EXPECT_EQ(manifest.entries[0].make, "picture");
    // Keys other than name and make are kept in fields and looked up by key.
    EXPECT_EQ(manifest.entries[0].fields["style"], "solid");
    EXPECT_EQ(manifest.entries[1].make, "labels");
}

TEST(Manifest, ReportsEachBadEntryAndKeepsTheGoodOnes) {
    std::vector<std::string> errors;
    auto manifest = ParseManifest(R"({"entries": [
            {"name": "data\\a.png", "make": "picture"},
            42,
            {"make": "picture"},
            {"name": "data\\b.png"},
            {"name": "data\\c.png", "make": "paint"},
            {"name": "..\\escape.png", "make": "picture"},
            {"name": "DATA\\A.PNG", "make": "copy"},
            {"name": "data\\d.ogg", "make": "sound"}
        ]})",
                                  errors);
    // Eight entries give six errors and two kept entries, a.png and d.ogg, and the errors come in
    // manifest order.
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_NE(errors[0].find("entry 1 is not an object"), std::string::npos);
    EXPECT_NE(errors[1].find("no \"name\""), std::string::npos);
    EXPECT_NE(errors[2].find("no \"make\""), std::string::npos);
    EXPECT_NE(errors[3].find("unknown maker \"paint\""), std::string::npos);
    EXPECT_NE(errors[4].find("unusable data name"), std::string::npos);
    // Names differ only in case: the engine would see one file.
    EXPECT_NE(errors[5].find("DATA\\A.PNG"), std::string::npos);
    EXPECT_NE(errors[5].find("repeats"), std::string::npos);
    ASSERT_EQ(manifest.entries.size(), 2u);
    EXPECT_EQ(manifest.entries[1].name, "data\\d.ogg");
}

TEST(Manifest, RefusesAFileThatIsNotAManifest) {
    // Each text gives exactly one error: empty, unfinished, an array, an entries value that is not
    // an array, or no entries key.
    for (const char* text : {"", "{", "[]", R"({"entries": 3})", R"({"other": []})"}) {
        std::vector<std::string> errors;
        auto manifest = ParseManifest(text, errors);
        EXPECT_EQ(errors.size(), 1u) << text;
        EXPECT_TRUE(manifest.entries.empty());
    }
}

TEST(Manifest, SourceFilesStayInsideTheContentFolder) {
    TempFolder folder;
    folder.Write("content/labels/a.txt", "A=1\n");
    folder.Write("secret.txt", "outside");
    auto content = folder.Path() / "content";
    EXPECT_EQ(content::SourceFile(content, "labels/a.txt"), content / "labels/a.txt");
    // SourceFile throws for an empty path, a path that climbs out, an absolute path, or a file
    // that does not exist.
    for (const char* from :
         {"", "../secret.txt", "labels/../../secret.txt", "/etc/passwd", "labels/missing.txt"}) {
        EXPECT_THROW(content::SourceFile(content, from), std::runtime_error) << from;
    }
}

}  // namespace
