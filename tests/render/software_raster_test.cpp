// Exact bytes of the software back end: blend modes, tints, rotation, clipping, targets, bands.

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/render/drawing.h"
#include "platform/render/software_fetch.h"
#include "platform/render/software_fixed.h"
#include "platform/render/software_spans.h"
#include "tests/render/render_fixture.h"

namespace {

// Background grey for every blend case: all three channels at 100, so each expected colour in the
// table can be worked out by hand.
constexpr RGB BELOW{100, 100, 100};
// Source colour of the flat sprites: red above the background, green below it and blue at zero, so
// the blend rule is tested with positive, negative and extreme differences.
constexpr RGB SOURCE{200, 50, 0};

// One blend case: the draw alpha, one opacity shared by every texel, a tint, and the colour every
// screen pixel must hold afterwards.
struct BlendCase {
    const char* name;
    // A negative alpha picks the additive rule, as the additive rows show; a magnitude above 1
    // makes the fade negative, so k reaches 255 whatever the texel alpha.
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

// Runs each row of BLEND_CASES as its own test on the fixture's 16 by 12 screen.
class BlitterBlend : public SoftwareScreen, public ::testing::WithParamInterface<BlendCase> {};

// Worked for "half": a = 0.5 gives f = round(127.5) = 128 and k = 127, so red is 100 + (127 x 100
// >> 8) = 149, green 100 + (-6350 >> 8) = 100 - 25 = 75 (the shift rounds down) and blue 50.
TEST_P(BlitterBlend, MatchesIntegerRule) {
    const BlendCase& c = GetParam();
    TSprite sprite;
    // A 2 by 2 image of one colour and one opacity: whichever texel a pixel samples, the result
    // must be the same.
    MakeFlatSprite(sprite, 2, 2, SOURCE, c.texelAlpha);
    BeginRendering();
    Fill(BELOW);
    // Logical (0,0) to (1,1) covers the whole screen; the tint's three channels follow the alpha.
    RenderSpriteColoured(0, 0, 1, 1, c.alpha, c.tint.r, c.tint.g, c.tint.b, false, sprite);
    // Every pixel is checked, so a missed row, column or edge fails as surely as a wrong rule.
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) ASSERT_EQ(Pixel(x, y), c.expected) << x << "," << y;
    }
}

// Test names may hold only letters, digits and underscores, so every other character becomes an
// underscore: "half hides low alpha texels" becomes half_hides_low_alpha_texels.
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
    // Both tinted rows are skipped; every other row must match the blitter's result exactly.
    if (!c.tint.IsWhite()) GTEST_SKIP() << "tints covered by the blitter table";
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, c.texelAlpha);
    BeginRendering();
    Fill(BELOW);
    const float a = c.alpha;
    // Each corner gives screen x and y, texture u and v, the case's alpha and a 1, clockwise from
    // the top left; together they cover the whole screen and the whole image.
    RenderStretchedSprite(0, 0, 0, 0, a, 1, 1, 0, 1, 0, a, 1, 1, 1, 1, 1, a, 1, 0, 1, 0, 1, a, 1,
                          false, 255, 255, 255, sprite);
    // The triangle's fade (1 - |a|) x 256 and its additive k = (256 - t) a >> 8 land on the
    // blitter's values for every case of the table.
    const RGB expected = c.expected;
    // A pixel drawn by both triangles would be blended twice and miss the expected colour, and a
    // pixel drawn by neither would keep BELOW, so this loop checks both.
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

// A 64 by 48 screen, so the rotated square has room around it on every side.
TEST_F(SoftwareScreen, RotationTurnsClockwiseAboutTheCentre) {
    Install(64, 48);
    TSprite sprite;  // left column red, right column blue
    MakeFlatSprite(sprite, 2, 2, {255, 0, 0}, 255);
    // Both texels of column 1 turn blue; column 0 stays red.
    SetTexel(sprite, 1, 0, {0, 0, 255}, 255);
    SetTexel(sprite, 1, 1, {0, 0, 255}, 255);
    BeginRendering();
    Fill({0, 0, 0});
    // 384 by 384 logical units: a 24 by 24 pixel square centred on the screen.
    RenderRotatedSprite(0.5f, 0.5f, std::numbers::pi_v<float> / 2, 0.375f, 0.5f, 1, 255, 255, 255,
                        false, sprite);
    // Centred at (32, 24), the square covers roughly columns 20 to 43 and rows 12 to 35. A quarter
    // turn clockwise carries the red left column to the top half and the blue right column to the
    // bottom half.
    EXPECT_EQ(Pixel(32, 16), (RGB{255, 0, 0}));  // the left half is now on top
    EXPECT_EQ(Pixel(32, 31), (RGB{0, 0, 255}));
    // Row 5 lies above the square and column 10 to its left, so both keep the black fill.
    EXPECT_EQ(Pixel(32, 5), (RGB{0, 0, 0}));  // outside the square
    EXPECT_EQ(Pixel(10, 24), (RGB{0, 0, 0}));
}

TEST_F(SoftwareScreen, QuadPastTheImageLeavesPixelsUntouchedUnlessFiltered) {
    TSprite sprite;
    MakeFlatSprite(sprite, 4, 4, SOURCE, 255);
    // One pass with nearest sampling and one filtered; EndRendering closes each pass so the next
    // starts a fresh frame.
    for (bool smoothed : {false, true}) {
        BeginRendering();
        Fill(BELOW);
        // u runs to 2: the right half of the screen lies beyond the image.
        RenderStretchedSprite(0, 0, 0, 0, 1, 1, 1, 0, 2, 0, 1, 1, 1, 1, 2, 1, 1, 1, 0, 1, 0, 1, 1,
                              1, smoothed, 255, 255, 255, sprite);
        // Column 2 maps to u of about 0.3, inside the image. Column 13 maps to about 1.7, beyond
        // it: only the filtered pass must paint that pixel.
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
    // Alpha 1 over the whole screen, so only the rectangle limits what gets drawn.
    RenderSprite(0, 0, 1, 1, 1, false, sprite);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The bounds are inclusive. Across, 0.25 x 16 = 4 up to 0.75 x 16 = 12 gives columns 4
            // to 11; down, 3 up to 9 gives rows 3 to 8. Column 4 is the rectangle's own first
            // column and must be painted.
            const bool inside = x >= 4 && x <= 11 && y >= 3 && y <= 8;
            ASSERT_EQ(Pixel(x, y), inside ? SOURCE : BELOW) << x << "," << y;
        }
    }
}

TEST_F(SoftwareScreen, RenderingRectangleIsCutAtThePictureAndPopRestoresThePushedOne) {
    // Starting at the centre, a rectangle 1 wide and 1 high would reach pixels 24 and 18. It is
    // cut to the 16 by 12 picture, with inclusive right 15 and bottom 11.
    SetRenderingRectangle(0.5f, 0.5f, 1, 1);
    const TPixelRect cut = GetRenderState().RenderRect;
    EXPECT_EQ(cut.Left, 8);
    EXPECT_EQ(cut.Top, 6);
    EXPECT_EQ(cut.Right, 15);
    EXPECT_EQ(cut.Bottom, 11);
    // Push saves the cut rectangle and a smaller one replaces it. Pop must restore both the
    // logical origin (LatestRectX) and the pixel bounds.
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
    // A quad over the whole screen through the stretched path; its leftmost column, at the top row
    // and at the bottom row, must be filled.
    RenderStretchedSprite(0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1,
                          false, 255, 255, 255, sprite);
    EXPECT_EQ(Pixel(0, 0), SOURCE);
    EXPECT_EQ(Pixel(0, 11), SOURCE);
}

TEST_F(SoftwareScreen, LetterboxBandsStayBlackAndStretchModeFillsTheWidth) {
    // On a 20 by 12 screen the band edges fall on whole pixels: 0.1 x 20 = 2 and 0.8 x 20 = 16, so
    // with stretch mode on the picture fills columns 2 to 17.
    Install(20, 12);
    SetInitialBands({0.1f, 0.8f});
    SetStretchMode(true);
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, 255);
    BeginRendering();
    Fill({0, 0, 0});
    RenderSprite(0, 0, 1, 1, 1, false, sprite);
    // Columns 1 and 18 lie in the left and right bands and keep the black fill; columns 2 and 17
    // are the picture's first and last.
    EXPECT_EQ(Pixel(1, 5), (RGB{0, 0, 0}));
    EXPECT_EQ(Pixel(2, 5), SOURCE);  // the first column after the band
    EXPECT_EQ(Pixel(17, 5), SOURCE);
    EXPECT_EQ(Pixel(18, 5), (RGB{0, 0, 0}));
    EndRendering();
    // With stretch mode off, the same sprite reaches from column 0 to column 19.
    SetStretchMode(false);
    BeginRendering();
    Fill({0, 0, 0});
    RenderSprite(0, 0, 1, 1, 1, false, sprite);
    EXPECT_EQ(Pixel(0, 5), SOURCE);
    EXPECT_EQ(Pixel(19, 5), SOURCE);
}

TEST(LetterboxBands, SixteenByTenDesktopCentresThePicture) {
    // Worked: on a 1280 by 800 desktop, a 1024 by 768 picture scaled to the full height is 800 x
    // 1024 / 768 = 1066.7 pixels wide. That is 0.8333 of the width, leaving (1 - 0.8333) / 2 =
    // 0.0833 on each side.
    const TBands bands = ComputeLetterboxBands(1280, 800, 1024, 768);
    EXPECT_NEAR(bands.SX, 0.8333f, 1e-4);
    EXPECT_NEAR(bands.DX, 0.0833f, 1e-4);
    // A square desktop is narrower than the 4:3 picture, so there are no side bands: the picture
    // takes the whole width, starting at 0.
    const TBands narrow = ComputeLetterboxBands(1024, 1024, 1024, 768);
    EXPECT_EQ(narrow.SX, 1.0f);
    EXPECT_EQ(narrow.DX, 0.0f);
}

TEST_F(SoftwareScreen, RenderTargetReceivesColourAndCoefficientThenScreenReturns) {
    TSprite target;
    // An 8 by 6 target, black with zero opacity everywhere, so whatever it receives shows in both
    // planes.
    MakeFlatSprite(target, 8, 6, {0, 0, 0}, 0);
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, 255);
    BeginRendering();
    Fill(BELOW);
    SetRenderTarget(target, true);
    // While the target is set, drawing goes into it and not the screen; the unchanged screen pixel
    // below checks this.
    EXPECT_TRUE(GetRenderState().IsRenderingTarget);
    RenderSprite(0, 0, 0.5f, 1, 0.5f, false, sprite);  // left half of the target
    StopRenderTarget();
    // k = 255 - 128 = 127 blends over black and is stored as the target's opacity.
    EXPECT_EQ(target.ColorData[0], 99);
    EXPECT_EQ(target.AlphaData[0], 127);
    // Index 3 is the last column of row 0 that the sprite covers (the target is 8 wide and the
    // sprite covers columns 0 to 3); index 4 is the first column of the right half.
    EXPECT_EQ(target.AlphaData[3], 127);
    EXPECT_EQ(target.AlphaData[4], 0);  // right half untouched
    EXPECT_EQ(Pixel(0, 0), BELOW);
    // After StopRenderTarget, drawing reaches the screen again; alpha 1 copies the source into the
    // far corner.
    RenderSprite(0, 0, 1, 1, 1, false, sprite);
    EXPECT_EQ(Pixel(15, 11), SOURCE);
}

TEST_F(SoftwareScreen, ColourFilterMasksBlendedChannelsOfTheBlitter) {
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, 255);
    BeginRendering();
    Fill(BELOW);
    // With the filter set to (true, false, false), only red is written: red takes 200, while green
    // and blue keep the fill's 100.
    SetVideoFilter(true, false, false);
    RenderSprite(0, 0, 1, 1, 1, false, sprite);
    // Turns all channels back on, so later drawing is not masked.
    SetVideoFilter(true, true, true);
    EXPECT_EQ(Pixel(3, 3), (RGB{200, 100, 100}));
}

TEST_F(SoftwareScreen, ZeroWidthDestinationDrawsNothing) {
    TSprite sprite;
    MakeFlatSprite(sprite, 2, 2, SOURCE, 255);
    BeginRendering();
    Fill(BELOW);
    // 0.01 of 16 pixels is 0.16 of a pixel, and the second call has width 0; neither may touch row
    // 4.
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
    // Corners (0,0), (1,0), (1,1) and (0,1) with the whole image at alpha 1; the pixel is checked
    // after EndBatchDrawing.
    AddBatchedBlit(0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 255, 255,
                   255);
    EndBatchDrawing();
    // The batch flag does not make it additive: alpha 1 blends (copies) the texel.
    EXPECT_EQ(Pixel(7, 5), SOURCE);
}

// --- The fast paths against recorded frames ------------------------------------------------------

namespace {

// A small generator of our own: the standard distributions differ between libraries.
class TestRandom {
  public:
    explicit TestRandom(uint32_t seed) : m_State(seed) {}
    // A linear congruential step modulo 2^32 (unsigned arithmetic wraps). The low 8 bits repeat on
    // short cycles and are dropped, leaving 24-bit values from 0 to 16777215.
    uint32_t Next() {
        m_State = m_State * 1664525u + 1013904223u;
        return m_State >> 8;
    }
    // The remainder of a 24-bit value: n must be positive, and for n above 2^24 the larger results
    // never occur.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    // Divides by 2^24, so Unit lies in [0, 1); Between scales it linearly onto lo to hi.
    float Unit() { return static_cast<float>(Next()) / static_cast<float>(1u << 24); }
    float Between(float lo, float hi) { return lo + (hi - lo) * Unit(); }

  private:
    // The only state, so one seed always replays the same sequence; the recorded hashes depend on
    // that.
    uint32_t m_State;
};

// Random colours with runs of transparent, opaque and in-between opacity, as real images have.
void MakeNoiseSprite(TSprite& sprite, int w, int h, TestRandom& random) {
    ReserveSprite(w, h, sprite);
    int run = 0;
    int kind = 0;
    for (int i = 0; i < w * h; ++i) {
        // The test reads the count before the decrement, so a run started with run = r lasts r + 1
        // pixels, from 1 to 9.
        if (run-- <= 0) {
            run = random.Below(9);
            kind = random.Below(3);
        }
        for (int c = 0; c < 3; ++c)
            sprite.ColorData[i * 3 + c] = static_cast<uint8_t>(random.Next());
        // Drawn even when the kind ignores it, so the generator advances by the same count for
        // every kind of run.
        const uint8_t any = static_cast<uint8_t>(random.Next());
        // Kind 0 is transparent, kind 1 opaque, kind 2 takes the random opacity.
        sprite.AlphaData[i] = kind == 0 ? 0 : kind == 1 ? 255 : any;
    }
}

// 64-bit FNV-1a with its standard offset basis and prime. Passing an earlier hash as the third
// argument continues it over more bytes, as the filtered-rows test does.
uint64_t Fnv1a(const uint8_t* data, size_t size, uint64_t hash = 14695981039346656037ull) {
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

// Positive alphas blend and negative alphas add. Magnitudes above 1 push the fade below zero, 1 is
// exact, and the rest fade.
const float ALPHAS[] = {2.0f, 1.0f, 0.8f, 0.5f, 0.2f, -0.3f, -0.7f, -1.0f, -2.0f};

TTint RandomTint(TestRandom& random) {
    // Half the time the default tint, which the tests treat as white, so untinted paths get as
    // much use as tinted ones.
    if (random.Below(2) == 0) return {};
    return {static_cast<uint8_t>(random.Next()), static_cast<uint8_t>(random.Next()),
            static_cast<uint8_t>(random.Next())};
}

float RandomAlpha(TestRandom& random) {
    return ALPHAS[random.Below(static_cast<int>(std::size(ALPHAS)))];
}

enum class FrameKind {
    BlitOneToOne,
    BlitScaled,
    RotatedNearest,
    RotatedSmoothed,
    PastTheImage,
    FadingTriangles,
    Particles,
    TwistedQuads,
    EdgeQuads
};

// Draws one kind of primitive many times at random over a noisy background.
void DrawRandomFrame(FrameKind kind, TestRandom& random, TSprite& sprite, TSprite& small) {
    // Forty primitives per frame. Every call on random below is part of the recorded sequence:
    // adding, dropping or reordering one changes the bytes drawn and breaks every recorded hash of
    // that kind.
    for (int i = 0; i < 40; ++i) {
        const TTint tint = RandomTint(random);
        const float alpha = RandomAlpha(random);
        // For RotatedSmoothed the || stops before Below(2) is called, so that kind takes one value
        // fewer per primitive.
        const bool smoothed = kind == FrameKind::RotatedSmoothed || random.Below(2) == 0;
        switch (kind) {
            case FrameKind::BlitOneToOne:
                // 32 by 16 texels onto 32 by 16 pixels of the 128 by 96 screen, partly outside.
                RenderSpriteColoured(random.Below(160) / 128.0f - 0.25f,
                                     random.Below(128) / 96.0f - 0.25f, 0.25f, 16.0f / 96.0f, alpha,
                                     tint.r, tint.g, tint.b, false, sprite);
                break;
            case FrameKind::BlitScaled:
                // Source rectangles start from -4 to 35 across and -2 to 17 down and are up to 40
                // by 20, so they reach past the 32 by 16 image at times; destination sizes can be
                // zero.
                RenderSpriteSubArea(random.Between(-0.2f, 0.9f), random.Between(-0.2f, 0.9f),
                                    random.Between(0.0f, 0.6f), random.Between(0.0f, 0.6f),
                                    random.Below(40) - 4, random.Below(20) - 2,
                                    random.Below(40) + 1, random.Below(20) + 1, alpha, false, false,
                                    false, tint.r, tint.g, tint.b, sprite);
                break;
            case FrameKind::RotatedNearest:
            case FrameKind::RotatedSmoothed:
                RenderRotatedSprite(random.Between(-0.1f, 1.1f), random.Between(-0.1f, 1.1f),
                                    random.Between(0.0f, 7.0f), random.Between(0.01f, 0.7f),
                                    random.Between(0.01f, 0.7f), alpha, tint.r, tint.g, tint.b,
                                    kind == FrameKind::RotatedSmoothed, sprite);
                break;
            case FrameKind::PastTheImage: {
                // Texture coordinates from -1.5 to 2.5 put parts of each quad beyond the image.
                // The top right corner drops by up to 0.1, so the quad is seldom an exact
                // rectangle.
                const float u0 = random.Between(-1.5f, 0.5f), v0 = random.Between(-1.5f, 0.5f);
                const float u1 = random.Between(0.5f, 2.5f), v1 = random.Between(0.5f, 2.5f);
                const float x = random.Between(-0.2f, 0.8f), y = random.Between(-0.2f, 0.8f);
                const float w = random.Between(0.0f, 0.5f), h = random.Between(0.0f, 0.5f);
                RenderStretchedSprite(x, y, u0, v0, alpha, 1, x + w, y + random.Between(0, 0.1f),
                                      u1, v0, alpha, 1, x + w, y + h, u1, v1, alpha, 1, x, y + h,
                                      u0, v1, alpha, 1, smoothed, tint.r, tint.g, tint.b, sprite);
                break;
            }
            case FrameKind::FadingTriangles: {
                // Each corner has its own opacity: the fade varies along every span.
                struct Corner {
                    float x, y, u, v, a;
                } c[3];
                for (auto& k : c) {
                    // Each corner's opacity takes the sign of the primitive's alpha, so all three
                    // corners stay in one mode, blend or add, while their strengths differ.
                    k = {random.Between(-0.2f, 1.2f), random.Between(-0.2f, 1.2f),
                         random.Between(-0.2f, 1.2f), random.Between(-0.2f, 1.2f),
                         alpha < 0 ? -random.Unit() : random.Unit()};
                }
                RenderTriangle(c[0].x, c[0].y, 0, c[0].u, c[0].v, 1, c[0].a, c[1].x, c[1].y, 0,
                               c[1].u, c[1].v, 1, c[1].a, c[2].x, c[2].y, 0, c[2].u, c[2].v, 1,
                               c[2].a, tint.r, tint.g, tint.b, smoothed, sprite);
                break;
            }
            case FrameKind::TwistedQuads: {
                // Corners anywhere: many quads fold over their diagonal, so the spans of their
                // two triangles overlap on a row.
                // Now and then a corner has its own opacity, so the two triangles can differ
                // in kind.
                struct Corner {
                    float x, y, a;
                } c[4];
                // One corner in four draws its own alpha from ALPHAS, which can have the other
                // sign.
                for (auto& k : c) {
                    k = {random.Between(-0.3f, 1.3f), random.Between(-0.3f, 1.3f),
                         random.Below(4) == 0 ? RandomAlpha(random) : alpha};
                }
                RenderStretchedSprite(c[0].x, c[0].y, 0, 0, c[0].a, 1, c[1].x, c[1].y, 1, 0, c[1].a,
                                      1, c[2].x, c[2].y, 1, 1, c[2].a, 1, c[3].x, c[3].y, 0, 1,
                                      c[3].a, 1, smoothed, tint.r, tint.g, tint.b, sprite);
                break;
            }
            case FrameKind::EdgeQuads:
                // No rendering rectangle: the surface's own edges cut the quads.
                if (i == 0) SetRenderingRectangle(0, 0, 1, 1);
                // The centre lies within 0.2 of the left or the right edge, half the time each, so
                // most quads cross a side of the surface.
                RenderRotatedSprite(
                    random.Below(2) == 0 ? random.Between(-0.2f, 0.2f) : random.Between(0.8f, 1.2f),
                    random.Between(-0.2f, 1.2f), random.Between(0.0f, 7.0f),
                    random.Between(0.05f, 0.6f), random.Between(0.05f, 0.6f), alpha, tint.r, tint.g,
                    tint.b, smoothed, sprite);
                break;
            case FrameKind::Particles: {
                // Each of the 40 rounds begins and ends one batch of ten quads of the 5 by 4
                // image.
                BeginBatchDrawing(small, true);
                for (int p = 0; p < 10; ++p) {
                    const float x = random.Between(-0.05f, 1.0f), y = random.Between(-0.05f, 1.0f);
                    const float w = random.Between(0.01f, 0.1f), h = random.Between(0.01f, 0.1f);
                    AddBatchedBlit(x, y, 0, 0, alpha, 1, x + w, y, 1, 0, alpha, 1, x + w, y + h, 1,
                                   1, alpha, 1, x, y + h, 0, 1, alpha, 1, tint.r, tint.g, tint.b);
                }
                EndBatchDrawing();
                break;
            }
        }
    }
}

// One recorded case: its name, which also seeds its random stream, the kind of primitive drawn,
// and the hashes the bytes must produce.
struct RecordedFrame {
    const char* name;
    FrameKind kind;
    bool target;          // drawn into a render target with its alpha plane
    bool filtered;        // with the colour filter on (the blitter masks channels)
    uint64_t screen;      // hash of the screen (or the target's colour) bytes
    uint64_t alphaPlane;  // hash of the target's alpha plane
};

// Hashes recorded from the plain per-pixel rasteriser. The fast paths must draw the same bytes.
const RecordedFrame RECORDED_FRAMES[] = {
    {"blit_one_to_one", FrameKind::BlitOneToOne, false, false, 0x1541ac39b3e92d7e, 0},
    {"blit_one_to_one_target", FrameKind::BlitOneToOne, true, false, 0xf21e0d0fb8d8eeed,
     0xb79165c4f3f7af96},
    {"blit_one_to_one_filtered", FrameKind::BlitOneToOne, false, true, 0x4d8a4508e592b206, 0},
    {"blit_scaled", FrameKind::BlitScaled, false, false, 0x407200fd95955a11, 0},
    {"blit_scaled_target", FrameKind::BlitScaled, true, false, 0xaa4ff3bad0e29840,
     0x8f6f5f47a8c1ee05},
    {"blit_scaled_filtered", FrameKind::BlitScaled, false, true, 0x6c14571b6ae44c39, 0},
    {"rotated_nearest", FrameKind::RotatedNearest, false, false, 0x1e9a09e4f125b61c, 0},
    {"rotated_nearest_target", FrameKind::RotatedNearest, true, false, 0x3c6e451023f92c28,
     0x48fee1e31fd99ff8},
    {"rotated_smoothed", FrameKind::RotatedSmoothed, false, false, 0xc99d0ff26ebbe315, 0},
    {"rotated_smoothed_target", FrameKind::RotatedSmoothed, true, false, 0x31d650bac2249ec0,
     0xbbceb1194af5a118},
    {"past_the_image", FrameKind::PastTheImage, false, false, 0xe317e7932b8fa490, 0},
    {"past_the_image_target", FrameKind::PastTheImage, true, false, 0x28b5e22f496c4b,
     0xaa1f62f964df2ba2},
    {"fading_triangles", FrameKind::FadingTriangles, false, false, 0x975ff271eeb1eb53, 0},
    {"fading_triangles_target", FrameKind::FadingTriangles, true, false, 0xfd020e1d1f3ef270,
     0x51a130dd845d8755},
    {"particles", FrameKind::Particles, false, false, 0xa3236243faad9709, 0},
    {"particles_target", FrameKind::Particles, true, false, 0x2767becf0bb83e72, 0xa9f06c8ef3058810},
    {"twisted_quads", FrameKind::TwistedQuads, false, false, 0xe95e9ae93e0c689a, 0},
    {"twisted_quads_target", FrameKind::TwistedQuads, true, false, 0xb1d596f90d77e56,
     0x2d0a8939bbbc0848},
    {"edge_quads", FrameKind::EdgeQuads, false, false, 0x80027ec2171097d7, 0},
    {"edge_quads_target", FrameKind::EdgeQuads, true, false, 0x40d37a842e91bde8,
     0x7af401161efca354},
};

}  // namespace

// The fast fetch paths as the processor offers them, put back when the test ends however it
// ends; `Use` turns them off for the plain loops.
class FetchPaths {
  public:
    // Reads both switches before any test changes them, so they hold what the processor offers.
    FetchPaths()
        : gathers(lumora::spans::GatherFetchEnabled()),
          permutes(lumora::spans::RowPermutesEnabled()) {}
    ~FetchPaths() { Use(gathers, permutes); }
    FetchPaths(const FetchPaths&) = delete;
    FetchPaths& operator=(const FetchPaths&) = delete;

    // Writes both switches through the references their functions return; the change lasts until
    // another Use or the destructor.
    static void Use(bool gathering, bool permuting) {
        lumora::spans::GatherFetchEnabled() = gathering;
        lumora::spans::RowPermutesEnabled() = permuting;
    }

    // Public, so a test can build its list of path choices from them.
    const bool gathers, permutes;
};

class RecordedFrames : public SoftwareScreen,
                       public ::testing::WithParamInterface<RecordedFrame> {};

TEST_P(RecordedFrames, FastPathsDrawTheRecordedBytes) {
    const RecordedFrame& c = GetParam();
    // A 128 by 96 screen, the size of the target and the background below.
    Install(128, 96);
    // With the row permutes and the gathering fetches, with the gathers alone, and with the
    // plain loops that other processors use.
    const FetchPaths available;
    // The entries differ only where the processor offers the fast paths; without them, all three
    // passes take the plain loops.
    const std::pair<bool, bool> paths[] = {
        {available.gathers, available.permutes}, {available.gathers, false}, {false, false}};
    for (const auto& [enabled, permuted] : paths) {
        FetchPaths::Use(enabled, permuted);
        // Seeded by the FNV-1a hash of the case name, cut to 32 bits, so each case has its own
        // stream and all three passes draw the same primitives.
        TestRandom random(static_cast<uint32_t>(
            Fnv1a(reinterpret_cast<const uint8_t*>(c.name), std::strlen(c.name))));
        TSprite sprite, small, target;
        MakeNoiseSprite(sprite, 32, 16, random);
        MakeNoiseSprite(small, 5, 4, random);
        MakeNoiseSprite(target, 128, 96, random);
        BeginRendering();
        // A noisy background, so that every blend reads a different destination.
        TSprite background;
        MakeNoiseSprite(background, 128, 96, random);
        // Alpha 2 copies every texel whatever its opacity, so the background is noise with no
        // holes.
        RenderSprite(0, 0, 1, 1, 2.0f, false, background);
        if (c.target) SetRenderTarget(target, true);
        // Red is on or off at random, green on and blue off, so the blitter's channel masks are
        // exercised.
        if (c.filtered) SetVideoFilter(random.Below(2) == 0, true, false);
        // An inset rectangle, so clipping cuts into many primitives as well as the screen's own
        // edges.
        SetRenderingRectangle(0.05f, 0.04f, 0.9f, 0.93f);
        DrawRandomFrame(c.kind, random, sprite, small);
        // Turns all channels back on before hashing, so the next frame is not filtered.
        SetVideoFilter(true, true, true);
        uint64_t screen = 0, alphaPlane = 0;
        if (c.target) {
            StopRenderTarget();
            screen = Fnv1a(target.ColorData.data(), target.ColorData.size());
            alphaPlane = Fnv1a(target.AlphaData.data(), target.AlphaData.size());
        } else {
            // Hashes whole rows, Pitch bytes each, so any padding after a row counts too.
            screen = Fnv1a(m_Backend->Pixels(), static_cast<size_t>(m_Backend->Pitch()) * 96);
        }
        EndRendering();
        // Both hashes must match in every pass; without a target the alpha hash stays 0, as the
        // table records.
        EXPECT_EQ(screen, c.screen) << "gathers " << enabled << " permutes " << permuted
                                    << " screen 0x" << std::hex << screen;
        EXPECT_EQ(alphaPlane, c.alphaPlane) << "gathers " << enabled << " permutes " << permuted
                                            << " alpha plane 0x" << std::hex << alphaPlane;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RecordedFrames, ::testing::ValuesIn(RECORDED_FRAMES),
                         [](const auto& info) { return std::string(info.param.name); });

// Filtered rows of wide images: each group of pixels picks its texels from a window of the row,
// which must end where the row ends and give way to the gathers where the texels spread wider.
TEST_F(SoftwareScreen, FilteredRowsOfWideImagesMatchThePlainLoops) {
    // A 200 by 60 screen gives long rows for images from 20 to 120 texels wide.
    Install(200, 60);
    const FetchPaths available;
    // Draws filtered quads of one image at many scales, and hashes the screen or the target.
    const auto draw = [&](int width, bool fast) {
        // The plain pass turns both switches off. The fast pass keeps only what the processor
        // offers, so on a processor without the fast paths both passes run the plain loops.
        FetchPaths::Use(fast && available.gathers, fast && available.permutes);
        // Seeding by width alone gives the fast and the plain pass the same images and quads.
        TestRandom random(static_cast<uint32_t>(width));
        TSprite sprite, target, background;
        MakeNoiseSprite(sprite, width, 3, random);
        MakeNoiseSprite(target, 200, 60, random);
        MakeNoiseSprite(background, 200, 60, random);
        uint64_t hash = 0;
        // Draws once to the screen and once to the target, folding both into one hash: first the
        // screen bytes, then the target's colour and alpha planes.
        for (bool toTarget : {false, true}) {
            BeginRendering();
            RenderSprite(0, 0, 1, 1, 2.0f, false, background);
            if (toTarget) SetRenderTarget(target, true);
            for (int i = 0; i < 60; ++i) {
                const TTint tint = RandomTint(random);
                const float alpha = RandomAlpha(random);
                const float x = random.Between(-0.3f, 1.0f), y = random.Between(-0.3f, 1.0f);
                // Widths up to 1.2 of the screen and heights up to 0.3 give many long, thin rows.
                const float w = random.Between(0.0f, 1.2f), h = random.Between(0.0f, 0.3f);
                // Past the image's ends at times, and mirrored at times.
                float u0 = random.Below(2) == 0 ? 0.0f : random.Between(-0.6f, 0.6f);
                float u1 = random.Below(2) == 0 ? 1.0f : random.Between(0.3f, 1.7f);
                // One quad in four swaps the ends, so u falls as x rises and the image is drawn
                // mirrored.
                if (random.Below(4) == 0) std::swap(u0, u1);
                // The batch flag follows the alpha's sign: true for the additive alphas.
                BeginBatchDrawing(sprite, alpha < 0);
                AddBatchedBlit(x, y, u0, 0, alpha, 1, x + w, y, u1, 0, alpha, 1, x + w, y + h, u1,
                               1, alpha, 1, x, y + h, u0, 1, alpha, 1, tint.r, tint.g, tint.b);
                EndBatchDrawing();
            }
            if (toTarget) {
                StopRenderTarget();
                hash = Fnv1a(target.ColorData.data(), target.ColorData.size(), hash);
                hash = Fnv1a(target.AlphaData.data(), target.AlphaData.size(), hash);
            } else {
                hash =
                    Fnv1a(m_Backend->Pixels(), static_cast<size_t>(m_Backend->Pitch()) * 60, hash);
            }
            EndRendering();
        }
        return hash;
    };
    // Widths come in neighbouring pairs, 20 and 21, 42 and 43, plus 64 and 120, so the rows end at
    // different points.
    for (int width : {20, 21, 42, 43, 64, 120}) {
        EXPECT_EQ(draw(width, true), draw(width, false)) << width << " texels wide";
    }
}

// --- Span loops against the per-pixel rule -------------------------------------------------------

namespace {

// The integer rules pixel by pixel, as the rasteriser first wrote them.
uint8_t ReferenceBlend(int d, int s, int k) {
    // Worked: d = 100, s = 200, k = 128 gives 100 + (128 x 100 >> 8) = 150. The shortcuts make the
    // ends exact: at k = 255 the shifted form would give 199, not 200.
    if (k <= 0) return static_cast<uint8_t>(d);
    if (k >= 255) return static_cast<uint8_t>(s);
    return static_cast<uint8_t>(d + ((k * (s - d)) >> 8));
}

// k = 255 adds s in full, where the shifted form would give (255 x 200) >> 8 = 199; the sum then
// saturates, so 100 + 200 = 300 becomes 255.
uint8_t ReferenceAdd(int d, int s, int k) {
    if (k <= 0) return static_cast<uint8_t>(d);
    return static_cast<uint8_t>(std::min(k == 255 ? d + s : d + ((k * s) >> 8), 255));
}

// None is all 0, Full all 255, Any random, and Runs cycles through the three in blocks.
enum class CoefficientPattern { None, Full, Any, Runs };

struct SpanCase {
    bool additive;
    int pixels;
    CoefficientPattern pattern;
};

// One coefficient per pixel; any is drawn whatever the pattern, so the generator advances alike
// for all patterns.
std::vector<uint8_t> Coefficients(CoefficientPattern pattern, int n, TestRandom& random) {
    std::vector<uint8_t> k(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const uint8_t any = static_cast<uint8_t>(random.Next());
        switch (pattern) {
            case CoefficientPattern::None:
                k[i] = 0;
                break;
            case CoefficientPattern::Full:
                k[i] = 255;
                break;
            case CoefficientPattern::Any:
                k[i] = any;
                break;
            // Whole groups of 0 and 255 take shortcuts; runs of 20 straddle them.
            case CoefficientPattern::Runs:
                k[i] = (i / 20) % 3 == 0 ? 0 : (i / 20) % 3 == 1 ? 255 : any;
                break;
        }
    }
    return k;
}

// Every combination: 2 modes x 11 lengths x 4 patterns = 88 cases. The lengths sit on both sides
// of 16 and its multiples, and 0 checks that an empty run writes nothing.
std::vector<SpanCase> SpanCases() {
    std::vector<SpanCase> cases;
    for (bool additive : {false, true}) {
        for (int pixels : {0, 1, 5, 15, 16, 17, 33, 47, 48, 100, 256}) {
            for (auto pattern : {CoefficientPattern::None, CoefficientPattern::Full,
                                 CoefficientPattern::Any, CoefficientPattern::Runs}) {
                cases.push_back({additive, pixels, pattern});
            }
        }
    }
    return cases;
}

}  // namespace

class SpanLoops : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpanLoops, MatchThePerPixelRuleAndStayInsideTheRun) {
    const SpanCase& c = GetParam();
    // Distinct for each case, since pattern x 2 + additive stays below 8: 17 pixels, Runs,
    // additive gives 136 + 6 + 1 = 143.
    TestRandom random(static_cast<uint32_t>(c.pixels * 8 + static_cast<int>(c.pattern) * 2 +
                                            (c.additive ? 1 : 0)));
    const int n = c.pixels;
    // One byte of offset so that no run starts on a vector boundary; guard bytes after it.
    constexpr int GUARD = 64;
    // Colour buffers hold one offset byte, three bytes per pixel and the guard; the plane holds
    // one byte per pixel with the same offset and guard.
    std::vector<uint8_t> dest(static_cast<size_t>(n) * 3 + 1 + GUARD), source(dest.size());
    std::vector<uint8_t> plane(static_cast<size_t>(n) + 1 + GUARD);
    for (auto& b : dest) b = static_cast<uint8_t>(random.Next());
    for (auto& b : source) b = static_cast<uint8_t>(random.Next());
    for (auto& b : plane) b = static_cast<uint8_t>(random.Next());
    const std::vector<uint8_t> k = Coefficients(c.pattern, n, random);
    // The expected bytes come from the per-pixel rules applied to copies taken before any run is
    // called. Bytes outside the run keep their random values, so a stray write shows up in the
    // comparison.
    std::vector<uint8_t> expected = dest, expectedPlane = plane;
    for (int i = 0; i < n; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
            uint8_t& e = expected[1 + i * 3 + ch];
            e = c.additive ? ReferenceAdd(e, source[1 + i * 3 + ch], k[i])
                           : ReferenceBlend(e, source[1 + i * 3 + ch], k[i]);
        }
        uint8_t& a = expectedPlane[1 + i];
        // In the alpha plane, additive runs add k and saturate at 255; blends store k itself where
        // k is above 0 and leave the byte alone at 0.
        if (c.additive) {
            a = static_cast<uint8_t>(std::min(a + k[i], 255));
        } else if (k[i] > 0) {
            a = k[i];
        }
    }
    // With room after the run the loops read past it (here: random coefficients) and must
    // write those pixels back unchanged.
    std::vector<uint8_t> roomy = dest, paddedK = k;
    // Sixteen extra coefficients, each odd and so never 0, which would change the following pixels
    // if a loop wrote them back altered.
    for (int i = 0; i < 16; ++i) paddedK.push_back(static_cast<uint8_t>(random.Next() | 1));
    if (c.additive) {
        lumora::spans::AddRun(dest.data() + 1, source.data() + 1, k.data(), n);
        // The trailing true lets the loop read past the run; its results must still equal those of
        // the run alone.
        lumora::spans::AddRun(roomy.data() + 1, source.data() + 1, paddedK.data(), n, true);
        lumora::spans::AddAlphaRun(plane.data() + 1, k.data(), n);
    } else {
        lumora::spans::BlendRun(dest.data() + 1, source.data() + 1, k.data(), n);
        lumora::spans::BlendRun(roomy.data() + 1, source.data() + 1, paddedK.data(), n, true);
        lumora::spans::BlendAlphaRun(plane.data() + 1, k.data(), n);
    }
    // The whole vectors are compared, so the offset byte and the guard bytes must be unchanged
    // too.
    EXPECT_EQ(dest, expected);
    EXPECT_EQ(roomy, expected);
    EXPECT_EQ(plane, expectedPlane);
}

// Names like add_17_runs: the mode, the pixel count and the pattern.
std::string SpanCaseName(const ::testing::TestParamInfo<SpanCase>& info) {
    static const char* const PATTERNS[] = {"none", "full", "any", "runs"};
    return std::string(info.param.additive ? "add_" : "blend_") +
           std::to_string(info.param.pixels) + "_" + PATTERNS[static_cast<int>(info.param.pattern)];
}

INSTANTIATE_TEST_SUITE_P(Runs, SpanLoops, ::testing::ValuesIn(SpanCases()), SpanCaseName);

TEST(SpanLoops, CoefficientsAndTintsMatchThePerPixelRuleForEveryFade) {
    TestRandom random(7);
    for (int n : {0, 1, 15, 16, 17, 40, 256}) {
        std::vector<uint8_t> alpha(static_cast<size_t>(n));
        for (auto& a : alpha) a = static_cast<uint8_t>(random.Next());
        // Puts both ends of the alpha range into the first two pixels when the run is long enough.
        if (n > 2) alpha[0] = 0, alpha[1] = 255;
        // FadeRun gives alpha - fade clamped to 0..255, so 200 - 51 = 149. StrengthRun gives ((256
        // - fade) x alpha) >> 8 clamped, so fade 51 and alpha 200 give 205 x 200 >> 8 = 160.
        for (int fade : {-100000, -300, -255, -1, 0, 1, 51, 128, 255, 256, 257, 400}) {
            // Eight spare bytes of 77 after the run catch any write past its end.
            std::vector<uint8_t> k(static_cast<size_t>(n) + 8, 77);
            if (fade <= 255) {  // the blitter's fade never exceeds 255
                lumora::spans::FadeRun(k.data(), alpha.data(), fade, n);
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(k[i], std::clamp(alpha[i] - fade, 0, 255)) << n << " " << fade;
                }
            }
            // At fade 257 the product is negative and clamps to 0; at fade -300, alpha 200 gives
            // 556 x 200 >> 8 = 434, which clamps to 255.
            lumora::spans::StrengthRun(k.data(), alpha.data(), fade, n);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(k[i], std::clamp(((256 - fade) * alpha[i]) >> 8, 0, 255))
                    << n << " " << fade;
            }
            EXPECT_EQ(k[static_cast<size_t>(n)], 77) << "wrote past the run";
        }
        std::vector<uint8_t> colour(static_cast<size_t>(n) * 3 + 8, 77), out(colour.size(), 77);
        for (size_t i = 0; i < static_cast<size_t>(n) * 3; ++i) {
            colour[i] = static_cast<uint8_t>(random.Next());
        }
        // Tints of 255, 128 and 3: a channel of 200 becomes 199, 100 and 2 in turn.
        const uint8_t tint[3] = {255, 128, 3};
        lumora::spans::TintRun(out.data(), colour.data(), tint, n);
        for (int i = 0; i < n * 3; ++i) ASSERT_EQ(out[i], (colour[i] * tint[i % 3]) >> 8);
        EXPECT_EQ(out[static_cast<size_t>(n) * 3], 77) << "wrote past the run";
    }
}

TEST(SpanLoops, GatheredTexelsMatchTheTexelUnderEachPixel) {
    TestRandom random(11);
    TSprite sprite;
    MakeNoiseSprite(sprite, 37, 29, random);
    using TRule = lumora::spans::TCoefficientRule;
    // Three kinds of rule: the texel's alpha itself, alpha minus a fade, or alpha scaled by 256 -
    // fade, with fades that push the results to both clamps.
    const TRule rules[] = {{TRule::Alpha, 0},
                           {TRule::Subtract, 51},
                           {TRule::Subtract, -255},
                           {TRule::Scale, 77},
                           {TRule::Scale, -1}};
    for (int walkIndex = 0; walkIndex < 200; ++walkIndex) {
        // Each walk covers 1 to 120 pixels.
        const int n = 1 + random.Below(120);
        // Both ends inside the image, so every step between is inside too. Some walks start at
        // the first texels, which the gathers leave to the scalar loop.
        const auto inside = [&](int texels) {
            // A position in 16.16 fixed point, from 0 up to just under the given number of texels.
            return static_cast<int64_t>(random.Below(texels << 16));
        };
        const int64_t u0 = walkIndex % 10 == 0 ? 0 : inside(37),
                      v0 = walkIndex % 10 == 0 ? 0 : inside(29);
        const int64_t u1 = inside(37), v1 = inside(29);
        // The step divides by n - 1 and truncates toward zero, so the last step never passes the
        // far end; a one-pixel walk does not move.
        const int64_t du = n > 1 ? (u1 - u0) / (n - 1) : 0;
        const int64_t dv = n > 1 ? (v1 - v0) / (n - 1) : 0;
        const lumora::spans::TTexelWalk walk{
            sprite.ColorData.data(), sprite.AlphaData.data(), 37, 29, u0, v0, du, dv};
        // The rules are used in turn, one per walk.
        const TRule rule = rules[walkIndex % std::size(rules)];
        constexpr size_t SPARE = lumora::spans::FETCH_SPARE;
        // The buffers hold n pixels plus FETCH_SPARE bytes; only the first n pixels are checked.
        std::vector<uint8_t> colour(static_cast<size_t>(n) * 3 + SPARE),
            k(static_cast<size_t>(n) + SPARE);
        lumora::spans::FetchNearest(walk, rule, n, colour.data(), k.data());
        for (int i = 0; i < n; ++i) {
            // The texel under pixel i comes from shifting the 16.16 positions down to whole
            // texels: row v >> 16 of 37 columns, then column u >> 16.
            const size_t index = static_cast<size_t>((v0 + dv * i) >> 16) * 37 +
                                 static_cast<size_t>((u0 + du * i) >> 16);
            for (int ch = 0; ch < 3; ++ch) {
                ASSERT_EQ(colour[i * 3 + ch], sprite.ColorData[index * 3 + ch]) << walkIndex;
            }
            const int a = sprite.AlphaData[index];
            const int expected = rule.mode == TRule::Alpha ? a
                                 : rule.mode == TRule::Subtract
                                     ? std::clamp(a - rule.fade, 0, 255)
                                     : std::clamp(((256 - rule.fade) * a) >> 8, 0, 255);
            ASSERT_EQ(k[i], expected) << walkIndex << " pixel " << i;
        }
    }
}

TEST(SpanSetUp, InlineRoundingMatchesTheProjectRounding) {
    TestRandom random(5);
    // Halves of both signs, the largest double below one half, and very large magnitudes of both
    // signs.
    std::vector<double> values = {0.5,
                                  1.5,
                                  2.5,
                                  -0.5,
                                  -1.5,
                                  -2.5,
                                  0.49999999999999994,
                                  1e15 + 0.5,
                                  -1e15 - 0.5,
                                  2251799813685247.5,
                                  2251799813685248.5,
                                  4503599627370497.0,
                                  -4503599627370497.0,
                                  1e18,
                                  -1e18};
    // Then 10000 random floats within plus or minus 4,000,000 and 1000 exact halves from -500 to
    // 499.5, each compared with the project's rounding.
    for (int i = 0; i < 10000; ++i) values.push_back(random.Between(-4e6f, 4e6f));
    for (int i = 0; i < 1000; ++i) values.push_back((random.Below(2000) - 1000) * 0.5);
    for (double value : values) {
        ASSERT_EQ(lumora::spans::RoundToWhole(value), lumora::Round(value)) << value;
    }
}

TEST(SpanSetUp, NarrowingKeepsExactlyTheStepsInsideTheImage) {
    TestRandom random(9);
    for (int trial = 0; trial < 3000; ++trial) {
        // The limit is 1 to 40 texels in 16.16 fixed point; starts run from -80 up to 120 texels,
        // and steps from -3 to under 3 texels, zero on every seventh trial.
        const int64_t limit = int64_t{1 + random.Below(40)} << 16;
        const int64_t start = static_cast<int64_t>(random.Below(200 << 16)) - (80 << 16);
        const int64_t step =
            trial % 7 == 0 ? 0 : static_cast<int64_t>(random.Below(6 << 16)) - (3 << 16);
        const int64_t count = 1 + random.Below(90);
        // lo and hi start as the whole index range. NarrowToInside must leave exactly the indices
        // whose position lies in [0, limit) between them, so that when none does, no index passes.
        int64_t lo = 0, hi = count - 1;
        lumora::spans::NarrowToInside(start, step, limit, lo, hi);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t at = start + step * i;
            const bool inside = at >= 0 && at < limit;
            ASSERT_EQ(inside, i >= lo && i <= hi)
                << "start " << start << " step " << step << " limit " << limit << " i " << i;
        }
    }
}

// --- Present -------------------------------------------------------------------------------------

// The present's own conversion into the usual window formats writes the bytes SDL's converter
// writes, at widths that end inside and outside a step of eight pixels; other formats go
// through SDL.
TEST_F(SoftwareScreen, PresentConvertsLikeSdl) {
    // Widths 1 and 7 end before eight pixels; 9, 10 and 17 run just past a multiple of eight; 64
    // ends on one. Each is tried in three 32-bit window formats.
    for (const int width : {1, 7, 9, 10, 17, 64}) {
        for (const Uint32 format :
             {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888}) {
            Install(width, 3);
            // The seed mixes width and format, so each pairing gets its own noise.
            TestRandom random(static_cast<uint32_t>(width * 31 + format));
            TSprite noise;
            MakeNoiseSprite(noise, width, 3, random);
            BeginRendering();
            // Alpha 2 copies every texel, so the frame is pure noise.
            RenderSprite(0, 0, 1, 1, 2.0f, false, noise);
            EndRendering();
            // Two surfaces of the same format: one filled by the back end's own conversion, the
            // other by SDL_ConvertPixels from the same RGB24 frame.
            SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, width, 3, 32, format);
            SDL_Surface* theirs = SDL_CreateRGBSurfaceWithFormat(0, width, 3, 32, format);
            ASSERT_TRUE(ours != nullptr && theirs != nullptr);
            m_Backend->ConvertFrameInto(ours);
            SDL_ConvertPixels(width, 3, SDL_PIXELFORMAT_RGB24, m_Backend->Pixels(),
                              m_Backend->Pitch(), format, theirs->pixels, theirs->pitch);
            // Only width x 4 bytes of each row are compared, so padding up to the pitch may
            // differ.
            for (int y = 0; y < 3; ++y) {
                EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(ours->pixels) + y * ours->pitch,
                                      static_cast<uint8_t*>(theirs->pixels) + y * theirs->pitch,
                                      static_cast<size_t>(width) * 4),
                          0)
                    << SDL_GetPixelFormatName(format) << " width " << width << " row " << y;
            }
            // Both surfaces are freed before the next width or format creates its own.
            SDL_FreeSurface(ours);
            SDL_FreeSurface(theirs);
        }
    }
}
