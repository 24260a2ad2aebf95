// Real TrueType faces (DejaVu from fonts-dejavu-core) and the font bank read from
// FontSettings.ini, with the stand-ins for missing and broken data.

#include "platform/fonts/font_bank.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/log.h"
#include "platform/archive/data_names.h"
#include "platform/archive/packer.h"
#include "platform/fonts/fonts.h"
#include "tests/platform/stub_font.h"

namespace {

namespace fs = std::filesystem;

const fs::path DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Fonts : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               (std::string("fonts_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "data" / "font");
        lumora::SetApplicationFolder(root);
        lumora::ForgetDirectoryIndex();
        pck_SetDataSource("data.pak", "7");
        InitTTFEngine();
    }
    void TearDown() override {
        FreeTTFFont(font);
        DisposeFontBank();
        EndTTFEngine();
        pck_End();
        if (IsRendering()) EndRendering();
        InstallRenderBackend(nullptr, 0, 0);
    }
    void CopyDejaVu(const std::string& name) {
        fs::copy_file(DEJAVU, root / "data" / "font" / name);
        lumora::ForgetDirectoryIndex();
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(root / "data" / "font" / name, std::ios::binary) << bytes;
        lumora::ForgetDirectoryIndex();
    }
    static std::string FaceName(const TFont& f) { return f.TTFFont ? f.TTFFont->Name() : ""; }

    fs::path root;
    TFont font;
};

TEST_F(Fonts, ARealFaceGivesTightGlyphsOnTheBaselineAndEveryWindows1252Character) {
    CopyDejaVu("Sans.ttf");
    LoadTTFFont("data\\font\\SANS.TTF", 24, 255, 255, 255, 1024, 768, 0, 0, false, false, false,
                true, font);
    ASSERT_EQ(FaceName(font), "data\\font\\SANS.TTF");
    EXPECT_EQ(font.TTFAscent, font.m_Ascent + 1);
    EXPECT_GT(font.m_FontHeight, font.m_Ascent);
    const TGlyph& A = *font.Character(getCharIndex(u'A', font, false));
    const TGlyph& g = *font.Character(getCharIndex(u'g', font, false));
    const TGlyph& e = *font.Character(getCharIndex(u'e', font, false));
    const TGlyph& eAcute = *font.Character(getCharIndex(u'\u00E9', font, false));
    // The picture's top is deltaY above the baseline: capitals reach higher than "e", the
    // accent higher still, and "g" hangs below the baseline.
    EXPECT_EQ(A.deltaY, A.m_MaxY);
    EXPECT_GT(A.deltaY, e.deltaY);
    EXPECT_GT(eAcute.deltaY, e.deltaY);
    EXPECT_GT(g.visual.Height - 2, g.deltaY);
    EXPECT_EQ(A.advance, A.visual.Width - 2 + 1);
    EXPECT_TRUE(A.visual_outline.HasPixels());
    // Every character a label in Windows-1252 can hold has a glyph.
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        // Undefined bytes, the two control characters, delete and the soft hyphen.
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D ||
            byte == '^' || byte == 0xA7 || byte == 0x7F || byte == 0xAD) {
            continue;
        }
        const char c = static_cast<char>(byte);
        test::RecordingBackend& rec = test::RecordFrame();
        DisplayText(std::string_view(&c, 1), true, font, 0, 0, 1, 1);
        const bool blank = byte == 0x20 || byte == 0xA0;
        EXPECT_EQ(rec.quads.size(), blank ? 0u : 2u) << "byte " << byte;  // outline and glyph
        if (!blank && !rec.quads.empty()) {
            EXPECT_GT(rec.quads.back().height, 2) << byte;
        }
    }
    // What the face lacks draws nothing.
    EXPECT_TRUE(font.Character(getCharIndex(u'\u4E2D', font, false))->isMissing);
}

TEST_F(Fonts, AMissingOrBrokenFontFileFallsBackToTheBuiltInFace) {
    Write("broken.ttf", std::string(4096, '\x5A'));
    Write("empty.ttf", "");
    for (const char* name : {"data\\font\\absent.ttf", "data\\font\\broken.ttf",
                             "data\\font\\empty.ttf", "..\\outside.ttf", ""}) {
        LoadTTFFont(name, 18, 10, 20, 30, 1024, 768, 0, 0, true, false, false, false, font);
        EXPECT_EQ(FaceName(font), "built-in font") << name;
        EXPECT_EQ(font.FontR, 10) << name;
        EXPECT_FALSE(font.Character(getCharIndex(u'A', font, false))->isMissing) << name;
    }
    EXPECT_GE(test::LogLinesContaining("the built-in font stands in"), 1);
}

TEST_F(Fonts, TheBankReadsEverySectionWithDefaultsAndTheLastOfANameWins) {
    CopyDejaVu("DejaVuSans.ttf");
    InitializeFontBankFromText(
        "[panelFont]\nFontName=DejaVuSans.ttf\nFontSize=30\nRed=10\nGreen=20\nBlue=30\n"
        "HighlightRed=200\nXKernel=2\nYKernel=-1\nSmoothed=0\nOutline=1\n"
        "[Bare]\n"
        "[twice]\nFontName=DejaVuSans.ttf\nFontSize=10\n"
        "[TWICE]\nFontName=DejaVuSans.ttf\nFontSize=14\n"
        "[huge]\nFontName=DejaVuSans.ttf\nFontSize=100000\n");
    ASSERT_EQ(fontBank.size(), 5u);
    TFont& panel = *getFont("PANELFONT");
    EXPECT_EQ(FaceName(panel), "data\\font\\DejaVuSans.ttf");
    EXPECT_EQ(panel.TTFSize, 30);
    EXPECT_EQ(panel.FontG, 20);
    EXPECT_EQ(panel.FontHR, 200);
    EXPECT_EQ(panel.FontHG, 255);
    EXPECT_EQ(panel.kernel, 2);
    EXPECT_EQ(panel.kernely, -1);
    EXPECT_EQ(panel.ReferenceWidth, 1024);
    EXPECT_TRUE(panel.makeOutline);
    EXPECT_FALSE(isFontSmoothed("panelFont"));
    // A section without keys: KozGoPro-Heavy.ttf (absent here, so the built-in face) at 24, white.
    TFont& bare = *getFont("bare");
    EXPECT_EQ(bare.TTFSize, 24);
    EXPECT_EQ(bare.FontR + bare.FontG + bare.FontB + bare.FontHB, 4 * 255);
    EXPECT_EQ(FaceName(bare), "built-in font");
    EXPECT_TRUE(isFontSmoothed("bare"));
    // Both items read the first section's values, as INI reading gives them.
    EXPECT_EQ(getFontID("Twice"), 3);
    EXPECT_EQ(getFont("twice"), &fontBank[3]->font);
    EXPECT_EQ(getFont("huge")->TTFSize, DEFAULT_FONT_SIZE);
    // An unknown name gives the first font of the bank, and is reported once.
    EXPECT_EQ(getFont("NoSuchFont"), &panel);
    EXPECT_EQ(getFontID("NoSuchFont"), 0);
    EXPECT_EQ(test::LogLinesContaining("NoSuchFont is not in the font bank"), 1);
}

TEST_F(Fonts, WithoutSettingsEveryNameDrawsWithTheBuiltInFont) {
    InitializeFontBank();  // no data\font\FontSettings.ini
    EXPECT_TRUE(fontBank.empty());
    EXPECT_GE(test::LogLinesContaining("Font settings missing"), 1);
    TFont* stand = getFont("DialogMain");
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(getFont("panelFont"), stand);
    EXPECT_EQ(FaceName(*stand), "built-in font");
    test::RecordingBackend& rec = test::RecordFrame();
    DisplayText(u"Ok", true, *stand, 0, 0, 1, 1);
    EXPECT_EQ(rec.quads.size(), 2u);
    // Read through the archive like any content.
    Write("FontSettings.ini", "[DialogMain]\r\nFontSize=20\r\n");
    InitializeFontBank();
    ASSERT_EQ(fontBank.size(), 1u);
    EXPECT_EQ(getFont("dialogmain")->TTFSize, 20);
}

TEST_F(Fonts, StoppingTheLibraryClosesFacesStillOpen) {
    CopyDejaVu("Sans.ttf");
    LoadTTFFont("data\\font\\Sans.ttf", 12, 0, 0, 0, 800, 600, 0, 0, false, false, false, false,
                font);
    getCharIndex(u'a', font, false);
    EndTTFEngine();
    // The face is gone: new characters draw nothing, cached ones still do, nothing crashes.
    EXPECT_TRUE(font.Character(getCharIndex(u'b', font, false))->isMissing);
    EXPECT_FALSE(font.Character(getCharIndex(u'a', font, false))->isMissing);
    FreeTTFFont(font);
    InitTTFEngine();
}

}  // namespace
