// Laying text out: the Display... calls with a stub font of fixed metrics (every glyph a box 4
// wide, advancing 5 pixels), recorded quad by quad; and drawn on the software back end.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/fonts/fonts.h"
#include "platform/render/software_backend.h"
#include "tests/platform/stub_font.h"

namespace {

constexpr float PX = 1.0f / 1024;  // one pixel of the reference width
constexpr float PY = 1.0f / 768;

class TextLayout : public ::testing::Test {
  protected:
    void SetUp() override { stub = &test::LoadStub(font); }
    void TearDown() override {
        FreeTTFFont(font);
        if (IsRendering()) EndRendering();
        InstallRenderBackend(nullptr, 0, 0);
    }
    bool IsWhite(const test::DrawnGlyph& q) { return q.tint.r == 255 && q.tint.g == 255; }
    bool IsRed(const test::DrawnGlyph& q) { return q.tint.r == 255 && q.tint.g == 0; }

    TFont font;
    test::StubFace* stub = nullptr;
};

TEST_F(TextLayout, PenPositionsSnapTo800thsAcrossAnd600thsDown) {
    test::RecordingBackend& rec = test::RecordFrame();
    const float width = DisplayText(u"AB", true, font, 0.10004f, 0.2003f, 1, 1);
    ASSERT_EQ(rec.quads.size(), 2u);
    EXPECT_NEAR(rec.quads[0].left, 0.1f * 1024, 1e-3);
    EXPECT_NEAR(rec.quads[1].left - rec.quads[0].left, 5, 1e-3);
    EXPECT_NEAR(width, 10 * PX, 1e-6);
    // The baseline (6 below the glyph's top) lies on a 600th of the height.
    const float baseline = (rec.quads[0].top + 6) / 768 * 600;
    EXPECT_NEAR(baseline, std::nearbyint(baseline), 1e-3);
    EXPECT_NEAR(rec.quads[0].height, 8, 1e-3);  // 6 of ink and a border
}

TEST_F(TextLayout, TheCaretSwitchesToTheHighlightColourAndTakesNoRoom) {
    test::RecordingBackend& rec = test::RecordFrame();
    DisplayText(u"A^BC^D", true, font, 0, 0, 1, 1);
    ASSERT_EQ(rec.quads.size(), 4u);
    EXPECT_TRUE(IsWhite(rec.quads[0]));
    EXPECT_TRUE(IsRed(rec.quads[1]));
    EXPECT_TRUE(IsRed(rec.quads[2]));
    EXPECT_TRUE(IsWhite(rec.quads[3]));
    EXPECT_NEAR(rec.quads[3].left - rec.quads[0].left, 15, 1e-3);
    // An unclosed caret does not leak into the next text.
    DisplayText(u"^A", true, font, 0, 0, 1, 1);
    DisplayText(u"B", true, font, 0, 0, 1, 1);
    EXPECT_TRUE(IsWhite(rec.quads.back()));
}

TEST_F(TextLayout, TheSectionSignStartsALineBelowAtTheFirstLinesX) {
    test::RecordingBackend& rec = test::RecordFrame();
    DisplayText(u"AB\u00A7C", true, font, 0.25f, 0.1f, 1, 1);
    ASSERT_EQ(rec.quads.size(), 3u);
    EXPECT_FLOAT_EQ(rec.quads[2].left, rec.quads[0].left);
    // One line: the ascent + 1 (9 pixels), give or take the 600ths snapping.
    EXPECT_NEAR(rec.quads[2].top - rec.quads[0].top, 9, 1.3);
}

TEST_F(TextLayout, CentredTextIsCentredLineByLineAndEmptyTextDrawsNothing) {
    test::RecordingBackend& rec = test::RecordFrame();
    EXPECT_EQ(DisplayCenteredText(u"", true, font, 0.5f, 0.5f, 1, 1), -1);
    EXPECT_TRUE(rec.quads.empty());
    // "^AB^": the carets count for nothing, so the pair is centred as "AB" (10 pixels).
    EXPECT_NEAR(DisplayCenteredText(u"^AB^\u00A7ABCD", true, font, 0.5f, 0.5f, 1, 1), 20 * PX,
                1e-6);
    ASSERT_EQ(rec.quads.size(), 6u);
    EXPECT_NEAR(rec.quads[0].left, 512 - 5, 1.3);
    EXPECT_NEAR(rec.quads[2].left, 512 - 10, 1.3);
}

struct PaddedCase {
    const char16_t* text;
    float padPixels;
    int lines;
    float widestPixels;
    const char* why;
};

TEST_F(TextLayout, PaddedTextWrapsBetweenWordsOrIdeographs) {
    const PaddedCase cases[] = {
        // Letters advance 5, blanks 6.
        {u"aaa bbb ccc", 40, 2, 36, "the third word does not fit beside the first two"},
        {u"aaa bbb ccc", 57, 1, 57, "all three fit exactly"},
        {u"aaaaaaaaaa", 12, 1, 50, "a word wider than the pad is never broken"},
        {u"\u4E00\u4E01\u4E02\u4E03\u4E04", 12, 3, 10, "ideographs wrap between characters"},
        {u"aa\u00A7\u00A7bb", 100, 3, 10, "two section signs leave an empty line between"},
        {u"aa\u00A7", 100, 1, 10, "a closing section sign adds no line"},
        {u"^aaa^ bbb", 20, 2, 15, "carets take no room"},
    };
    for (const PaddedCase& c : cases) {
        test::RecordingBackend& rec = test::RecordFrame();
        const float height =
            DisplayPaddedText(c.text, true, font, 0.1f, 0.1f, 1, c.padPixels * PX, 1);
        EXPECT_NEAR(height, c.lines * GetDisplayedLineHeight(font, 1), 1e-6) << c.why;
        EXPECT_NEAR(_MaxDisplayedTextLength, c.widestPixels * PX, 1e-6) << c.why;
        EXPECT_FALSE(rec.quads.empty()) << c.why;
    }
}

TEST_F(TextLayout, AWrappedLineStartsAtXWithoutItsLeadingSpaces) {
    test::RecordingBackend& rec = test::RecordFrame();
    DisplayPaddedText(u"aaa    bbb", true, font, 0.1f, 0.1f, 1, 20 * PX, 1);
    ASSERT_EQ(rec.quads.size(), 6u);  // blanks draw nothing
    const auto& firstOfLineTwo = rec.quads.back();
    EXPECT_NEAR(rec.quads[3].left, rec.quads[0].left, 1e-3);
    EXPECT_GT(firstOfLineTwo.top, rec.quads[0].top);
    // An empty text draws nothing and takes no height; a negative x is taken as 0.
    EXPECT_EQ(DisplayPaddedText(u"", true, font, 0.1f, 0.1f, 1, 1, 1), 0);
    rec.quads.clear();
    DisplayPaddedText(u"a", true, font, -0.5f, 0.1f, 1, 1, 1);
    EXPECT_NEAR(rec.quads[0].left, 0, 1e-3);
}

TEST_F(TextLayout, CentredPaddedLinesAreEachCentredOnX) {
    test::RecordingBackend& rec = test::RecordFrame();
    DisplayCenteredPaddedText(u"aaaa b", true, font, 0.5f, 0.1f, 1, 22 * PX, 1);
    ASSERT_EQ(rec.quads.size(), 5u);
    EXPECT_NEAR(rec.quads[0].left, 512 - 10, 1.3);
    EXPECT_NEAR(rec.quads[4].left, 512 - 2.5, 1.3);
}

TEST_F(TextLayout, KerningWidensAdvancesAndLines) {
    FreeTTFFont(font);
    test::LoadStub(font, false, /*kernel=*/2, /*kernely=*/3);
    test::RecordingBackend& rec = test::RecordFrame();
    DisplayText(u"AB", true, font, 0, 0, 1, 1);
    EXPECT_NEAR(rec.quads[1].left - rec.quads[0].left, 7, 1e-3);
    EXPECT_NEAR(GetDisplayedLineHeight(font, 2), 24 * PY, 1e-6);
}

TEST_F(TextLayout, RotatedTextAdvancesAlongItsDirection) {
    test::RecordingBackend& rec = test::RecordFrame();
    DisplayRotatedText(u"AAA", true, font, 0.5f, 0.5f, std::numbers::pi_v<float> / 2, 1, 1);
    ASSERT_EQ(rec.centres.size(), 3u);
    for (int i = 1; i < 3; ++i) {
        EXPECT_NEAR(rec.centres[i].first, rec.centres[0].first, 1e-3);
        EXPECT_NEAR(rec.centres[i].second - rec.centres[i - 1].second, 5, 1e-3);
    }
    // Centred: the middle glyph's centre is on the point along the direction.
    rec.centres.clear();
    DisplayCenteredRotatedText(u"AAA", true, font, 0.5f, 0.5f, std::numbers::pi_v<float> / 2, 1, 1);
    EXPECT_NEAR(rec.centres[1].second, 384, 1);
    // Right-aligned text ends at the point; at angle 0 it runs to the left of it.
    rec.centres.clear();
    DisplayRightRotatedText(u"AA", true, font, 0.5f, 0.5f, 0, 1, 1);
    EXPECT_LT(rec.centres[1].first, 512);
    EXPECT_GT(rec.centres[1].first, 512 - 5);
    // Lines of the aligned form sit side by side, across the direction.
    rec.centres.clear();
    DisplayRotatedAndPaddedTextAligned(u"A\u00A7A", 0, true, 0.5f, 0.5f, 0, 1, 1, font);
    ASSERT_EQ(rec.centres.size(), 2u);
    EXPECT_NEAR(rec.centres[1].first, rec.centres[0].first, 1e-3);
    EXPECT_NEAR(rec.centres[1].second - rec.centres[0].second, 8, 1e-3);  // the height of "A"
}

TEST_F(TextLayout, EightBitTextIsWindows1252) {
    test::RecordingBackend& rec = test::RecordFrame();
    DisplayText(std::string_view("\xE9\x80"), true, font, 0, 0, 1, 1);
    ASSERT_EQ(rec.quads.size(), 2u);
    EXPECT_EQ(font.FindCharacter(u'\u00E9'), 0);
    EXPECT_EQ(font.FindCharacter(u'\u20AC'), 1);
}

// Drawn on the software back end: the glyph's box in the font colour, its border untouched.
class TextPixels : public TextLayout {
  protected:
    void SetUp() override {
        TextLayout::SetUp();
        auto backend = std::make_unique<TSoftwareBackend>(false);
        backend->ResizeScreen(1024, 768);
        screen = backend.get();
        InstallRenderBackend(std::move(backend), 1024, 768);
        BeginRendering();
        ClearScreen(0, 0, 1);
    }
    std::array<int, 3> Pixel(int x, int y) const {
        const uint8_t* p = screen->Pixels() + y * screen->Pitch() + x * 3;
        return {p[0], p[1], p[2]};
    }
    TSoftwareBackend* screen = nullptr;
};

TEST_F(TextPixels, GlyphsAreTintedBoxesAndTheHighlightSwitches) {
    SetFontColor(0, 255, 0, font);
    // x 0.1 is 102.4 pixels; the baseline of y 0 snaps to 7/600 (8.96 pixels): the ink of the
    // first glyph covers x 104..107 and y 4..9.
    DisplayText(u"A^B", true, font, 0.1f, 0, 1, 1);
    const std::array<int, 3> blue{0, 0, 255};
    const std::array<int, 3> green{0, 254, 0};
    const std::array<int, 3> red{254, 0, 0};
    EXPECT_EQ(Pixel(105, 6), green);
    EXPECT_EQ(Pixel(102, 6), blue);
    EXPECT_EQ(Pixel(105, 2), blue);
    EXPECT_EQ(Pixel(105, 11), blue);
    EXPECT_EQ(Pixel(110, 6), red);
}

}  // namespace
