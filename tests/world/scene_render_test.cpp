// Scene rendering: the order, place, opacity and clipping of what a layer paints (through a
// back end that records its calls), and the exact pixels of a small scene on the software
// back end.

#include "world/scene_render.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/render/null_backend.h"
#include "tests/render/render_fixture.h"
#include "world/keywords.h"
#include "world/level_cache.h"
#include "world/level_display.h"
#include "world/level_file.h"
#include "world/world_state.h"

namespace {

struct TDrawn {
    const TSprite* sprite;
    float left, top, right, bottom;  // bounds of the quad, normalised
    float alpha;
    TTint tint;
};

// Records every textured quad (blits included) and every clip change.
class RecordingBackend : public TNullBackend {
  public:
    void SetClipRect(const TPixelRect& rect) override { clips.push_back(rect); }
    void DrawQuad(const TRenderVertex (&v)[4], TTint tint, bool, TSprite& sprite) override {
        TDrawn d{&sprite, v[0].x, v[0].y, v[0].x, v[0].y, v[0].alpha, tint};
        for (const TRenderVertex& p : v) {
            d.left = std::min(d.left, p.x);
            d.right = std::max(d.right, p.x);
            d.top = std::min(d.top, p.y);
            d.bottom = std::max(d.bottom, p.y);
        }
        drawn.push_back(d);
    }
    void Blit(const TBlit& b, TSprite& sprite) override {
        drawn.push_back(
            {&sprite, b.Left, b.Top, b.Left + b.Width, b.Top + b.Height, b.Alpha, b.Tint});
    }
    bool SetRenderTarget(TSprite&, bool) override { return true; }

    std::vector<TDrawn> drawn;
    std::vector<TPixelRect> clips;
};

// A live screen set of one location whose pictures are flat sprites: visual 0 the main
// painting, 1.. item pictures; items are 64 x 64 cells on the main layer.
class SceneFixture {
  protected:
    void MakeScene(int items) {
        level = TLevelCoreStuff();
        level.nbLocations = 2;
        // As after a load: every name resolved (the empty background tiles to none).
        ResolveLevelTables(level);
        level.currentLocation = 0;
        level.location[0].mainLayer.id = 0;
        level.nbVisuals = items + 1;
        auto entry = std::make_shared<TLevelDisplayStuff>();
        entry->visual.resize(static_cast<std::size_t>(items + 1));
        MakeFlatSprite(entry->visual[0], 8, 6, {10, 20, 30}, 255);
        for (int i = 0; i < items; ++i) {
            MakeFlatSprite(entry->visual[i + 1], 64, 64,
                           {static_cast<uint8_t>(100 + i * 40), 50, 50}, 255);
            TItemCoreStuff it;
            it.key.key = "item" + std::to_string(i);
            it.location.id = 0;
            it.layer = LAYER_MAIN;
            it.nbAnimations = 1;
            it.animation[0].FrameVisual.id = i + 1;
            it.animation[0].CellWidth = 64;
            it.animation[0].CellHeight = 64;
            it.animation[0].m_CenterX = 32;
            it.animation[0].m_CenterY = 32;
            it.X = 0.5f;
            it.Y = 0.5f;
            level.item.push_back(it);
        }
        level.nbItems = items;
        ResizeLevelDisplay(items);
        entry->loaded = true;
        levelDisplay.entry = entry;
        ResetWorldFrameState();
    }
    const TSprite* Picture(int visual) const { return &levelDisplay.entry->visual[visual]; }
    void DropScene() {
        levelDisplay.entry.reset();
        level = TLevelCoreStuff();
        ResizeLevelDisplay(0);
    }
};

class SceneRecording : public ::testing::Test, public SceneFixture {
  protected:
    void SetUp() override {
        auto backend = std::make_unique<RecordingBackend>();
        m_Backend = backend.get();
        InstallRenderBackend(std::move(backend), 1024, 768);
        BeginRendering();
    }
    void TearDown() override {
        if (IsRendering()) EndRendering();
        DropScene();
        InstallRenderBackend(nullptr, 0, 0);
    }
    std::vector<const TSprite*> Order() const {
        std::vector<const TSprite*> order;
        for (const TDrawn& d : m_Backend->drawn) order.push_back(d.sprite);
        return order;
    }
    RecordingBackend* m_Backend = nullptr;
};

TEST_F(SceneRecording, NegativeZGoesUnderThePaintingAndMaskedItemsAreSkipped) {
    MakeScene(3);
    level.item[0].zOrder = -1;  // under the painting
    level.item[1].zOrder = 3;
    level.item[2].zOrder = 2;
    level.item[2].displayMask = LENS_XRAY;  // not in the view mask
    RenderScene(VIEW_DISPLAY_MASK);
    EXPECT_EQ(Order(), (std::vector<const TSprite*>{Picture(1), Picture(0), Picture(2)}));
}

TEST_F(SceneRecording, EqualZOrdersPaintTheLaterItemOnTopOtherLocationsSkipped) {
    MakeScene(3);
    level.item[0].zOrder = 4;
    level.item[1].zOrder = 4;
    level.item[2].zOrder = 9;
    level.item[2].location.id = 1;
    RenderLayer(LAYER_MAIN, 0, 0, 0, VIEW_DISPLAY_MASK, true);
    EXPECT_EQ(Order(), (std::vector<const TSprite*>{Picture(0), Picture(1), Picture(2)}));
}

TEST_F(SceneRecording, ItemsArePlacedRoundTheirCentreWithTheirOpacityAndDarkness) {
    MakeScene(1);
    TItemCoreStuff& it = level.item[0];
    it.X = 0.25f;
    it.Y = 0.5f;
    it.Alpha = 0.5f;
    it.Darkness = 128;
    RenderLayer(LAYER_MAIN, 0, 0, 0, VIEW_DISPLAY_MASK, true);
    ASSERT_EQ(m_Backend->drawn.size(), 2u);
    const TDrawn& d = m_Backend->drawn[1];
    EXPECT_NEAR(d.left, 0.25f - 32 / 1024.0f, 1e-5);
    EXPECT_NEAR(d.top, 0.5f - 32 / 768.0f, 1e-5);
    EXPECT_NEAR(d.right, 0.25f + 32 / 1024.0f, 1e-5);
    EXPECT_NEAR(d.alpha, 0.5f, 1e-6);
    EXPECT_EQ(d.tint.r, 128);
    EXPECT_EQ(d.tint.b, 128);
}

TEST_F(SceneRecording, ClippedItemsSetTheirRectangleAndPutTheOldOneBack) {
    MakeScene(1);
    TItemCoreStuff& it = level.item[0];
    it.MustApplyClipping = true;
    it.ClipX = 0.25f;
    it.ClipY = 0.5f;
    it.ClipWidth = 0.5f;
    it.ClipHeight = 0.25f;
    m_Backend->clips.clear();
    RenderItem(0, 0, 0, 0.5f, 0.5f, 0, 1, 1, 1, 255, 255, 255);
    ASSERT_EQ(m_Backend->clips.size(), 2u);
    EXPECT_EQ(m_Backend->clips[0].Left, 256);
    EXPECT_EQ(m_Backend->clips[0].Top, 384);
    EXPECT_EQ(m_Backend->clips[1].Left, 0);
    EXPECT_EQ(m_Backend->clips[1].Right, 1023);
}

TEST_F(SceneRecording, BrokenRecordsAreSkipped) {
    MakeScene(1);
    RenderItem(0, -1, 0, 0.5f, 0.5f, 0, 1, 1, 1, 255, 255, 255);
    RenderItem(0, 0, -1, 0.5f, 0.5f, 0, 1, 1, 1, 255, 255, 255);
    RenderItem(7, 0, 0, 0.5f, 0.5f, 0, 1, 1, 1, 255, 255, 255);
    level.item[0].animation[0].CellWidth = 0;
    RenderItem(0, 0, 0, 0.5f, 0.5f, 0, 1, 1, 1, 255, 255, 255);
    EXPECT_TRUE(m_Backend->drawn.empty());
}

TEST_F(SceneRecording, HoverGlowGoesUnderTheItemItsZReaches) {
    MakeScene(3);
    level.item[0].zOrder = 8;
    level.item[1].zOrder = 5;
    level.item[2].zOrder = 1;
    // The glow of item 1 (its picture stands in for the glow image) at z 6: between 8 and 5.
    level.item[1].glowImage.id = 2;
    level.item[1].glowFactor = 50;
    m_GlowFadeItemID = 1;
    m_GlowLayer = LAYER_MAIN;
    m_GlowZOrder = 6;
    RenderLayer(LAYER_MAIN, 0, 0, 0, VIEW_DISPLAY_MASK, true);
    EXPECT_EQ(Order(), (std::vector<const TSprite*>{Picture(0), Picture(3), Picture(2), Picture(2),
                                                    Picture(1)}));
    EXPECT_NEAR(m_Backend->drawn[3].alpha, 0.5f, 1e-6);
    // A glow at or above the top item's z goes just under it, not over it.
    m_Backend->drawn.clear();
    m_GlowZOrder = 8;
    RenderLayer(LAYER_MAIN, 0, 0, 0, VIEW_DISPLAY_MASK, true);
    EXPECT_EQ(Order()[3], Picture(2));
    EXPECT_EQ(Order()[4], Picture(1));
}

TEST_F(SceneRecording, SlidesPlaceBothLocationsByTheEasedProgress) {
    MakeScene(0);
    level.location[1].mainLayer.id = 0;
    movingTransition = true;
    movingTransitionType = TRANSITION_LEFT;
    transitionMoveType = TRANSITION_TYPE_CONST;
    movingTransitionTarget = 1;
    movingCoef = 0.25f;
    RenderScene(VIEW_DISPLAY_MASK);
    ASSERT_EQ(m_Backend->drawn.size(), 2u);
    EXPECT_NEAR(m_Backend->drawn[0].left, -0.75f, 1e-6);  // target at p - 1
    EXPECT_NEAR(m_Backend->drawn[1].left, 0.25f, 1e-6);   // current at p
    m_Backend->drawn.clear();
    TSprite black;
    MakeFlatSprite(black, 4, 4, {0, 0, 0}, 255);
    SceneImages().black = &black;
    movingTransitionType = TRANSITION_FADE;
    movingCoef = 0.75f;  // second half: the target, under black at 1 - (p - 0.5) * 2
    RenderScene(VIEW_DISPLAY_MASK);
    ASSERT_EQ(m_Backend->drawn.size(), 2u);
    EXPECT_EQ(m_Backend->drawn[1].sprite, &black);
    EXPECT_NEAR(m_Backend->drawn[1].alpha, 0.5f, 1e-6);
    SceneImages().black = nullptr;
    movingTransition = false;
}

// The same kind of scene through the software rasteriser, pixel for pixel.
class SceneSoftware : public SoftwareScreen, public SceneFixture {
  protected:
    void SetUp() override { Install(64, 48); }
    void TearDown() override {
        DropScene();
        SoftwareScreen::TearDown();
    }
};

TEST_F(SceneSoftware, SmallSceneGoldenPixels) {
    MakeScene(2);
    // Item 0: a two-cell sheet, showing its second (green) cell; item 1 half see-through on top.
    TSprite& sheet = levelDisplay.entry->visual[1];
    MakeFlatSprite(sheet, 128, 64, {200, 0, 0}, 255);
    for (int y = 0; y < 64; ++y) {
        for (int x = 64; x < 128; ++x) SetTexel(sheet, x, y, {0, 200, 0}, 255);
    }
    level.item[0].currentFrame = 1;
    level.item[0].X = 0.25f;
    level.item[1].zOrder = 1;
    level.item[1].X = 0.75f;
    level.item[1].Alpha = 0.5f;
    BeginRendering();
    RenderScene(VIEW_DISPLAY_MASK);
    EndRendering();
    EXPECT_EQ(Pixel(2, 2), (RGB{10, 20, 30}));   // the painting
    EXPECT_EQ(Pixel(16, 24), (RGB{0, 200, 0}));  // second cell of the sheet
    // (140, 50, 50) at half over the painting, in the rasteriser's fixed-point blend.
    EXPECT_EQ(Pixel(48, 24), (RGB{74, 34, 39}));
    EXPECT_EQ(Pixel(32, 5), (RGB{10, 20, 30}));
}

}  // namespace
