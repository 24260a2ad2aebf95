/*
 * Checks the shared text helpers: case folding and case-insensitive comparison, numbers read and
 * written with a point as the decimal mark, and conversion from Windows-1252 to UTF-8.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace {

using namespace lumora;

TEST(Text, CaseFoldIsFixedWindows1252) {
    EXPECT_EQ(UpperCase1252("data\\Art\\ui.png"), "DATA\\ART\\UI.PNG");
    // Bytes above 127 are folded too, byte for byte, so the result keeps the input's length.
    EXPECT_EQ(UpperCase1252("\xE9\xFF\x9A\xF7"), "\xC9\x9F\x8A\xF7");
    EXPECT_TRUE(SameText("Fullscreen", "FULLSCREEN"));
    // A prefix is not a match: SameText needs equal lengths as well as equal letters.
    EXPECT_FALSE(SameText("Full", "Fullscreen"));
}

TEST(Text, NumbersUseThePointAndRejectTrailingJunk) {
    EXPECT_EQ(ParseInteger(" 42 "), 42);
    EXPECT_EQ(ParseInteger("+7"), 7);
    EXPECT_EQ(ParseInteger("-3"), -3);
    EXPECT_FALSE(ParseInteger("12abc"));
    EXPECT_FALSE(ParseInteger(""));
    EXPECT_FALSE(ParseInteger("+-1"));
    EXPECT_DOUBLE_EQ(*ParseFloat("1.25"), 1.25);
    EXPECT_FALSE(ParseFloat("1,25"));
    EXPECT_EQ(FormatFloat(0.5), "0.5");
    EXPECT_EQ(FormatFloat(1.0), "1");
}

TEST(Text, Windows1252ToUtf8) {
    // Each byte above 127 turns into a multi-byte UTF-8 sequence, so the output is longer than the
    // input.
    EXPECT_EQ(Windows1252ToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
}

}  // namespace
