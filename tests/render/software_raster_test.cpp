// Exact bytes of the software back end: blend modes, tints, rotation, clipping, targets, bands.

#include <cmath>
#include <numbers>

#include "platform/render/drawing.h"
#include "tests/render/render_fixture.h"

namespace {

constexpr RGB BELOW{100, 100, 100};
constexpr RGB SOURCE{200, 50, 0};

struct BlendCase {
    const char* name;
    float alpha;
    uint8_t texelAlpha;
    TTint tint;
    RGB expected;
};

// Expected values worked by hand from the integer rules: fade f = round((1 - |a|) x 255),
// k = texel alpha - f, blend d + (k (s - d) >> 8), add min(255, d + (k s >> 8)).
const BlendCase BLEND_CASES[] = {
    {"opaque", 1.0f, 255, {}, {200, 50, 0}},
    {"half", 0.5f, 255, {}, {149, 75, 50}},
    {"half hides low alpha texels", 0.5f, 100, {}, BELOW},
    {"above one copies whatever the texel alpha", 2.0f, 0, {}, {200, 50, 0}},
    {"additive half", -0.5f, 255, {}, {199, 124, 100}},
    {"additive full saturates", -1.0f, 255, {}, {255, 150, 100}},
    {"transparent texel", 1.0f, 0, {}, BELOW},
    {"tinted", 1.0f, 255, {128, 255, 0}, {100, 49, 0}},
    {"tinted additive", -1.0f, 255, {128, 255, 0}, {200, 149, 100}},
};

}  // namespace

class BlitterBlend : public SoftwareScreen, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlitterBlend, MatchesIntegerRule) {
    const BlendCase& c = GetParam();
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, c.texelAlpha);
    BeginRendering();
    Fill(BELOW);
    RenderSpriteColoured(0, 0, 1, 1, c.alpha, c.tint.r, c.tint.g, c.tint.b, false, sprite);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) ASSERT_EQ(Pixel(x, y), c.expected) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BlitterBlend, ::testing::ValuesIn(BLEND_CASES),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// The triangle path (any quad that is not a plain axis-aligned blit).
class TriangleBlend : public SoftwareScreen, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(TriangleBlend, TranslucentQuadBlendsEveryPixelOnceAndOpaqueLeavesNoGap) {
    const BlendCase& c = GetParam();
    if (!c.tint.IsWhite()) GTEST_SKIP() << "tints covered by the blitter table";
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, c.texelAlpha);
    BeginRendering();
    Fill(BELOW);
    const float a = c.alpha;
    RenderStretchedSprite(0, 0, 0, 0, a, 1, 1, 0, 1, 0, a, 1, 1, 1, 1, 1, a, 1, 0, 1, 0, 1, a, 1,
                          false, 255, 255, 255, sprite);
    // The triangle's fade (1 - |a|) x 256 and its additive k = (256 - t) a >> 8 land on the
    // blitter's values for every case of the table.
    const RGB expected = c.expected;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) ASSERT_EQ(Pixel(x, y), expected) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, TriangleBlend, ::testing::ValuesIn(BLEND_CASES),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST_F(SoftwareScreen, RotationTurnsClockwiseAboutTheCentre) {
    Install(64, 48);
    TSprite sprite;  // left column red, right column blue
    MakeFlatSprite(sprite, 2, 2, {255, 0, 0}, 255);
    SetTexel(sprite, 1, 0, {0, 0, 255}, 255);
    SetTexel(sprite, 1, 1, {0, 0, 255}, 255);
    BeginRendering();
    Fill({0, 0, 0});
    // 384 by 384 logical units: a 24 by 24 pixel square centred on the screen.
    RenderRotatedSprite(0.5f, 0.5f, std::numbers::pi_v<float> / 2, 0.375f, 0.5f, 1, 255, 255, 255,
                        false, sprite);
    EXPECT_EQ(Pixel(32, 16), (RGB{255, 0, 0}));  // the left half is now on top
    EXPECT_EQ(Pixel(32, 31), (RGB{0, 0, 255}));
    EXPECT_EQ(Pixel(32, 5), (RGB{0, 0, 0}));  // outside the square
    EXPECT_EQ(Pixel(10, 24), (RGB{0, 0, 0}));
}

TEST_F(SoftwareScreen, QuadPastTheImageLeavesPixelsUntouchedUnlessFiltered) {
    TSprite sprite;
    MakeFlatSprite(sprite, 4, 4, SOURCE, 255);
    for (bool smoothed : {false, true}) {
        BeginRendering();
        Fill(BELOW);
        // u runs to 2: the right half of the screen lies beyond the image.
        RenderStretchedSprite(0, 0, 0, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 1, 2, 1, 1, 1, 0, 1, 0, 1, 1,
                              1, smoothed, 255, 255, 255, sprite);
        EXPECT_EQ(Pixel(2, 6), SOURCE);
        EXPECT_EQ(Pixel(13, 6), smoothed ? SOURCE : BELOW) << "smoothed=" << smoothed;
        EndRendering();
    }
}

TEST_F(SoftwareScreen, RenderingRectangleClipsFromItsFirstColumn) {
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, 255);
    BeginRendering();
    Fill(BELOW);
    SetRenderingRectangle(0.25f, 0.25f, 0.5f, 0.5f);  // pixels 4..11 by 3..8
    RenderSprite(0, 0, 1, 1, 1, false, sprite);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x <= 11 && y >= 3 && y <= 8;
            ASSERT_EQ(Pixel(x, y), inside ? SOURCE : BELOW) << x << "," << y;
        }
    }
}

TEST_F(SoftwareScreen, RenderingRectangleIsCutAtThePictureAndPopRestoresThePushedOne) {
    SetRenderingRectangle(0.5f, 0.5f, 1, 1);
    const TPixelRect cut = GetRenderState().RenderRect;
    EXPECT_EQ(cut.Left, 8);
    EXPECT_EQ(cut.Top, 6);
    EXPECT_EQ(cut.Right, 15);
    EXPECT_EQ(cut.Bottom, 11);
    PushRenderingRectangle();
    SetRenderingRectangle(0, 0, 0.25f, 0.25f);
    PopRenderingRectangle();
    EXPECT_EQ(GetRenderState().LatestRectX, 0.5f);
    EXPECT_EQ(GetRenderState().RenderRect.Left, 8);
    EXPECT_EQ(GetRenderState().RenderRect.Right, 15);
}

TEST_F(SoftwareScreen, ColumnZeroIsPaintedByTrianglesToo) {
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, 255);
    BeginRendering();
    Fill(BELOW);
    RenderStretchedSprite(0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1,
                          false, 255, 255, 255, sprite);
    EXPECT_EQ(Pixel(0, 0), SOURCE);
    EXPECT_EQ(Pixel(0, 11), SOURCE);
}

TEST_F(SoftwareScreen, LetterboxBandsStayBlackAndStretchModeFillsTheWidth) {
    Install(20, 12);
    SetInitialBands({0.1f, 0.8f});
    SetStretchMode(true);
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, 255);
    BeginRendering();
    Fill({0, 0, 0});
    RenderSprite(0, 0, 1, 1, 1, false, sprite);
    EXPECT_EQ(Pixel(1, 5), (RGB{0, 0, 0}));
    EXPECT_EQ(Pixel(2, 5), SOURCE);  // the first column after the band
    EXPECT_EQ(Pixel(17, 5), SOURCE);
    EXPECT_EQ(Pixel(18, 5), (RGB{0, 0, 0}));
    EndRendering();
    SetStretchMode(false);
    BeginRendering();
    Fill({0, 0, 0});
    RenderSprite(0, 0, 1, 1, 1, false, sprite);
    EXPECT_EQ(Pixel(0, 5), SOURCE);
    EXPECT_EQ(Pixel(19, 5), SOURCE);
}

TEST(LetterboxBands, SixteenByTenDesktopCentresThePicture) {
    const TBands bands = ComputeLetterboxBands(1280, 800, 1024, 768);
    EXPECT_NEAR(bands.SX, 0.8333f, 1e-4);
    EXPECT_NEAR(bands.DX, 0.0833f, 1e-4);
    const TBands narrow = ComputeLetterboxBands(1024, 1024, 1024, 768);
    EXPECT_EQ(narrow.SX, 1.0f);
    EXPECT_EQ(narrow.DX, 0.0f);
}

TEST_F(SoftwareScreen, RenderTargetReceivesColourAndCoefficientThenScreenReturns) {
    TSprite target;
    MakeFlatSprite(target, 8, 6, {0, 0, 0}, 0);
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, 255);
    BeginRendering();
    Fill(BELOW);
    SetRenderTarget(target, true);
    EXPECT_TRUE(GetRenderState().IsRenderingTarget);
    RenderSprite(0, 0, 0.5f, 1, 0.5f, false, sprite);  // left half of the target
    StopRenderTarget();
    // k = 255 - 128 = 127 blends over black and is stored as the target's opacity.
    EXPECT_EQ(target.ColorData[0], 99);
    EXPECT_EQ(target.AlphaData[0], 127);
    EXPECT_EQ(target.AlphaData[3], 127);
    EXPECT_EQ(target.AlphaData[4], 0);  // right half untouched
    EXPECT_EQ(Pixel(0, 0), BELOW);
    RenderSprite(0, 0, 1, 1, 1, false, sprite);
    EXPECT_EQ(Pixel(15, 11), SOURCE);
}

TEST_F(SoftwareScreen, ColourFilterMasksBlendedChannelsOfTheBlitter) {
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, 255);
    BeginRendering();
    Fill(BELOW);
    SetVideoFilter(true, false, false);
    RenderSprite(0, 0, 1, 1, 1, false, sprite);
    SetVideoFilter(true, true, true);
    EXPECT_EQ(Pixel(3, 3), (RGB{200, 100, 100}));
}

TEST_F(SoftwareScreen, ZeroWidthDestinationDrawsNothing) {
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, 255);
    BeginRendering();
    Fill(BELOW);
    RenderSprite(0.5f, 0, 0.01f, 1, 1, false, sprite);  // less than a pixel wide
    RenderSprite(0.5f, 0, 0, 1, 1, false, sprite);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Pixel(x, 4), BELOW);
}

TEST_F(SoftwareScreen, BatchTrianglesAreDrawnSmoothed) {
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, 255);
    BeginRendering();
    Fill(BELOW);
    BeginBatchDrawing(sprite, true);
    AddBatchedBlit(0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 255, 255,
                   255);
    EndBatchDrawing();
    // The batch flag does not make it additive: alpha 1 blends (copies) the texel.
    EXPECT_EQ(Pixel(7, 5), SOURCE);
}
