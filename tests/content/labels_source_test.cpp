#include "tools/content/labels_source.h"

#include <gtest/gtest.h>

namespace {

using content::ConvertLabelSource;

std::string Utf16(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xff));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

TEST(LabelSource, ConvertsToLittleEndianUtf16WithMarkAndCrLf) {
    std::vector<std::string> errors;
    // UTF-8 mark dropped; LF, CR LF and a last line without ending all become CR LF; a second
    // "=" stays in the text; é and a character beyond the basic plane (a surrogate pair).
    std::string out = ConvertLabelSource(
        "\xEF\xBB\xBF"
        "A=b=c\n# note\n\nX=\xC3\xA9\xF0\x9F\x98\x80\r\nY=z",
        errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(out, Utf16(u"\uFEFFA=b=c\r\n# note\r\n\r\nX=\u00E9\U0001F600\r\nY=z\r\n"));
}

TEST(LabelSource, ReportsInvalidUtf8WithItsLine) {
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80", "\x80",
                            "\xF8\x88\x80\x80\x80"}) {
        std::vector<std::string> errors;
        ConvertLabelSource(std::string("OK=1\nBAD=") + bad + "\n", errors);
        ASSERT_EQ(errors.size(), 1u) << "sequence " << testing::PrintToString(bad);
        EXPECT_EQ(errors[0], "line 2: invalid UTF-8");
    }
}

TEST(LabelSource, ReportsLinesTheGameWouldSilentlyDrop) {
    std::vector<std::string> errors;
    ConvertLabelSource("GOOD=yes\nmissing equals\n  =no name\n   # indented comment\n", errors);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "line 2: expected name=text, a comment or a blank line");
    EXPECT_EQ(errors[1].substr(0, 7), "line 3:");
}

}  // namespace
