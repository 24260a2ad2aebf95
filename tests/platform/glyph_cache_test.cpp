// The glyph cache: how a glyph becomes sprites, slots, the full cache, missing characters and
// glyphs made on another thread.

#include <gtest/gtest.h>

#include <thread>

#include "base/log.h"
#include "platform/fonts/fonts.h"
#include "tests/platform/stub_font.h"

namespace {

class GlyphCache : public ::testing::Test {
  protected:
    void TearDown() override {
        FreeTTFFont(font);
        if (IsRendering()) EndRendering();
        InstallRenderBackend(nullptr, 0, 0);
    }
    TFont font;
};

TEST_F(GlyphCache, GlyphPicturesHaveABorderAndTheOutlineIsWidenedByOnePixel) {
    test::StubFace& stub = test::LoadStub(font, /*outline=*/true);
    stub.Width = 3;
    const TGlyph* glyph = font.Character(getCharIndex(u'x', font, false));
    ASSERT_NE(glyph, nullptr);
    // 3 x 6 of ink, one transparent pixel around it.
    ASSERT_EQ(glyph->visual.Width, 5);
    ASSERT_EQ(glyph->visual.Height, 8);
    const auto alpha = [](const TSprite& s, int x, int y) {
        return int(s.AlphaData[y * s.Width + x]);
    };
    EXPECT_EQ(alpha(glyph->visual, 0, 0), 0);
    EXPECT_EQ(alpha(glyph->visual, 1, 1), 255);
    EXPECT_EQ(alpha(glyph->visual, 3, 6), 255);
    EXPECT_EQ(alpha(glyph->visual, 4, 7), 0);
    EXPECT_EQ(glyph->visual.ColorData[0], 255);  // white, tinted when drawn
    // The outline is two pixels larger on every side; its ink reaches one pixel past the glyph's.
    ASSERT_EQ(glyph->visual_outline.Width, 9);
    ASSERT_EQ(glyph->visual_outline.Height, 12);
    EXPECT_EQ(alpha(glyph->visual_outline, 2, 2), 255);  // diagonal neighbour of the first ink
    EXPECT_EQ(alpha(glyph->visual_outline, 1, 3), 0);
    EXPECT_EQ(alpha(glyph->visual_outline, 6, 9), 255);
    EXPECT_EQ(alpha(glyph->visual_outline, 7, 10), 0);
    // Metrics: advance by the picture's width + 1, top of the ink 6 above the baseline.
    EXPECT_EQ(glyph->advance, 4);
    EXPECT_EQ(glyph->deltaY, 6);
    EXPECT_EQ(glyph->m_Advance, 5);
    EXPECT_EQ(font.TTFAscent, 9);
}

TEST_F(GlyphCache, BlankGlyphsAdvanceAsTheFaceSays) {
    test::LoadStub(font);
    const TGlyph* space = font.Character(getCharIndex(u' ', font, false));
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->advance, 6);
    EXPECT_FALSE(space->isMissing);
}

TEST_F(GlyphCache, EachCharacterIsRasterisedOnceAndKeepsItsSlot) {
    test::StubFace& stub = test::LoadStub(font);
    const int a = getCharIndex(u'a', font, false);
    const int ideograph = getCharIndex(u'\u4E2D', font, false);
    EXPECT_EQ(getCharIndex(u'a', font, false), a);
    EXPECT_EQ(getCharIndex(u'\u4E2D', font, false), ideograph);
    EXPECT_NE(a, ideograph);
    EXPECT_EQ(stub.Renders, 2);
    EXPECT_EQ(font.nbCharacters.load(), 2);
    EXPECT_EQ(font.Character(a)->codeChar, u'a');
}

TEST_F(GlyphCache, AFullCacheDrawsNewCharactersAsNothingAndSaysSoOnce) {
    test::StubFace& stub = test::LoadStub(font);
    stub.Width = 1;
    for (int i = 0; i < MAX_FONT_CHARACTERS; ++i) {
        ASSERT_EQ(getCharIndex(static_cast<char16_t>(0x100 + i), font, false), i);
    }
    EXPECT_EQ(getCharIndex(static_cast<char16_t>(0x100 + MAX_FONT_CHARACTERS), font, false), -1);
    EXPECT_EQ(getCharIndex(u'z', font, false), -1);
    EXPECT_EQ(font.nbCharacters.load(), MAX_FONT_CHARACTERS);
    EXPECT_EQ(test::LogLinesContaining("Glyph cache full"), 1);
    // What is cached still draws.
    EXPECT_EQ(getCharIndex(static_cast<char16_t>(0x100 + 5000), font, false), 5000);
}

TEST_F(GlyphCache, CharactersTheFaceLacksDrawNothingAndAreLoggedOncePerFont) {
    test::StubFace& stub = test::LoadStub(font);
    stub.Lacking = {u'\u2603', u'\u2604'};
    const TGlyph* snowman = font.Character(getCharIndex(u'\u2603', font, false));
    ASSERT_NE(snowman, nullptr);
    EXPECT_TRUE(snowman->isMissing);
    EXPECT_FALSE(snowman->visual.HasPixels());
    getCharIndex(u'\u2604', font, false);
    EXPECT_EQ(test::LogLinesContaining("has no glyph for U+2603"), 1);
    EXPECT_EQ(test::LogLinesContaining("has no glyph for U+2604"), 0);

    test::RecordingBackend& recorder = test::RecordFrame();
    EXPECT_EQ(DisplayText(u"\u2603\u2604", true, font, 0, 0, 1, 1), 0.0f);
    EXPECT_TRUE(recorder.quads.empty());
}

TEST_F(GlyphCache, AFontWithoutAFaceDrawsNothing) {
    LoadFontFromSource(nullptr, 12, 0, 0, 0, 800, 600, 0, 0, false, font);
    test::RecordingBackend& recorder = test::RecordFrame();
    EXPECT_EQ(DisplayText(u"abc", true, font, 0, 0, 1, 1), 0.0f);
    EXPECT_TRUE(recorder.quads.empty());
}

// Glyphs made by the loading thread are uploaded by the main thread, never by the loader.
TEST_F(GlyphCache, GlyphsMadeOnAnotherThreadAreUploadedOnTheMainThread) {
    test::LoadStub(font, /*outline=*/true);
    test::RecordingBackend& recorder = test::RecordFrame(tOpenGL);
    std::thread loader([&] {
        for (char16_t c = u'a'; c <= u'z'; ++c) getCharIndex(c, font, true);
    });
    std::thread second([&] {
        for (char16_t c = u'z'; c >= u'a'; --c) getCharIndex(c, font, true);
    });
    loader.join();
    second.join();
    EXPECT_EQ(recorder.offThreadUploads.load(), 0);
    EXPECT_EQ(font.nbCharacters.load(), 26);  // both threads agree on one slot per character
    for (char16_t c = u'a'; c <= u'z'; ++c) {
        EXPECT_EQ(font.Character(font.FindCharacter(c))->codeChar, c);
    }
    EXPECT_EQ(recorder.uploads.load(), 0);
    DisplayText(u"abc", true, font, 0, 0, 1, 1);
    EXPECT_EQ(recorder.uploads.load(), 6);  // three glyphs and their outlines
    EXPECT_EQ(recorder.offThreadUploads.load(), 0);
}

}  // namespace
