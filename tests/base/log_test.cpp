/*
 * Tests TLogger's line format, its in-memory excerpt of the first and latest lines, and that
 * Create truncates an existing file. Each line is the time, a colon, the text and CRLF. Warnings
 * and errors put a marker before the time.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Logger, LineFormsAndEmptyStatus) {
    TLogger logger;
    auto file = std::filesystem::temp_directory_path() / "log_forms.log";
    logger.Create(file);
    logger.LogStatus("plain", "Test");
    logger.LogStatus("", "Test");
    logger.LogWarning("careful", "Test");
    logger.LogError("broken", "Test");
    logger.Close();

    std::string text = ReadAll(file);
    // hh:mm:ss is 8 characters; the empty status is counted but not written.
    ASSERT_EQ(text.size(), (9 + 5 + 2) + (14 + 9 + 7 + 2) + (12 + 9 + 6 + 2));
    // A status line starts with the 8-character time at offset 0, so its colon and text begin at
    // offset 8.
    EXPECT_EQ(text.substr(8, 8), ":plain\r\n");
    EXPECT_EQ(text.substr(16, 14), "== WARNING ==:");
    EXPECT_NE(text.find(":careful\r\n** ERROR **:"), std::string::npos);
    // The empty status still counts, so all four calls appear in the excerpt.
    EXPECT_EQ(logger.GetExcerpt().NumberOfLines, 4);
    EXPECT_EQ(logger.GetExcerpt().TopLineCount, 4);
}

TEST(Logger, ExcerptKeepsFirstThirtyAndLastTwelve) {
    TLogger logger;
    // No file is created here; the logger keeps the excerpt anyway.
    for (int i = 1; i <= 45; ++i) logger.LogStatus("line " + std::to_string(i));
    TLogger::Excerpt excerpt = logger.GetExcerpt();
    EXPECT_EQ(excerpt.TopLineCount, 30);
    EXPECT_NE(excerpt.TopLine[29].find(":line 30\r\n"), std::string::npos);
    // The bottom part holds the last 12 of the 45 lines, starting at 45 - 12 + 1 = 34.
    EXPECT_NE(excerpt.BottomLine[0].find(":line 34\r\n"), std::string::npos);
    EXPECT_NE(excerpt.BottomLine[11].find(":line 45\r\n"), std::string::npos);
}

TEST(Logger, RecreatingTruncates) {
    auto file = std::filesystem::temp_directory_path() / "log_truncate.log";
    {
        TLogger first;
        first.Create(file);
        first.LogStatus("first run");
    }
    // The first logger goes out of scope before the second Create on the same file.
    TLogger second;
    second.Create(file);
    second.LogStatus("x");
    second.Close();
    EXPECT_EQ(ReadAll(file).find("first run"), std::string::npos);
}

}  // namespace
